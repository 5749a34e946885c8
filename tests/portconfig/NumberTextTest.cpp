/*
 * Pins the number-text helpers: which texts count as whole or decimal numbers, the error StrToInt
 * raises, and how DecimalToText formats. Surrounding spaces are accepted throughout, while signs,
 * inner spaces, hex, grouping and the locale's separator decide the edge cases.
 */
#include "portconfig/NumberText.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

struct TextCase {
    const char* text;
    bool isNumber;
};

TEST(NumberTextTest, WholeNumberText)
{
    // Surrounding spaces are trimmed, but an inner space, a decimal point or a hex prefix fails;
    // 99999999999 is too large for an int and fails as well.
    const TextCase cases[] = {
        {"", false},       {"   ", false},  {"7", true},    {" 7 ", true},
        {"-3", true},      {"+3", true},    {"7a", false},  {"1.5", false},
        {"0x10", false},   {"1 000", false}, {"99999999999", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWholeNumberText(QString::fromUtf8(c.text)), c.isNumber) << '"' << c.text << '"';
}

TEST(NumberTextTest, StrToIntNamesTheTextItCouldNotConvert)
{
    EXPECT_EQ(StrToInt(QStringLiteral(" 12 ")), 12);
    try {
        StrToInt(QStringLiteral("X"));
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        // The message quotes the text as given.
        EXPECT_STREQ(error.what(), "'X' is not a valid integer value");
    }
}

TEST(NumberTextTest, DecimalTextFollowsTheLocaleSeparator)
{
    // In the C locale only the point separates decimals; a comma, thousands grouping, inf and nan
    // are all rejected.
    const TextCase point[] = {
        {"", false},       {"  ", false},      {"1.5", true},   {" 1.5 ", true},
        {"-2", true},      {"3", true},        {"1,5", false},  {"1,000.5", false},
        {"abc", false},    {"1.5x", false},    {"inf", false},  {"nan", false},
    };
    for (const auto& c : point)
        EXPECT_EQ(IsDecimalText(QString::fromUtf8(c.text), QLocale::c()), c.isNumber) << '"' << c.text << '"';

    const QLocale german(QLocale::German, QLocale::Germany);
    // In German the roles swap: the comma is accepted, the point refused, and the grouped 1.000,5
    // refused too.
    const TextCase comma[] = {{"1,5", true}, {" -0,25 ", true}, {"1.5", false}, {"1.000,5", false}};
    for (const auto& c : comma)
        EXPECT_EQ(IsDecimalText(QString::fromUtf8(c.text), german), c.isNumber) << '"' << c.text << '"';
}

TEST(NumberTextTest, DecimalToTextHasNoGroupSeparators)
{
    EXPECT_EQ(DecimalToText(0, 3, QLocale::c()), QStringLiteral("0.000"));
    // Even a locale that groups thousands gives 1234.500, not 1,234.500.
    EXPECT_EQ(DecimalToText(1234.5, 3, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("1234.500"));
    EXPECT_EQ(DecimalToText(1234.5, 3, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1234,500"));
}

} // namespace
