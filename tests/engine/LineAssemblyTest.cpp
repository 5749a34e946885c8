/*
 * Tests the text each received byte takes in each capture format, and how AssembleLines cuts a
 * side's pending receive buffer into line pieces. Pieces are cut by terminator and by a
 * 1024-character limit on unterminated text. Also tests how time stamps are formatted, absolute or
 * relative. AssembleLines reads FRxBuffer and FRxCount from a TMonitorState, appends pieces to a
 * LineParts, leaves unfinished bytes in the buffer and sets FLineComplete.
 */
#include "engine/LineAssembly.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

// Copies each piece out as a QString so a whole result can be compared in one check.
QStringList Texts(const LineParts& parts)
{
    QStringList texts;
    for (qsizetype i = 0; i < parts.size(); ++i)
        texts << QString(parts[i]);
    return texts;
}

TEST(RenderByteTest, EachFormatRendersAsTheLineFormatRequires)
{
    struct Case {
        TCaptureFormat format;
        bool names;
        int byte;
        const char* text;
    } cases[] = {
        {cfASCII, true, 65, "A"},     {cfASCII, true, 32, " "},       {cfASCII, true, 126, "~"},
        {cfASCII, true, 0, "<NUL>"},  {cfASCII, true, 13, "<CR>"},    {cfASCII, true, 10, "<LF>"},
        {cfASCII, true, 27, "<ESC>"}, {cfASCII, true, 31, "<US>"},    {cfASCII, true, 127, "<127>"},
        {cfASCII, true, 255, "<255>"}, {cfASCII, false, 13, "<13>"},  {cfASCII, false, 0, "<0>"},
        {cfASCII, false, 65, "A"},    {cfHex, true, 13, " 0D"},       {cfHex, true, 65, " 41"},
        {cfHex, true, 255, " FF"},    {cfHex, true, 0, " 00"},        {cfDecimal, true, 13, " 13"},
        {cfDecimal, true, 0, " 0"},   {cfDecimal, true, 255, " 255"}, {TCaptureFormat(7), true, 65, ""},
    };
    // In ASCII with names, control bytes show their names and 127 and above their decimal in angle
    // brackets; without names, any non-printable byte is its decimal in brackets. Hex is a space
    // and two upper-case digits, and decimal is a space and the number. A format value outside the
    // enum renders nothing.
    for (const Case& c : cases)
        EXPECT_EQ(RenderByte(std::uint8_t(c.byte), c.format, c.names), QString::fromLatin1(c.text))
            << "format " << int(c.format) << " byte " << c.byte;
}

// Every character of every rendering lies in 32..126, so rendered text holds only printable ASCII.
TEST(RenderByteTest, EveryByteHasAPrintableFormInEveryFormat)
{
    for (TCaptureFormat format : {cfASCII, cfHex, cfDecimal})
        for (bool names : {true, false})
            for (int b = 0; b < 256; ++b)
                for (QChar c : RenderByte(std::uint8_t(b), format, names))
                    ASSERT_TRUE(c.unicode() >= 32 && c.unicode() <= 126) << int(format) << " " << b;
}

struct AssemblyCase {
    const char* name;
    TCaptureFormat format;
    TDataTerminator terminator;
    bool strip;
    bool flush;
    QByteArray pending;
    QStringList parts;
    QByteArray left;
    bool complete;
};

class AssembleLinesTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(AssembleLinesTest, SplitsPendingBytesIntoPieces)
{
    const AssemblyCase& c = GetParam();
    TMonitorState state;
    state.CaptureSettings.Format = c.format;
    state.CaptureSettings.Terminator = c.terminator;
    state.CaptureSettings.StripTerminator = c.strip;
    // The pending bytes go straight into the side's receive buffer and count.
    std::memcpy(state.FRxBuffer.data(), c.pending.constData(), size_t(c.pending.size()));
    state.FRxCount = int(c.pending.size());
    LineParts parts;
    // A stale piece is preloaded. No expected parts list contains it, so AssembleLines must empty
    // parts before filling them.
    std::memcpy(parts.Room(5), "stale", 5);
    parts.AddPiece(5);

    AssembleLines(state, c.flush, parts);

    EXPECT_EQ(Texts(parts), c.parts);
    EXPECT_EQ(QByteArray(state.FRxBuffer.data(), state.FRxCount), c.left);
    EXPECT_EQ(state.FLineComplete, c.complete);
}

