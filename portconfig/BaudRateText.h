#pragma once

// The text of a "Baud rate" list (device parameters dialog, quick start):
// the fixed rates in their order, and any rate an adapter can do typed in.

#include "engine/PortTypes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

class SerialPort;

// The list's items, "110" to "256000"; item index = baud-rate ordinal - 1.
QStringList BaudRateItems();

// A list item, or a whole number from MinUserBaudrate to MaxUserBaudrate
// (surrounding blanks ignored, digits only); nothing for any other text.
std::optional<TBaudRateChoice> BaudRateFromText(const QString& text);
// Why a text was refused, for the dialog's inline error.
QString BaudRateTextError(const QString& text);
// The text showing a port's rate: its item, or the user-defined rate's
// digits; empty for an ordinal the list does not know.
QString BaudRateText(TVaBaudrate baudrate, int userBaudrate);
QString BaudRateText(const SerialPort& port);

} // namespace qv
