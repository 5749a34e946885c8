/*
 * Checks MemTable's column rules and row lifecycle: text conversion per field type,
 * case-insensitive column lookup, display defaults by type, required columns at post, open and
 * close, navigation, filtering, locate, bookmarks and batched change signals. Each test builds its
 * own table, either directly through addFieldDef, createFields and open, or through the theme
 * helpers from HighlightTestSupport. It then drives append, edit and post and reads the cells
 * back.
 */
#include <gtest/gtest.h>

#include "highlight/MemTable.h"
#include "HighlightTestSupport.h"

using namespace qv;

namespace {

// One parameter row. A column of the given type and size receives input through setAsText. When ok
// is set, the cell's null flag and text must match after post. Otherwise setAsText must throw with
// exactly the given message.
struct ConversionCase {
    FieldType type;
    int size;
    QByteArray input;
    bool ok;
    bool null;
    QByteArray text;      // text read back when ok
    const char* message;  // error message when not ok
};

class CellConversion : public ::testing::TestWithParam<ConversionCase> {};

// Each case gets a fresh single-column table named Col, which is why the expected messages name
// 'Col'. The row is left in Insert so that setAsText is allowed.
TEST_P(CellConversion, FollowsTheColumnRules)
{
    const ConversionCase& c = GetParam();
    MemTable t;
    t.addFieldDef("Col", c.type, c.size);
    t.createFields();
    t.open();
    t.append();
    MemField& f = t.field(0);
    if (c.ok) {
        ASSERT_NO_THROW(f.setAsText(c.input));
        t.post();
        EXPECT_EQ(f.isNull(), c.null);
        EXPECT_EQ(f.asText(), c.text);
    } else {
        // A bad value has to be rejected by setAsText itself, before any post.
        try {
            f.setAsText(c.input);
            FAIL() << "accepted " << c.input.constData();
        } catch (const EMemTableError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Booleans accept true and false in any case, including prefixes such as 't' or 'tRu', while
// 'Falsey' and 'yes' fail, and empty input gives null. Integers are stored as numbers, so '007'
// reads back as '7'; '12a' fails, and so does 4294967296 (2^32). Strings are cut to the column
// size (ten characters into size 5 give 'NO CA') and cut at an embedded NUL. Empty text stays a
// non-null empty string, and bytes above 0x7F pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, CellConversion,
    ::testing::Values(
        ConversionCase{FieldType::Boolean, 0, "t", true, false, "True", ""},
        ConversionCase{FieldType::Boolean, 0, "f", true, false, "False", ""},
        ConversionCase{FieldType::Boolean, 0, "FALSE", true, false, "False", ""},
        ConversionCase{FieldType::Boolean, 0, "tRu", true, false, "True", ""},
        ConversionCase{FieldType::Boolean, 0, "", true, true, "", ""},
        ConversionCase{FieldType::Boolean, 0, "yes", false, false, "",
                       "'yes' is not a valid boolean value for field 'Col'"},
        ConversionCase{FieldType::Boolean, 0, "Falsey", false, false, "",
                       "'Falsey' is not a valid boolean value for field 'Col'"},
        ConversionCase{FieldType::Integer, 0, "-42", true, false, "-42", ""},
        ConversionCase{FieldType::Integer, 0, "007", true, false, "7", ""},
        ConversionCase{FieldType::Integer, 0, "", true, true, "", ""},
        ConversionCase{FieldType::Integer, 0, "12a", false, false, "",
                       "'12a' is not a valid integer value for field 'Col'"},
        ConversionCase{FieldType::Integer, 0, "4294967296", false, false, "",
                       "'4294967296' is not a valid integer value for field 'Col'"},
        ConversionCase{FieldType::String, 5, "NO CARRIER", true, false, "NO CA", ""},
        ConversionCase{FieldType::String, 10, QByteArray("AB\0CD", 5), true, false, "AB", ""},
        ConversionCase{FieldType::String, 10, "", true, false, "", ""},
        ConversionCase{FieldType::String, 10, "\xe9t\xe9", true, false, "\xe9t\xe9", ""}));

// DefineThemeTable lays out the theme columns. Lookup ignores case. fieldByName throws with the
// name as the caller wrote it, while findField returns null. A new definition whose name differs
// from an existing column only in case is refused.
TEST(MemTable, FindsColumnsIgnoringCaseAndReportsMissingOnes)
{
    MemTable t;
    DefineThemeTable(t);
    EXPECT_EQ(&t.fieldByName("highlighterno"), &t.field(3));
    EXPECT_EQ(t.findField("SHORTDESC"), &t.field(2));
    EXPECT_EQ(t.findField("Nope"), nullptr);
    try {
        t.fieldByName("KeyWord");
        FAIL();
    } catch (const EMemTableError& e) {
        EXPECT_STREQ(e.what(), "Field 'KeyWord' not found");
    }
    EXPECT_THROW(t.addFieldDef("theme", FieldType::String, 5), EMemTableError);
}

TEST(MemTable, TypeDefaultsForAlignmentAndWidth)
{
    MemTable t;
    t.addFieldDef("S", FieldType::String, 20);
    t.addFieldDef("I", FieldType::Integer);
    t.addFieldDef("B", FieldType::Boolean);
    t.addFieldDef("U", FieldType::Unknown);
    t.createFields();
    ASSERT_EQ(t.fieldCount(), 3); // unknown types get no column
    // String and Boolean default to left justification and Integer to right. Integer displays 10
    // wide and Boolean 5, and a non-String column reports size 0.
    EXPECT_EQ(t.field(0).alignment, FieldAlignment::LeftJustify);
    EXPECT_EQ(t.field(1).alignment, FieldAlignment::RightJustify);
    EXPECT_EQ(t.field(2).alignment, FieldAlignment::LeftJustify);
    EXPECT_EQ(t.field(1).displayWidth, 10);
    EXPECT_EQ(t.field(2).displayWidth, 5);
    EXPECT_EQ(t.field(1).size(), 0);
}

// Theme is required in the theme layout. post throws with that column's name and leaves the row in
// Insert so the caller can supply a value or cancel; cancel then discards the unposted row.
TEST(MemTable, RequiredColumnMustHaveAValueAtPosting)
{
    MemTable t;
    DefineThemeTable(t);
    t.open();
    t.append();
    t.fieldByName("ShortDesc").setAsText("x");
    try {
        t.post();
        FAIL();
    } catch (const EMemTableError& e) {
        EXPECT_STREQ(e.what(), "Field 'Theme' must have a value");
    }
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 0);
}

// close drops every row but keeps the column layout, so reopening gives an empty table. On an
// empty table first() lands at eof, and cells read as null with empty text.
TEST(MemTable, CloseDiscardsRowsAndClosedTableRefusesRowWork)
{
    MemTable t;
    test::fillExampleThemes(t);
    EXPECT_EQ(t.recordCount(), 2);
    t.close();
    EXPECT_FALSE(t.isOpen());
    EXPECT_THROW(t.append(), EMemTableError);
    t.open();
    EXPECT_EQ(t.recordCount(), 0);
    t.first();
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.fieldByName("Theme").isNull());
    EXPECT_EQ(t.fieldByName("Theme").asText(), "");
}

TEST(MemTable, NavigationEditAndDelete)
{
    MemTable t;
    test::fillExampleThemes(t);
    test::addTheme(t, "Fax", "class 2", 3);
    QList<QByteArray> names;
    // first and next walk the rows in insertion order.
    for (t.first(); !t.eof(); t.next())
        names << t.fieldByName("Theme").asText();
    EXPECT_EQ(names, (QList<QByteArray>{"Modem", "Printer", "Fax"}));
    EXPECT_EQ(t.fieldByName("Theme").asText(), "Fax"); // eof stays on the last row

    t.first();
    t.next();
    // edit works on the row under the cursor, here the second one (Printer), and post keeps the
    // cursor there.
    t.edit();
    t.fieldByName("ShortDesc").setAsText("parallel");
    t.post();
    EXPECT_EQ(t.fieldByName("ShortDesc").asText(), "parallel");
    EXPECT_EQ(t.recordCount(), 3);

    // Deleting the middle row moves the cursor to the row after it and returns the table to
    // Browse.
    t.deleteRecord();
    EXPECT_EQ(t.fieldByName("Theme").asText(), "Fax");
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_THROW(t.fieldByName("Theme").setAsText("x"), EMemTableError); // not editing
}

TEST(MemTable, FilterLimitsEveryRowOperation)
{
    MemTable t;
    test::fillExampleThemes(t);
    test::addTheme(t, "Fax", "", 3);
    // setRowFilter only installs the predicate. recordCount, first, next and locate honour it only
    // once setFiltered(true) is called.
    t.setRowFilter([](const MemTable& table) { return table.fieldByName("HighlighterNo").asInteger() != 2; });
    EXPECT_EQ(t.recordCount(), 3); // switch still off
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    QList<QByteArray> names;
    for (t.first(); !t.eof(); t.next())
        names << t.fieldByName("Theme").asText();
    EXPECT_EQ(names, (QList<QByteArray>{"Modem", "Fax"}));
    // locate searches only the admitted rows, so the filtered-out Printer is found only after the
    // switch is off; the second call also shows that locate matches column names without regard to
    // case.
    EXPECT_FALSE(t.locate({"Theme"}, {"Printer"}));
    t.setFiltered(false);
    EXPECT_TRUE(t.locate({"theme"}, {"Printer"}));
}

TEST(MemTable, LocateConvertsKeysWithColumnRules)
{
    MemTable t;
    test::fillExampleThemes(t);
    // Keys are converted by the column's rules, so '002' matches integer 2. All keys must match on
    // the same row, so Printer with 1 fails. A key the column cannot parse throws, and the table
    // stays in Browse.
    EXPECT_TRUE(t.locate({"HighlighterNo"}, {"002"}));
    EXPECT_EQ(t.fieldByName("Theme").asText(), "Printer");
    EXPECT_TRUE(t.locate({"Theme", "ShortDesc"}, {"Printer", ""})); // empty matches null
    EXPECT_FALSE(t.locate({"Theme", "HighlighterNo"}, {"Printer", "1"}));
    EXPECT_THROW(t.locate({"HighlighterNo"}, {"two"}), EMemTableError);
    EXPECT_EQ(t.state(), MemTable::State::Browse);
}

// A bookmark stays valid through later appends and dies with its row. 0 is not a valid bookmark
// here. gotoBookmark on a dead bookmark throws instead of moving.
TEST(MemTable, BookmarksSurviveAppendsAndDieWithTheirRow)
{
    MemTable t;
    test::fillExampleThemes(t);
    t.first();
    const MemTable::Bookmark modem = t.bookmark();
    test::addTheme(t, "Fax", "", 3);
    EXPECT_TRUE(t.bookmarkValid(modem));
    t.gotoBookmark(modem);
    EXPECT_EQ(t.fieldByName("Theme").asText(), "Modem");
    t.deleteRecord();
    EXPECT_FALSE(t.bookmarkValid(modem));
    EXPECT_FALSE(t.bookmarkValid(0));
    EXPECT_THROW(t.gotoBookmark(modem), EMemTableError);
}

TEST(MemTable, SuspendedNotificationsAreSentOnceOnResume)
{
    MemTable t;
    DefineThemeTable(t);
    t.open();
    int changes = 0;
    QObject::connect(&t, &MemTable::changed, [&changes] { ++changes; });
    // disableControls nests like a counter. Two calls need two enableControls before changed
    // fires, and the changes from both suppressed appends produce a single signal at the outer
    // resume. After that, each post signals on its own.
    t.disableControls();
    t.disableControls();
    EXPECT_TRUE(t.controlsDisabled());
    test::addTheme(t, "Modem", "", 1);
    test::addTheme(t, "Fax", "", 2);
    t.enableControls();
    EXPECT_EQ(changes, 0);
    t.enableControls();
    EXPECT_FALSE(t.controlsDisabled());
    EXPECT_EQ(changes, 1);
    test::addTheme(t, "Printer", "", 3);
    EXPECT_EQ(changes, 2);
}

} // namespace
