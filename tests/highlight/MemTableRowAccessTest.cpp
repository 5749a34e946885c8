/*
 * Exercises MemTable access that works outside the current cursor: peek reads any row by bookmark,
 * rowBookmarks lists the rows the filter admits, and a new-record handler fills defaults on
 * append. The fixture builds three rows of a 10-byte text column and an integer column, and keeps
 * their bookmarks in insertion order, so marks[i] is the row whose No is i+1.
 */
#include <gtest/gtest.h>

#include "highlight/MemTable.h"

using namespace qv;

namespace {

class MemTableRowAccess : public ::testing::Test {
protected:
    MemTable t;
    std::vector<MemTable::Bookmark> marks;

    void SetUp() override
    {
        t.addFieldDef("Name", FieldType::String, 10);
        t.addFieldDef("No", FieldType::Integer);
        t.createFields();
        t.open();
        for (int no : {1, 2, 3}) {
            t.append();
            t.fieldByName("Name").setAsText("row" + QByteArray::number(no));
            t.fieldByName("No").setAsInteger(no);
            t.post();
            marks.push_back(t.bookmark());
        }
    }

    // Reads the stored Name of the row behind a bookmark. Inside peek's callback, fieldByName
    // answers for that row, so the text is captured by reference there and returned afterwards.
    QByteArray nameAt(MemTable::Bookmark mark)
    {
        QByteArray name;
        t.peek(mark, [&] { name = t.fieldByName("Name").asText(); });
        return name;
    }
};

TEST_F(MemTableRowAccess, PeekReadsAnyRowAndLeavesCursorAndEditAlone)
{
    t.gotoBookmark(marks[1]);
    t.edit();
    t.fieldByName("Name").setAsText("edited");
    EXPECT_EQ(nameAt(marks[0]), "row1");
    EXPECT_EQ(nameAt(marks[1]), "row2"); // the stored row, not the edit
    EXPECT_EQ(t.fieldByName("Name").asText(), "edited");
    t.post();
    // Posting leaves the cursor on the edited row, which shows that the peeks above did not move
    // it.
    EXPECT_EQ(t.bookmark(), marks[1]);

    // Once the row is deleted, peek on its bookmark throws, and rowBookmarks skips it while
    // keeping the other rows in order.
    t.deleteRecord();
    EXPECT_THROW(nameAt(marks[1]), EMemTableError);
    EXPECT_EQ(t.rowBookmarks(), (std::vector<MemTable::Bookmark>{marks[0], marks[2]}));
}

TEST_F(MemTableRowAccess, RowBookmarksSeeOnlyWhatTheFilterLetsThrough)
{
    // The predicate reads the candidate row through the table it is given; with the switch on, the
    // row with No 2 drops out.
    t.setRowFilter([](const MemTable& table) { return table.fieldByName("No").asInteger() != 2; });
    t.setFiltered(true);
    EXPECT_EQ(t.rowBookmarks(), (std::vector<MemTable::Bookmark>{marks[0], marks[2]}));
    t.setFiltered(false);
    EXPECT_EQ(t.rowBookmarks(), marks);
}

TEST_F(MemTableRowAccess, NewRowDefaultsComeFirstAndAFailingHandlerDropsTheRow)
{
    t.setNewRecordHandler([](MemTable& table) {
        table.fieldByName("Name").setAsText("default");
        table.fieldByName("No").setAsInteger(7);
    });
    // append runs the handler before returning, so the caller's later setAsInteger(4) overrides
    // the handler's 7 while the handler's Name stays.
    t.append();
    t.fieldByName("No").setAsInteger(4); // a later cell wins
    t.post();
    EXPECT_EQ(t.fieldByName("Name").asText(), "default");
    EXPECT_EQ(t.fieldByName("No").asInteger(), 4);

    t.setNewRecordHandler([](MemTable& table) { table.fieldByName("Missing").setAsText("x"); });
    // A throwing handler aborts the append: the table is back in Browse and recordCount stays 4,
    // which is the three fixture rows plus the one posted above.
    EXPECT_THROW(t.append(), EMemTableError);
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_EQ(t.recordCount(), 4);
}

} // namespace
