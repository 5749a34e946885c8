// The demo's simulated modem and the terminal's script, without any
// pseudo-terminal: bytes in, answers out.

#include "app/DemoPeers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Joins the replies' bytes in order and drops their delays, giving everything the far end would
// read.
QByteArray Joined(const QList<DemoReply>& replies)
{
    QByteArray bytes;
    for (const DemoReply& reply : replies)
        bytes += reply.bytes;
    return bytes;
}

struct CommandCase {
    const char* name;
    QByteArray sent;
    QByteArray answer;
};

// Each case's name becomes the test name through the lambda passed to INSTANTIATE_TEST_SUITE_P.
class DemoModemCommands : public ::testing::TestWithParam<CommandCase> {};

// No case dials, so every case must leave the modem in command mode.
TEST_P(DemoModemCommands, AnswerInVerboseResultCodes)
{
    DemoModem modem;
    EXPECT_EQ(Joined(modem.Receive(GetParam().sent)), GetParam().answer);
    EXPECT_FALSE(modem.Online());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DemoModemCommands,
    ::testing::Values(CommandCase{"Attention", "AT\r", "\r\nOK\r\n"},
                      CommandCase{"ResetInLowerCase", "atz\r", "\r\nOK\r\n"},
                      CommandCase{"LineFeedAndBlanksIgnored", " ATE0 \r\n", "\r\nOK\r\n"},
                      CommandCase{"Identify", "ATI\r", "\r\nQUORVANE DEMO MODEM 9600\r\n\r\nOK\r\n"},
                      CommandCase{"SignalQuality", "AT+CSQ\r", "\r\n+CSQ: 21,99\r\n\r\nOK\r\n"},
                      CommandCase{"Unknown", "AT+FAX=1\r", "\r\nERROR\r\n"},
                      CommandCase{"DialWithoutNumber", "ATD\r", "\r\nERROR\r\n"},
                      CommandCase{"NotACommand", "hello\r", ""},
                      CommandCase{"EmptyLine", "\r", ""},
                      CommandCase{"NoCarriageReturnYet", "AT", ""},
                      CommandCase{"TwoCommandsInOneRead", "AT\rAT+X\r", "\r\nOK\r\n\r\nERROR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The cut runs from 0 to the size inclusive, so both an empty first part and an empty second part
// are tried. For "AT+CSQ\r\n" that is 9 splits, one of them between CR and LF.
TEST(DemoModem, ACommandSplitAnywhereGetsTheSameAnswer)
{
    const QByteArray command = "AT+CSQ\r\n";
    for (qsizetype cut = 0; cut <= command.size(); ++cut) {
        DemoModem modem;
        QByteArray answer = Joined(modem.Receive(command.left(cut)));
        answer += Joined(modem.Receive(command.mid(cut)));
        EXPECT_EQ(answer, "\r\n+CSQ: 21,99\r\n\r\nOK\r\n") << "cut at " << cut;
    }
}

// Only the change and the prefix are checked. A fresh modem's first answer is pinned to "21,99" by
// the table and the split test.
TEST(DemoModem, SignalQualityChangesFromCallToCall)
{
    DemoModem modem;
    const QByteArray first = Joined(modem.Receive("AT+CSQ\r"));
    const QByteArray second = Joined(modem.Receive("AT+CSQ\r"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.startsWith("\r\n+CSQ: ")) << second.toStdString();
}

TEST(DemoModem, ACallConnectsTalksToTheHostAndEndsWithNoCarrier)
{
    DemoModem modem;
    // Dialling gives CONNECT as its first reply, with a delay, and puts the modem online.
    const QList<DemoReply> dial = modem.Receive("ATDT5551234\r");
    ASSERT_FALSE(dial.isEmpty());
    EXPECT_EQ(dial.first().bytes, "\r\nCONNECT 9600\r\n");
    EXPECT_GT(dial.first().delayMs, 0) << "dialling takes a moment";
    EXPECT_TRUE(modem.Online());

    // Online, a command is just a line for the host.
    EXPECT_EQ(Joined(modem.Receive("AT\r")), "AT: command not found\r\n$ ");
    // "exit" ends the call: the host's goodbye comes first, then NO CARRIER, and the modem is back
    // in command mode.
    EXPECT_EQ(Joined(modem.Receive("exit\r")), "Goodbye.\r\n\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem.Online());
    EXPECT_EQ(Joined(modem.Receive("AT\r")), "\r\nOK\r\n") << "back in command mode";
}

TEST(DemoModem, ResetEndsACallAndDropsAHalfReceivedLine)
{
    DemoModem modem;
    // "gue" has no CR, so it stays buffered. Reset must drop it; otherwise the next "AT\r" would
    // be read as "gueAT".
    modem.Receive("ATD1\r");
    modem.Receive("gue");
    modem.Reset();
    EXPECT_FALSE(modem.Online());
    EXPECT_EQ(Joined(modem.Receive("AT\r")), "\r\nOK\r\n");
}

// The terminal types its script on its own clock; the modem must have
// answered each line before the next one comes, and one round must call
// through every answer and leave the modem ready for the next round.
TEST(DemoScript, OneRoundGetsEveryAnswerEachBeforeTheNextLine)
{
    DemoModem modem;
    QByteArray answers;
    for (const DemoStep& step : DemoScript()) {
        // Each step's text goes out with a CR appended. The sum of its replies' delays is when its
        // answer is complete.
        const QList<DemoReply> replies = modem.Receive(step.text + '\r');
        int answeredAfterMs = 0;
        for (const DemoReply& reply : replies)
            answeredAfterMs += reply.delayMs;
        EXPECT_LT(answeredAfterMs, step.pauseAfterMs) << step.text.toStdString();
        EXPECT_GE(step.pauseAfterMs, 500) << "about a line a second";
        answers += Joined(replies);
    }
    // Only the "+CSQ: " prefix is looked for, because the signal value changes from call to call.
    for (const char* expected : {"\r\nOK\r\n", "\r\nERROR\r\n", "\r\n+CSQ: ", "\r\nCONNECT 9600\r\n",
                                 "\r\nNO CARRIER\r\n"})
        EXPECT_TRUE(answers.contains(expected)) << expected;
    // The script must hang up by itself so that the next round starts in command mode.
    EXPECT_FALSE(modem.Online());
}

} // namespace
} // namespace qv
