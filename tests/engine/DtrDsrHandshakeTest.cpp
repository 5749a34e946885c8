/*
 * Checks the DSR and DTR rules of DtrDsrHandshake: for a given DSR level, whether writes are held
 * and received bytes dropped, and what DTR should be at open and as the input queue fills and
 * drains. Each case builds a handshake from a flow-control record made by dsrFlow, a set of buffer
 * sizes, and a flag saying whether the device has modem lines.
 */
#include "engine/DtrDsrHandshake.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Every other field of TVaFlowControl keeps its default, so cases differ only in the two DSR
// switches and the DTR mode.
TVaFlowControl dsrFlow(bool outDsrFlow, bool dsrSensitivity, TVaControlDtr dtr = dtrDisabled)
{
    TVaFlowControl flow;
    flow.OutDsrFlow = outDsrFlow;
    flow.DsrSensitivity = dsrSensitivity;
    flow.ControlDtr = dtr;
    return flow;
}

TEST(DtrDsrHandshake, DsrRulesOnADeviceWithModemLines)
{
    struct Case {
        bool outDsrFlow, dsrSensitivity, dsrHigh;
        bool hold, drop;
    };
    // Columns are OutDsrFlow, DsrSensitivity, the DSR level, then the expected hold and drop.
    // Writes are held only when OutDsrFlow is on and DSR is low. Received bytes are dropped only
    // when DsrSensitivity is on and DSR is low. The last row shows that the two switches act
    // independently.
    const Case cases[] = {
        {false, false, false, false, false},
        {true, false, false, true, false},
        {true, false, true, false, false},
        {false, true, false, false, true},
        {false, true, true, false, false},
        {true, true, false, true, true},
    };
    for (const Case& c : cases) {
        const DtrDsrHandshake handshake(dsrFlow(c.outDsrFlow, c.dsrSensitivity), TVaBuffers{}, true);
        EXPECT_EQ(handshake.holdWrites(c.dsrHigh), c.hold)
            << c.outDsrFlow << c.dsrSensitivity << c.dsrHigh;
        EXPECT_EQ(handshake.dropReceived(c.dsrHigh), c.drop)
            << c.outDsrFlow << c.dsrSensitivity << c.dsrHigh;
    }
}

TEST(DtrDsrHandshake, NoDsrRulesWithoutModemLines)
{
    // With the modem-lines flag false, neither rule applies, even with both switches on, DTR
    // handshaking and DSR low.
    const DtrDsrHandshake handshake(dsrFlow(true, true, dtrHandshake), TVaBuffers{}, false);
    EXPECT_FALSE(handshake.holdWrites(false));
    EXPECT_FALSE(handshake.dropReceived(false));
}

TEST(DtrDsrHandshake, DtrAtOpen)
{
    EXPECT_FALSE(DtrDsrHandshake(dsrFlow(false, false, dtrDisabled), {}, true).dtrAtOpen());
    EXPECT_TRUE(DtrDsrHandshake(dsrFlow(false, false, dtrEnabled), {}, true).dtrAtOpen());
    EXPECT_TRUE(DtrDsrHandshake(dsrFlow(false, false, dtrHandshake), {}, true).dtrAtOpen());
}

TEST(DtrDsrHandshake, DtrFollowsTheInputQueueUnderHandshake)
{
    TVaBuffers buffers;      // ReadSize 8096, XoffLimit 1024, XonLimit 1024
    const DtrDsrHandshake handshake(dsrFlow(false, false, dtrHandshake), buffers, true);
    // With the sizes noted above, stopAt is 8096 - 1024 = 7072. At 7072 queued bytes with DTR high
    // the handshake asks for DTR low; at 7071 it asks nothing. A low request comes only while DTR
    // is high, and a high request only while it is low and the queue is at or below XonLimit.
    // nullopt means DTR is left as it is.
    const qint64 stopAt = buffers.ReadSize - buffers.XoffLimit;
    EXPECT_EQ(handshake.dtrForQueue(stopAt - 1, true), std::nullopt);
    EXPECT_EQ(handshake.dtrForQueue(stopAt, true), std::optional<bool>(false));
    EXPECT_EQ(handshake.dtrForQueue(stopAt, false), std::nullopt);
    EXPECT_EQ(handshake.dtrForQueue(buffers.XonLimit + 1, false), std::nullopt);
    EXPECT_EQ(handshake.dtrForQueue(buffers.XonLimit, false), std::optional<bool>(true));
    EXPECT_EQ(handshake.dtrForQueue(0, true), std::nullopt);

    // Under dtrEnabled the queue never moves DTR, even at a megabyte.
    const DtrDsrHandshake enabled(dsrFlow(false, false, dtrEnabled), buffers, true);
    EXPECT_EQ(enabled.dtrForQueue(1 << 20, true), std::nullopt);
}

} // namespace
} // namespace qv
