/*
 * Turns the baud-rate ordinals of the serial-port engine into the list's text and back: the list
 * is built from BaudrateValue over the fixed ordinals, typed text is mapped with
 * BaudRateChoiceFor, and a rate that falls outside the list becomes a user rate, which must lie in
 * the allowed range.
 */
#include "portconfig/BaudRateText.h"

#include "engine/SerialPort.h"

#include <QRegularExpression>

namespace qv {

QStringList BaudRateItems()
{
    QStringList items;
    for (int ordinal = br110; ordinal <= br256000; ++ordinal)
        items << QString::number(BaudrateValue(TVaBaudrate(ordinal)));
    return items;
}

std::optional<TBaudRateChoice> BaudRateFromText(const QString& text)
{
    // Digits only: no sign, no hexadecimal, no group separators.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const TBaudRateChoice choice = BaudRateChoiceFor(trimmed.toInt());
    // Only a rate that maps to the user ordinal gets the range check; a rate the list holds is
    // taken as it is.
    if (choice.Baudrate == brUser && !IsUserBaudrateInRange(choice.UserBaudrate))
        return std::nullopt;
    return choice;
}

QString BaudRateTextError(const QString& text)
{
    return QStringLiteral("'%1' is not a baud rate: choose one from the list or type a whole number from %2 to %3")
        .arg(text.trimmed())
        .arg(MinUserBaudrate)
        .arg(MaxUserBaudrate);
}

QString BaudRateText(TVaBaudrate baudrate, int userBaudrate)
{
    if (baudrate == brUser)
        return QString::number(userBaudrate);
    const int rate = BaudrateValue(baudrate);
    // A value of 0 or less marks an ordinal with no fixed rate, which shows as empty text.
    return rate > 0 ? QString::number(rate) : QString();
}

QString BaudRateText(const SerialPort& port)
{
    return BaudRateText(port.Baudrate(), port.UserBaudrate());
}

} // namespace qv
