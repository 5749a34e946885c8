#pragma once

// Tests and conversions of the numbers the user types into dialogs.

#include <QLocale>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qv {

// A text that was to be a number and is not.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The whole number a text holds once surrounding blanks are removed.
std::optional<int> WholeNumberFromText(const QString& text);
// False for an empty text; otherwise whether the text, surrounding blanks
// removed, converts completely to a whole number.
bool IsWholeNumberText(const QString& text);
// Converts like WholeNumberFromText, failing with
// "'<text>' is not a valid integer value".
int StrToInt(const QString& text);

// The finite decimal number a text holds once surrounding blanks are removed,
// written with the locale's decimal separator and without group separators.
std::optional<double> DecimalFromText(const QString& text, const QLocale& locale = QLocale());
bool IsDecimalText(const QString& text, const QLocale& locale = QLocale());
// A number as the dialogs show it: fixed point with the given decimals, in the
// locale's notation, without group separators.
QString DecimalToText(double value, int decimals, const QLocale& locale = QLocale());

} // namespace qv
