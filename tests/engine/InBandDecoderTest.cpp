/*
 * Tests InBandDecoder, which turns a received stream carrying 0xFF-prefixed markers into plain
 * data plus counts of breaks and bad characters. decodeInPieces feeds one decoder the stream cut
 * at chosen offsets. This shows that a marker split across calls decodes the same as a whole one,
 * and that reset discards a half-read marker.
 */
#include "engine/InBandDecoder.h"

#include <QList>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Data, an escaped FF, a break, a character with a parity error ('x'), a NUL
// and an escaped FF at the very end.
const QByteArray stream = QByteArray("A\xFF\xFF" "B\xFF\x00\x00" "C\xFF\x00x", 11)
    + QByteArray("\x00\xFF\xFF", 3);

struct Decoded {
    QByteArray data;
    InBandDecoder::Counts counts;
};

// Cuts must be ascending. The stream's size is appended as the final end, so an empty list decodes
// in one call, and a cut at 0 or at the end adds an empty call.
Decoded decodeInPieces(const QByteArray& raw, const QList<qsizetype>& cuts, bool replace = false)
{
    InBandDecoder decoder;
    decoder.setReplaceBadCharacters(replace);
    Decoded out;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(raw.size());
    for (qsizetype end : ends) {
        decoder.decode(raw.constData() + from, end - from, out.data, out.counts);
        from = end;
    }
    return out;
}

TEST(InBandDecoder, SeparatesDataBreaksAndBadCharacters)
{
    const Decoded out = decodeInPieces(stream, {});
    // Expected data is A, FF, B, C, x, NUL, FF. The break adds no byte, and the bad character x is
    // kept as received.
    EXPECT_EQ(out.data.toHex(' '), QByteArray("A\xFF" "BCx", 5).append('\0').append('\xFF').toHex(' '));
    EXPECT_EQ(out.counts.breaks, 1);
    EXPECT_EQ(out.counts.badCharacters, 1);
}

TEST(InBandDecoder, BadCharacterBecomesNulWhenReplacing)
{
    const Decoded out = decodeInPieces(stream, {}, true);
    // With replacing on, the bad character becomes NUL, so two NULs follow C.
    EXPECT_EQ(out.data.toHex(' '), QByteArray("A\xFF" "BC\0\0\xFF", 7).toHex(' '));
}

TEST(InBandDecoder, SameResultWhateverTheReadsSplit)
{
    const Decoded whole = decodeInPieces(stream, {});
    // Tries every cut from 0 to the size, which includes cuts inside each marker.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        const Decoded split = decodeInPieces(stream, {cut});
        EXPECT_EQ(split.data, whole.data) << "cut at " << cut;
        EXPECT_EQ(split.counts.breaks, 1) << "cut at " << cut;
        EXPECT_EQ(split.counts.badCharacters, 1) << "cut at " << cut;
    }
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < stream.size(); ++i)
        everyByte.append(i);
    const Decoded bytewise = decodeInPieces(stream, everyByte);
    EXPECT_EQ(bytewise.data, whole.data);
    EXPECT_EQ(bytewise.counts.breaks, 1);
}

TEST(InBandDecoder, AllByteValuesPassEscaped)
{
    QByteArray raw, expected;
    // Each value 0 to 255 appears once. Only FF is doubled in raw, so the output is the 256 values
    // with no break or bad character counted.
    for (int value = 0; value < 256; ++value) {
        expected.append(char(value));
        raw.append(char(value));
        if (value == 0xFF)
            raw.append(char(0xFF));
    }
    const Decoded out = decodeInPieces(raw, {0xFF});   // split inside the escape
    EXPECT_EQ(out.data, expected);
    EXPECT_EQ(out.counts.breaks + out.counts.badCharacters, 0);
}

TEST(InBandDecoder, ResetForgetsAPartMarker)
{
    InBandDecoder decoder;
    Decoded out;
    // FF 00 alone is an unfinished marker. After reset, the following 00 is ordinary data rather
    // than the end of a break.
    decoder.decode("\xFF\x00", 2, out.data, out.counts);
    decoder.reset();
    decoder.decode("\x00z", 2, out.data, out.counts);
    EXPECT_EQ(out.data, QByteArray("\0z", 2));
    EXPECT_EQ(out.counts.breaks, 0);
}

} // namespace
} // namespace qv