// With a CR terminator, the LF after it stays pending for the next line. A CRLF pair cut after the
// CR waits for more bytes. A flush takes everything, without splitting at terminators and without
// stripping, and leaves FLineComplete false. dtNone never ends a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssembleLinesTest,
    ::testing::Values(
        AssemblyCase{"CrLfStripped", cfASCII, dtCRLF, true, false, "AB\r\nCD\r\nEF", {"AB", "CD"}, "EF", true},
        AssemblyCase{"CrLfKept", cfASCII, dtCRLF, false, false, "AB\r\nCD\r\nEF",
                     {"AB<CR><LF>", "CD<CR><LF>"}, "EF", true},
        AssemblyCase{"CrLeavesLfPending", cfASCII, dtCR, true, false, "AB\r\n", {"AB"}, "\n", true},
        AssemblyCase{"NoTerminatorYet", cfASCII, dtCR, true, false, "ABC", {}, "ABC", false},
        AssemblyCase{"CrOfASplitPairWaits", cfASCII, dtCRLF, true, false, "AB\r", {}, "AB\r", false},
        AssemblyCase{"EmptyLineBetweenTerminators", cfASCII, dtLF, true, false, "\n\nA", {"", ""}, "A", true},
        AssemblyCase{"EtxInHex", cfHex, dtETX, false, false, "\x02" "A\x03", {" 02 41 03"}, "", true},
        AssemblyCase{"FlushTakesEverything", cfASCII, dtCR, true, true, "AB\rCD", {"AB<CR>CD"}, "", false},
        AssemblyCase{"NoneTakesEverything", cfHex, dtNone, true, false, "A\r", {" 41 0D"}, "", false},
        AssemblyCase{"NothingPending", cfASCII, dtNone, true, true, "", {}, "", false},
        // 130 renders as " 130", which begins like the rendered CR " 13".
        AssemblyCase{"DecimalSplitsAtTheTerminatorByte", cfDecimal, dtCR, true, false,
                     QByteArray("A\x82\r", 3), {" 65 130"}, "", true},
        // Received characters that read like a rendered terminator do not end
        // a line.
        AssemblyCase{"LiteralRenderingIsNoTerminator", cfASCII, dtCR, false, false, "a<CR>b\r", {"a<CR>b<CR>"},
                     "", true}),
    [](const ::testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

// FRxBuffer is untouched, so the 3000 bytes are zeros rendered as " 00": 9000 characters. Eight
// pieces of 1024 make 8192, leaving 808.
TEST(AssembleLinesCutTest, ThreeThousandHexBytesGiveEightPiecesOf1024AndOneOf808)
{
    TMonitorState state;
    state.CaptureSettings.Format = cfHex;
    state.FRxCount = 3000;
    LineParts parts;
    AssembleLines(state, false, parts);
    ASSERT_EQ(parts.size(), 9);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(parts[i].size(), 1024);
    EXPECT_EQ(parts[8].size(), 808);
    EXPECT_EQ(Texts(parts).join(QString()), QString(" 00").repeated(3000));
    EXPECT_EQ(state.FRxCount, 0);
}

TEST(AssembleLinesCutTest, CutAppliesOnlyAboveTheLimit)
{
    // 'x' renders as one character, so 1024 bytes fit one piece, 1025 need two, and 2048 still
    // need only two.
    for (auto [count, pieces] : {std::pair{1024, 1}, std::pair{1025, 2}, std::pair{2048, 2}}) {
        TMonitorState state;
        state.FRxBuffer.fill('x');
        state.FRxCount = count;
        LineParts parts;
        AssembleLines(state, true, parts);
        EXPECT_EQ(parts.size(), pieces) << count;
    }
}

// The 1024 cut applies only to unterminated text. Here 2999 'x' end in a CR at index 2999, giving
// one piece of 2999 characters with the CR stripped.
TEST(AssembleLinesCutTest, TerminatedLinesAreNotCut)
{
    TMonitorState state;
    state.CaptureSettings.Terminator = dtCR;
    state.FRxBuffer.fill('x');
    state.FRxBuffer[2999] = '\r';
    state.FRxCount = 3000;
    LineParts parts;
    AssembleLines(state, false, parts);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].size(), 2999);
}

// Absolute stamps are day, month and two-digit year, then the time with milliseconds, using the
// chosen separators. Relative stamps are seconds since the origin with three decimals and do not
// wrap at minutes or hours: 3600250 ms gives 3600,250.
TEST(TimeStampTest, AbsoluteAndRelativeStamps)
{
    const QDateTime origin(QDate(2003, 12, 10), QTime(14, 5, 0, 0));
    const TimeStampStyle plain;
    TimeStampStyle european;
    european.DateSeparator = QLatin1Char('.');
    european.TimeSeparator = QLatin1Char(':');
    european.DecimalPoint = QStringLiteral(",");

    EXPECT_EQ(FormatTimeStamp(origin.addMSecs(33123), origin, false, plain), "10/12/03 14:05:33.123");
    EXPECT_EQ(FormatTimeStamp(QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5, 6)), origin, false, european),
              "02.01.09 03:04:05.006");
    EXPECT_EQ(FormatTimeStamp(origin, origin, true, plain), "0.000");
    EXPECT_EQ(FormatTimeStamp(origin.addMSecs(12345), origin, true, plain), "12.345");
    EXPECT_EQ(FormatTimeStamp(origin.addMSecs(3600250), origin, true, european), "3600,250");
}

} // namespace
} // namespace qv
