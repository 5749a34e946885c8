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

// What a baud-rate text selects: a fixed rate gives its ordinal, any other
// rate brUser with UserBaudrate.
struct TBaudRateChoice {
    TVaBaudrate Baudrate = br9600;
    int UserBaudrate = 0;   // only for brUser

    bool operator==(const TBaudRateChoice&) const = default;
};

// A list item, or a whole number from MinUserBaudrate to MaxUserBaudrate
// (surrounding blanks ignored, digits only); nothing for any other text.
std::optional<TBaudRateChoice> BaudRateFromText(const QString& text);
// Why a text was refused, for the dialog's inline error.
QString BaudRateTextError(const QString& text);
// The text showing a port's rate: its item, or the user-defined rate's
// digits; empty for an ordinal the list does not know.
QString BaudRateText(TVaBaudrate baudrate, int userBaudrate);
QString BaudRateText(const SerialPort& port);
// Puts the choice into a port; the user-defined rate goes in before the
// ordinal, so an open port never runs at a stale user-defined rate.
void SetBaudRate(SerialPort& port, const TBaudRateChoice& choice);

} // namespace qv
