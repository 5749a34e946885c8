/*
 * Loads every fixture in the malformed directory through XMLDataset into a fresh MemTable. Each
 * file must either load or throw a std::exception, and must never leave the table's controls
 * disabled. For the files listed, the exact message and the number of rows kept are compared too.
 * A separate case checks that a NUL inside a value cuts the text.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <map>

#include "highlight/XMLDataset.h"
#include "HighlightTestSupport.h"

using namespace qv;

namespace {

struct Outcome {
    std::string error; // empty: loads
    int rows;
};

// Every file in malformed/ must load or fail with a clear message, never
// crash; fuzzer finds are kept there too. The known ones must give exactly
// these results.
TEST(XMLDatasetMalformedFiles, EndInAClearMessage)
{
    // rows counts what was posted before any error; huge_count, for example, keeps its 2 rows even
    // though the count check fails afterwards.
    const std::map<QString, Outcome> expected = {
        {"ends_inside_tag.xml", {"Datapacket not found", 0}},
        {"ends_inside_row.xml", {"Datapacket not found", 0}},
        {"unquoted_attributes.xml", {"Invalid parameter count", 0}},
        {"huge_count.xml", {"Incorrect Record Count Received", 2}},
        {"huge_fieldsize.xml", {"", 2}},
        {"300_columns.xml", {"Too many field definitions: at most 256 columns can be read", 0}},
        {"nul_in_value.xml", {"", 2}},
        {"cdata_size_overflow.xml", {"Unexpected CDATA Size", 1}},
        {"tag_soup.xml", {"Field name:  does not exist in the dataset", 0}},
    };
    const QDir dir(test::fixturePath("malformed"));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        MemTable t;
        XMLDataset ds;
        ds.setDataSet(&t);
        std::string error;
        try {
            ds.loadFromFile(dir.filePath(name));
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_FALSE(t.controlsDisabled()) << name.toStdString();
        // A file outside the map is held only to the controls check above.
        const auto known = expected.find(name);
        if (known == expected.end())
            continue;
        EXPECT_EQ(error, known->second.error) << name.toStdString();
        EXPECT_EQ(t.recordCount(), known->second.rows) << name.toStdString();
    }
}

TEST(XMLDatasetMalformedFiles, NulCutsTheTextValue)
{
    MemTable t;
    XMLDataset ds;
    ds.setDataSet(&t);
    ds.loadFromFile(test::fixturePath("malformed/nul_in_value.xml"));
    t.first();
    // The text stops at the NUL, so only the bytes before it remain.
    EXPECT_EQ(t.fieldByName("Theme").asText(), "Mo");
}

} // namespace
