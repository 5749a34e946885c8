// The line store, the search over it and the bulk loader, without a window.

#include "ui/LineFileLoader.h"
#include "ui/LineSearch.h"
#include "ui/LineStore.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <memory>

namespace qv {
namespace {

TEST(LineStoreTest, KeepsTheNewestLinesUnderALimitAndCountsTheDropped)
{
    // A plain list as the reference, trimmed the way the display trims.
    LineStore store;
    // The deque is the reference model. Every operation applied to the store is applied to it too,
    // and at the end the two are compared.
    std::deque<QString> expected;
    const int limit = 5000;
    for (int i = 0; i < 30000; ++i) {
        const QString line = QStringLiteral("line %1").arg(i);
        store.Append(line);
        expected.push_back(line);
        // For every seventh line (i = 0, 7, 14, …), ExtendLast appends "+" to the newest line
        // instead of adding a line, so the count is unchanged.
        if (i % 7 == 0) {
            store.ExtendLast(QStringLiteral("+"));
            expected.back() += QStringLiteral("+");
        }
        // Trimming after each append keeps the count at the limit from i = 4999 on. After 30000
        // appends, 30000 - 5000 = 25000 lines have been dropped.
        while (store.Count() > limit)
            store.DropFirst();
        while (int(expected.size()) > limit)
            expected.pop_front();
    }
    ASSERT_EQ(store.Count(), limit);
    EXPECT_EQ(store.Dropped(), 30000 - limit);
    for (int i : {0, 1, 2500, limit - 1})
        EXPECT_EQ(store.Line(i), expected[size_t(i)]) << i;
    EXPECT_EQ(store.LastLine(), expected.back());
    // Asking for 5 lines from limit - 2 returns only the 2 that exist, so a count past the end is
    // clipped rather than padded.
    EXPECT_EQ(store.Lines(limit - 2, 5), QStringList({expected[limit - 2], expected[limit - 1]}));
    // The dropped front has been given back, not kept behind the lines.
    EXPECT_LT(store.TextBytes(), 2 * limit * 12);
}

TEST(LineStoreTest, KeepsAnyTextAndExtendsTheOpenLine)
{
    LineStore store;
    store.ExtendLast(QStringLiteral("first")); // no line yet: one is added
    // The Latin-1 byte 0xe9 becomes one character, é.
    store.Append(QString::fromLatin1("caf\xe9 <CR>"));
    store.Append(QStringLiteral("12:00 DTE: Tx -> "));
    // ExtendLast joins a UTF-8 piece and then a Latin-1 piece onto "12:00 DTE: Tx -> ", giving the
    // single third line expected below.
    store.ExtendLast(QString::fromUtf8("5\u20ac"));
    store.ExtendLast(QString::fromLatin1(" \xb5"));
    // The length is given as 4, so the 0xff byte is kept as one Latin-1 character rather than
    // ending the text.
    store.AppendLatin1(QByteArrayView("raw\xff", 4));
    // A null QString is stored as an empty fifth line.
    store.Append(QString());
    EXPECT_EQ(store.AllLines(),
              QStringList({"first", QString::fromLatin1("caf\xe9 <CR>"),
                           QString::fromUtf8("12:00 DTE: Tx -> 5\u20ac \u00b5"), QString::fromLatin1("raw\xff"), ""}));
    // With five lines, index 5 is past the end and -1 is before the start. Both give an empty
    // string.
    EXPECT_EQ(store.Line(5), QString());
    EXPECT_EQ(store.Line(-1), QString());
    // Asking to drop 10 lines when only 5 exist drops the 5, and Dropped counts those 5.
    store.DropFirst(10);
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_EQ(store.Dropped(), 5);
    // A store emptied by DropFirst accepts lines again and starts its indexes from 0.
    store.Append(QStringLiteral("again"));
    EXPECT_EQ(store.AllLines(), QStringList({"again"}));
}

// --- Search ----------------------------------------------------------------

struct SearchCase {
    // Also becomes the gtest name of the case, once cleaned by the instantiation's name function.
    const char* name;
    QString text;
    // The caret as {line, column}. Forward searches start here; backward matches must end at or
    // before it.
    TextPosition from;
    SearchOptions options;
    // std::nullopt when the search should find nothing.
    std::optional<TextRange> expected;
};

class LineSearchTest : public ::testing::TestWithParam<SearchCase> {
protected:
    // Built once and shared read-only by every case. The lines are: 0 is empty, 1 is "…DTE: Rx ->
    // ATZ", 2 is the DCE line, 3 is "DTEX dte", 4 is "…CTS high", 5 is the UTF-8 line, and 6 is
    // the Latin-1 line.
    static void SetUpTestSuite()
    {
        for (const char* line : {"", "12:00:01 DTE: Rx -> ATZ", "12:00:02 DCE: Rx -> OK", "DTEX dte",
                                 "12:00:03 DTE: Line state CTS high"})
            s_lines.Append(QString::fromLatin1(line));
        // Held as UTF-8 (the euro sign), then as Latin-1.
        s_lines.Append(QString::fromUtf8("Gr\u00fc\u00dfe \u00b5 5\u20ac KELVIN"));
        s_lines.Append(QString::fromUtf8("Latin-1 Gr\u00fc\u00dfe \u00b5 k"));
    }
    static LineStore s_lines;
};
LineStore LineSearchTest::s_lines;

// Builds a range on one line whose end column is exclusive. For example, On(1, 9, 4) spans columns
// 9 to 13, the "DTE:" in "12:00:01 DTE: Rx -> ATZ".
TextRange On(qsizetype line, qsizetype start, qsizetype length)
{
    return {{line, start}, {line, start + length}};
}

// The fields are, in order: forward, match case, whole word.
constexpr SearchOptions Forward{true, false, false};
constexpr SearchOptions Backward{false, false, false};
constexpr SearchOptions ForwardCase{true, true, false};
constexpr SearchOptions ForwardWhole{true, false, true};
constexpr SearchOptions BackwardWhole{false, false, true};

TEST_P(LineSearchTest, FindsTheNearestMatch)
{
    const SearchCase& c = GetParam();
    // Comparing optionals means that a miss where a match was expected, a wrong range, and a match
    // where none was expected all fail.
    EXPECT_EQ(FindText(s_lines, c.text, c.from, c.options), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineSearchTest,
    ::testing::Values(
        SearchCase{"forward from the top", "DTE:", {0, 0}, Forward, On(1, 9, 4)},
        SearchCase{"forward from the end of a match finds the next", "DTE:", {1, 13}, Forward, On(4, 9, 4)},
        SearchCase{"forward after the last finds nothing", "DTE:", {4, 13}, Forward, std::nullopt},
        SearchCase{"forward from mid-line skips what is before the caret", "12", {1, 1}, Forward, On(2, 0, 2)},
        SearchCase{"without case", "cts high", {0, 0}, Forward, On(4, 25, 8)},
        SearchCase{"with case", "dte", {0, 0}, ForwardCase, On(3, 5, 3)},
        SearchCase{"whole word skips DTEX", "DTE", {2, 0}, ForwardWhole, On(3, 5, 3)},
        SearchCase{"whole word at a colon", "DTE", {0, 0}, ForwardWhole, On(1, 9, 3)},
        SearchCase{"not across lines", "ATZ12", {0, 0}, Forward, std::nullopt},
        SearchCase{"backward from the end", "DTE:", {4, 34}, Backward, On(4, 9, 4)},
        SearchCase{"backward from a match start finds the previous", "DTE:", {4, 9}, Backward, On(1, 9, 4)},
        SearchCase{"backward: a match must end at the caret", "ATZ", {1, 22}, Backward, std::nullopt},
        SearchCase{"backward: ending at the caret counts", "ATZ", {1, 23}, Backward, On(1, 20, 3)},
        SearchCase{"backward whole word", "dte", {3, 8}, BackwardWhole, On(3, 5, 3)},
        SearchCase{"backward whole word looks past the caret", "DTE", {3, 3}, BackwardWhole, On(1, 9, 3)},
        SearchCase{"empty text", "", {0, 0}, Forward, std::nullopt},
        SearchCase{"a UTF-8 line", QString::fromUtf8("\u20ac"), {0, 0}, Forward, On(5, 9, 1)},
        SearchCase{"Latin-1 letters without case", QString::fromUtf8("GR\u00dc\u00dfE"), {5, 1}, Forward, On(6, 8, 5)},
        SearchCase{"Latin-1 letters with case", QString::fromUtf8("GR\u00dc\u00dfE"), {0, 0}, ForwardCase, std::nullopt},
        SearchCase{"the Kelvin sign folds to k", QString::fromUtf8("\u212a"), {5, 17}, Forward, On(6, 16, 1)},
        SearchCase{"Greek mu folds like the micro sign", QString::fromUtf8("\u03bc"), {5, 7}, Forward, On(6, 14, 1)},
        SearchCase{"backward into a UTF-8 line", QString::fromUtf8("\u00b5"), {6, 0}, Backward, On(5, 6, 1)}),
    [](const ::testing::TestParamInfo<SearchCase>& info) {
        // gtest test names may hold only letters, digits and underscores, so every other character
        // becomes '_'. For example, "a UTF-8 line" becomes "a_UTF_8_line".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// --- Bulk loading ----------------------------------------------------------

TEST(CrLfSplitterTest, LinesAreTheSameWhereverTheBlocksAreCut)
{
    // Only CR LF ends a line. A lone CR or lone LF stays inside the line, "\r\r\n" ends a line
    // holding one "\r", and the text after the last CR LF has no end.
    const QByteArray file("\r\nfirst\r\nlone\rCR and lone\nLF\r\n\r\n\r\r\nlast without end");
    const QList<QByteArray> expected = {"", "first", "lone\rCR and lone\nLF", "", "\r", "last without end"};
    // Every pair of cut points with a <= b is tried, including empty pieces at either end. A CR LF
    // split across two Feed calls must therefore still be seen as one line end.
    for (qsizetype a = 0; a <= file.size(); ++a) {
        for (qsizetype b = a; b <= file.size(); ++b) {
            CrLfSplitter splitter;
            QList<QByteArray> lines;
            const auto take = [&lines](QByteArrayView line) { lines << line.toByteArray(); };
            splitter.Feed(QByteArrayView(file).first(a), take);
            splitter.Feed(QByteArrayView(file).sliced(a, b - a), take);
            splitter.Feed(QByteArrayView(file).sliced(b), take);
            // Finish hands out the unterminated tail "last without end"; without it that line
            // would be lost.
            splitter.Finish(take);
            ASSERT_EQ(lines, expected) << "cut at " << a << " and " << b;
        }
    }
}

TEST(LineFileLoaderTest, LoadsInBlocksBelowTheLinesThereAndReportsProgress)
{
    QByteArray file;
    for (int i = 0; i < 1000; ++i)
        file += "12:00:00 DTE: Rx -> line " + QByteArray::number(i) + "\r\n";
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file);
    buffer->open(QIODevice::ReadOnly);

    LineStore store;
    store.Append(QStringLiteral("shown before"));
    // The third argument is the block size in bytes. This is borne out by the cancel test, where
    // 600 bytes give 100 lines of 6 bytes.
    LineFileLoader loader(std::move(buffer), store, 1000);
    QSignalSpy progress(&loader, &LineFileLoader::Progress);
    QSignalSpy finished(&loader, &LineFileLoader::Finished);
    loader.Start();
    // Start only schedules the reading. The lines arrive while finished.wait spins the event loop.
    EXPECT_EQ(store.Count(), 1) << "nothing is read before the event loop turns";
    ASSERT_TRUE(finished.wait(10000));
    // The first Finished argument is true when the whole file was read.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    ASSERT_EQ(store.Count(), 1001);
    EXPECT_EQ(store.Line(0), "shown before");
    // Loaded lines go below what the store already held, so the file's first line is at index 1.
    EXPECT_EQ(store.Line(1), "12:00:00 DTE: Rx -> line 0");
    EXPECT_EQ(store.LastLine(), "12:00:00 DTE: Rx -> line 999");
    // Each percentage once, rising, ending at 100.
    QList<int> percents;
    for (const QList<QVariant>& signal : progress)
        percents << signal.at(0).toInt();
    EXPECT_EQ(percents.last(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // adjacent_find returning end means that no two neighbouring reports are equal. Together with
    // the sort check, this means each percentage appears once.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
}

TEST(LineFileLoaderTest, CancelKeepsTheLinesReadAndReportsNoError)
{
    QByteArray file;
    for (int i = 0; i < 1000; ++i)
        file += "line\r\n";
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file);
    buffer->open(QIODevice::ReadOnly);
    LineStore store;
    LineFileLoader loader(std::move(buffer), store, 600);
    QSignalSpy finished(&loader, &LineFileLoader::Finished);
    // Cancel runs on the first LinesAdded, so the loader stops right after storing its first
    // block.
    QObject::connect(&loader, &LineFileLoader::LinesAdded, &loader, &LineFileLoader::Cancel);
    loader.Start();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // An empty error text together with false marks a cancel, as opposed to a read failure.
    EXPECT_TRUE(finished.at(0).at(1).toString().isEmpty());
    // 600 bytes divided by 6 bytes per "line\r\n" gives 100 whole lines.
    EXPECT_EQ(store.Count(), 100) << "one block of whole lines";
}

} // namespace
} // namespace qv
