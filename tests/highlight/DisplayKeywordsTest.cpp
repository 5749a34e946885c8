// Keyword marking of one display line: letter case, whole words against the
// separator list, longest-first among overlapping keywords.

#include "highlight/DisplayKeywords.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each row is one test: name becomes the test name, and marked holds the expected matched
// substrings in span order.
struct MarkCase {
    const char* name;
    QList<TKeyword> keywords;
    QString line;
    QStringList marked; // the marked texts, left to right
};

// Options default to 0, meaning case-insensitive matching that may fall inside a word.
TKeyword Word(const char* text, quint8 options = 0)
{
    TKeyword keyword;
    keyword.text = QString::fromLatin1(text);
    keyword.options = options;
    return keyword;
}

class KeywordMarking : public ::testing::TestWithParam<MarkCase> {};

TEST_P(KeywordMarking, MarksTheExpectedTexts)
{
    const MarkCase& c = GetParam();
    // Each span's start and length are turned back into text, so the table can state matches as
    // strings rather than offsets.
    const KeywordMatcher matcher(c.keywords);
    QStringList marked;
    for (const KeywordSpan& span : matcher.Match(c.line))
        marked << c.line.mid(span.start, span.length);
    EXPECT_EQ(marked, c.marked);
}

// Short aliases keep each table row on one line.
const quint8 Whole = koWholeWordOnly;
const quint8 Case = koMatchCase;

// Spans do not overlap. In "ABCD", ABC claims A–C, so BCD is dropped. In "OKAYS", whole-word OKAY
// is refused because S follows, so the plain OK matches. In the separator row, each of tab, LF,
// CR, space and $%&,./:;<=> bounds a match.
INSTANTIATE_TEST_SUITE_P(
    Table, KeywordMarking,
    ::testing::Values(
        MarkCase{"no keywords", {}, "OK", {}},
        MarkCase{"empty keyword marks nothing", {Word("")}, "OK", {}},
        MarkCase{"without case", {Word("ok")}, "OK ok Ok", {"OK", "ok", "Ok"}},
        MarkCase{"with case", {Word("OK", Case)}, "OK ok Ok", {"OK"}},
        MarkCase{"inside a word when not whole-word", {Word("OK")}, "OKAY", {"OK"}},
        MarkCase{"whole word at line start and end", {Word("OK", Whole)}, "OK OKAY OK", {"OK", "OK"}},
        MarkCase{"whole word refused before a letter", {Word("DTE", Whole)}, "DTEX", {}},
        MarkCase{"whole word refused after a letter", {Word("DTE", Whole)}, "XDTE", {}},
        MarkCase{"whole word after each separator",
                 {Word("A", Whole)},
                 "A\tA\nA\rA A$A%A&A,A.A/A:A;A<A=A>A",
                 {"A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A"}},
        MarkCase{"dash and brackets are not separators", {Word("OK", Whole)}, "(OK) -OK", {}},
        MarkCase{"direction prefix", {Word("DTE", Whole)}, "12:00:01 DTE: Rx -> AT", {"DTE"}},
        MarkCase{"longest of overlapping keywords wins", {Word("CONNECT"), Word("CONNECT 9600")},
                 "CONNECT 9600", {"CONNECT 9600"}},
        MarkCase{"earlier mark hides a later overlap", {Word("ABC"), Word("BCD")}, "ABCD", {"ABC"}},
        MarkCase{"a refused long keyword leaves the short one", {Word("OKAY", Whole), Word("OK")}, "OKAYS",
                 {"OK"}},
        MarkCase{"adjacent occurrences", {Word("ab")}, "ababab", {"ab", "ab", "ab"}},
        MarkCase{"euro sign", {TKeyword{QString::fromUtf8("\u20ac")}}, QString::fromUtf8("5\u20ac 6\u20ac"),
                 {QString::fromUtf8("\u20ac"), QString::fromUtf8("\u20ac")}}),
    [](const ::testing::TestParamInfo<MarkCase>& info) {
        // Test names may hold only letters, digits and underscores, so "no keywords" becomes
        // "no_keywords".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(KeywordMatcherTest, SpanNamesTheKeywordThatMatched)
{
    // A span's third field is the keyword's list index. Lowercase "error" matches only entry 1,
    // because entry 0 needs exact case; "ERROR" matches both, and entry 0 wins.
    const KeywordMatcher matcher({Word("ERROR", Case), Word("error")});
    const QList<KeywordSpan> spans = matcher.Match(u"error ERROR");
    ASSERT_EQ(spans.size(), 2);
    EXPECT_EQ(spans[0], (KeywordSpan{0, 5, 1}));
    EXPECT_EQ(spans[1], (KeywordSpan{6, 5, 0})) << "equal lengths: the earlier entry first";
}

TEST(KeywordListTest, EveryChangeRaisesTheRevision)
{
    TKeywordList list;
    quint64 seen = list.Revision();
    // Reports whether the revision moved since the last call, then resets the baseline, so each
    // check covers only the steps since the previous one.
    const auto changed = [&] {
        const bool raised = list.Revision() != seen;
        seen = list.Revision();
        return raised;
    };
    list.Add(Word("A"));
    EXPECT_TRUE(changed());
    list.Add(Word("B"));
    list.Delete(0);
    EXPECT_TRUE(changed());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).text, "B");
    // Index 5 is past the single entry left, so the list and its revision must stay as they were.
    list.Delete(5);
    EXPECT_FALSE(changed()) << "an index out of range changes nothing";
    list.Clear();
    EXPECT_TRUE(changed());
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace qv
