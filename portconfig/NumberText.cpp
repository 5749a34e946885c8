/*
 * Converts the numbers typed into dialogs. Whole numbers are read in base 10 regardless of locale.
 * Decimals are read and written through a copy of the locale that neither accepts nor writes group
 * separators. Each parser trims blanks first and returns nullopt on failure, while StrToInt throws
 * EConvertError instead.
 */
#include "portconfig/NumberText.h"

#include <cmath>

namespace qv {
namespace {

// Group separators would make "1,500" mean fifteen hundred in one locale and
// one and a half in another; the dialogs never show them.
QLocale withoutGroups(QLocale locale)
{
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

std::optional<int> WholeNumberFromText(const QString& text)
{
    bool ok = false;
    // Base 10 explicitly, so "0x10" or "010" is not read as another base; empty text and values
    // outside int fail.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool IsWholeNumberText(const QString& text)
{
    return WholeNumberFromText(text).has_value();
}

int StrToInt(const QString& text)
{
    if (const auto value = WholeNumberFromText(text))
        return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

std::optional<double> DecimalFromText(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = withoutGroups(locale).toDouble(text.trimmed(), &ok);
    // Non-finite results are rejected, so callers only ever receive a usable finite value.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsDecimalText(const QString& text, const QLocale& locale)
{
    return DecimalFromText(text, locale).has_value();
}

QString DecimalToText(double value, int decimals, const QLocale& locale)
{
    return withoutGroups(locale).toString(value, 'f', decimals);
}

} // namespace qv
