/*
 * Checks the XML datapacket reader and writer behind XMLDataset, plus the helpers XMLFile (a
 * searchable view of memory or a file), XMLStringStream and the escape functions. Most cases
 * assemble a packet from kHead, packet() and row(), load it through load(), and compare the thrown
 * message with the rows left in the table. Other tests write with one XMLDataset and read with
 * another, or reuse one table and dataset across loads to see what carries over.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include "highlight/XMLDataset.h"
#include "highlight/XMLEscape.h"
#include "highlight/XMLFile.h"
#include "highlight/XMLStringStream.h"
#include "HighlightTestSupport.h"

using namespace qv;

namespace {

// Declaration and datapacket start tag shared by every built packet. The day through msec
// attributes combine into packetDateTime, and the cases edit this text with replaced() to probe
// the version, date, time and name checks.
const QByteArray kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
    "<datapacket version=\"2.100\" datapacket=\"datapacket\" destination=\"\" databasename=\"\" tabletype=\"\" "
    "day=\"3\" month=\"7\" year=\"2026\" hour=\"14\" min=\"2\" sec=\"51\" msec=\"608\">\r\n";

// A two-column packet (text "Name" size 10, Boolean "On") with the given rows.
QByteArray packet(const QByteArray& rows, const QByteArray& count = "0")
{
    // count goes into recorddata's count attribute. The default '0' lets any number of rows
    // through, as the 'count 0' case shows.
    return kHead
        + "<metadata fielddefs=\"yes\" indexdefs=\"no\" recorddata=\"yes\" changes=\"no\">\r\n"
          "<fielddefs count=\"2\">\r\n"
          "<fielddef name=\"Name\" fieldkind=\"data\" datatype=\"string\" fieldsize=\"10\" displaylabel=\"\" "
          "editmask=\"\" displaywidth=\"10\" fieldindex=\"0\" visible=\"true\" required=\"false\" readonly=\"false\" "
          "alignment=\"leftjustify\" importedconstraint=\"\" defaultexpression=\"\"/>\r\n"
          "<fielddef name=\"On\" fieldkind=\"data\" datatype=\"boolean\" fieldsize=\"0\" displaylabel=\"\" "
          "editmask=\"\" displaywidth=\"5\" fieldindex=\"1\" visible=\"true\" required=\"false\" readonly=\"false\" "
          "alignment=\"leftjustify\" importedconstraint=\"\" defaultexpression=\"\"/>\r\n"
          "</fielddefs>\r\n</metadata>\r\n<recorddata count=\"" + count + "\">\r\n"
        + rows + "</recorddata>\r\n</datapacket>\r\n";
}

// Wraps cell markup in a row element, with the same CRLF line ends as the rest of the packet.
QByteArray row(const QByteArray& cells)
{
    return "<row>\r\n" + cells + "</row>\r\n";
}

struct Loaded {
    std::string error; // empty when the load succeeded
    QList<QByteArray> rows; // "Name|On" per row, null cells as "~"
};

// Loads from memory and turns any std::exception into its message, then reads back every row when
// the table is open in Browse; rows posted before a failure are therefore reported too. The walk
// moves the cursor, so a caller reusing t finds it at eof afterwards.
Loaded load(const QByteArray& bytes, MemTable& t, XMLDataset& ds)
{
    Loaded out;
    try {
        ds.loadFromMemory(bytes.constData(), bytes.size());
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    // Reading is skipped when the table was never opened or a row is still unposted.
    if (t.isOpen() && t.state() == MemTable::State::Browse) {
        for (t.first(); !t.eof(); t.next()) {
            QList<QByteArray> cells;
            for (int i = 0; i < t.fieldCount(); ++i)
                cells << (t.field(i).isNull() ? QByteArray("~") : t.field(i).asText());
            out.rows << cells.join('|');
        }
    }
    return out;
}

// One-shot variant with a fresh table and dataset, for cases that need only the result.
Loaded load(const QByteArray& bytes)
{
    MemTable t;
    XMLDataset ds;
    ds.setDataSet(&t);
    return load(bytes, t, ds);
}

TEST(XMLDatasetReader, ReadsTheDocumentedThemePacket)
{
    MemTable t;
    XMLDataset ds;
    ds.setDataSet(&t);
    ds.loadFromFile(test::fixturePath("theme_example.xml"));
    ASSERT_EQ(t.fieldCount(), 4);
    // Column attributes come from the fielddefs: the label is kept untrimmed, and the width,
    // required flag, size, visibility, alignment and type all land on their columns.
    EXPECT_EQ(t.field(0).displayLabel, "   ");
    EXPECT_EQ(t.field(0).displayWidth, 2);
    EXPECT_TRUE(t.field(1).required);
    EXPECT_EQ(t.field(2).size(), 80);
    EXPECT_FALSE(t.field(3).visible);
    EXPECT_EQ(t.field(3).alignment, FieldAlignment::RightJustify);
    EXPECT_EQ(t.field(3).dataType(), FieldType::Integer);
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_TRUE(t.fieldByName("Expand").isNull());
    EXPECT_EQ(t.fieldByName("ShortDesc").asText(), "AT command replies & result codes");
    t.next();
    EXPECT_EQ(t.fieldByName("Theme").asText(), "Printer");
    EXPECT_TRUE(t.fieldByName("ShortDesc").isNull());
    EXPECT_EQ(t.fieldByName("HighlighterNo").asInteger(), 2);

    // The header gives the declaration's version text, the packet version as a float, and one
    // QDateTime combined from the date and time attributes.
    EXPECT_EQ(ds.xmlVersion(), "1.0");
    EXPECT_FLOAT_EQ(ds.packetVersion(), 2.1f);
    EXPECT_EQ(ds.packetDateTime(), QDateTime(QDate(2026, 7, 3), QTime(14, 2, 51, 608)));
    // Every option attribute present sets its option, whatever its value.
    EXPECT_EQ(ds.options(), unsigned(doStandAlone | doHasFieldDefs | doHasIndexDefs | doHasRecordData | doHasChanges));
    // A successful load resumes the notifications it suspended.
    EXPECT_FALSE(t.controlsDisabled());
}

// Writes a table with every column type and non-default column attributes, once with strings as
// plain attributes and once as CDATA, and reads each file into a new table. Every value must come
// back exactly, and a row posted empty must stay all-null.
TEST(XMLDatasetReader, RoundTripKeepsEveryValue)
{
    MemTable src;
    src.addFieldDef("Text", FieldType::String, 40);
    src.addFieldDef("Int", FieldType::Integer);
    src.addFieldDef("Flag", FieldType::Boolean);
    src.addFieldDef("Memo", FieldType::Memo);
    src.addFieldDef("Big", FieldType::LargeInt);
    src.createFields();
    src.field(0).customConstraint = "x<>'a'";
    src.field(0).constraintErrorMessage = "no \"a\"";
    src.field(2).alignment = FieldAlignment::Center;
    src.field(1).readOnly = true;
    src.open();
    // Holds every character the writer escapes, plus a literal '&amp', which must come back as
    // text and not be unescaped twice.
    const QByteArray markup = "a&b\"c'd<e>f &amp x";
    // 300 NULs, then text and a 0xFF byte, so the memo cell carries binary data.
    const QByteArray blob = QByteArray(300, '\0') + "tail\xff";
    for (StringFieldOption option : {StringFieldOption::AsString, StringFieldOption::AsCDATA}) {
        // Close and reopen clear the previous pass's rows, so each pass writes exactly two.
        src.close();
        src.open();
        src.append();
        src.field(0).setAsText(markup);
        src.field(1).setAsInteger(-2147483647);
        src.field(2).setAsBoolean(false);
        src.field(3).setAsBytes(blob);
        // 2^53 + 1, a value a double cannot hold exactly, so it must travel as an integer.
        src.field(4).setAsInteger(9007199254740993LL);
        src.post();
        // Posting a row with nothing set gives the all-null row checked below.
        src.append();
        src.post();

        XMLDataset out;
        out.setDataSet(&src);
        out.setStringFieldOption(option);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.xml");
        out.saveToFile(path);

        MemTable t;
        XMLDataset in;
        in.setDataSet(&t);
        in.loadFromFile(path);
        ASSERT_EQ(t.fieldCount(), 5);
        EXPECT_EQ(t.field(0).customConstraint, "x<>'a'");
        EXPECT_EQ(t.field(0).constraintErrorMessage, "no \"a\"");
        EXPECT_EQ(t.field(2).alignment, FieldAlignment::Center);
        EXPECT_TRUE(t.field(1).readOnly);
        ASSERT_EQ(t.recordCount(), 2);
        t.first();
        EXPECT_EQ(t.field(0).asText(), markup);
        EXPECT_EQ(t.field(1).asInteger(), -2147483647);
        EXPECT_FALSE(t.field(2).isNull());
        EXPECT_FALSE(t.field(2).asBoolean());
        EXPECT_EQ(t.field(3).asBytes(), blob);
        EXPECT_EQ(t.field(4).asInteger(), 9007199254740993LL);
        t.next();
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(t.field(i).isNull()) << i;
    }
}

struct ReadCase {
    const char* what;
    QByteArray bytes;
    const char* error; // "" when the load succeeds
    QList<QByteArray> rows;
};

class ReaderCases : public ::testing::TestWithParam<ReadCase> {};

// Each case's bytes go through load(). Both the message and the rows posted before any error must
// match.
TEST_P(ReaderCases, GiveTheDocumentedResult)
{
    const ReadCase& c = GetParam();
    const Loaded got = load(c.bytes);
    EXPECT_EQ(got.error, c.error) << c.what;
    EXPECT_EQ(got.rows, c.rows) << c.what;
}

// text is taken by value, so replace() changes a copy and shared values such as kOneRow stay
// intact.
QByteArray replaced(QByteArray text, const char* from, const char* to)
{
    return text.replace(from, to);
}

// Sets Name to abc and On to 't', which reads back as 'abc|True'.
const QByteArray kOneRow = row("<field name=\"Name\" value=\"abc\"/>\r\n<field name=\"On\" value=\"t\"/>\r\n");

// Only CR, LF and tab may come before the declaration. Tag names ignore case but attribute names
// don't, so 'Name=' leaves the cell unset. A cell takes exactly name with value, or name with size
// for CDATA, one space apart. Entities need no ';', so '&amp;' keeps its ';' as text. A nonzero
// count must equal the rows read and is checked after they are posted. A column with an unknown
// datatype is not created. Size 0 gives empty text and -1 gives null.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderCases,
    ::testing::Values(
        ReadCase{"plain", packet(kOneRow, "1"), "", {"abc|True"}},
        ReadCase{"blank lines and tabs before the declaration", "\r\n\t\n" + packet(kOneRow), "", {"abc|True"}},
        ReadCase{"space before the declaration", " " + packet(kOneRow), "Invalid Stream", {}},
        ReadCase{"byte-order mark", "\xef\xbb\xbf" + packet(kOneRow), "Invalid Stream", {}},
        ReadCase{"empty", "", "MapFile Could not be opened.", {}},
        ReadCase{"no declaration end", "<?xml version=\"1.0\"", "XML Headers not found", {}},
        ReadCase{"no packet", "<?xml version=\"1.0\"?>\r\n<metadata>", "Datapacket not found", {}},
        ReadCase{"cells on one line without breaks",
                 packet(row("<field name=\"Name\" value=\"abc\"/><field name=\"On\" value=\"t\"/>")), "",
                 {"abc|True"}},
        ReadCase{"upper-case tags", replaced(replaced(packet(kOneRow), "<row>", "<ROW>"), "</row>", "</Row>"), "",
                 {"abc|True"}},
        ReadCase{"capitalised name attribute skips the cell",
                 packet(row("<field Name=\"Name\" value=\"abc\"/>\r\n<field name=\"On\" value=\"f\"/>\r\n")), "",
                 {"~|False"}},
        ReadCase{"two spaces before the second attribute",
                 packet(row("<field name=\"Name\"  value=\"abc\"/>\r\n")), "Unexpected parameter(s)", {}},
        ReadCase{"third attribute", packet(row("<field name=\"Name\" value=\"abc\" x=\"1\"/>\r\n")),
                 "Invalid parameter count", {}},
        ReadCase{"unquoted attribute", packet(row("<field name=\"Name\" value=abc/>\r\n")),
                 "Invalid parameter count", {}},
        ReadCase{"unknown cell attribute", packet(row("<field name=\"Name\" text=\"abc\"/>\r\n")),
                 "Unexpected parameter(s)", {}},
        ReadCase{"datapos cell", packet(row("<field name=\"Name\" datapos=\"1\"/>\r\n")), "Invalid Datapos", {}},
        ReadCase{"unknown column", packet(row("<field name=\"Nope\" value=\"1\"/>\r\n")),
                 "Field name: Nope does not exist in the dataset", {}},
        ReadCase{"&amp; with a semicolon", packet(row("<field name=\"Name\" value=\"a&amp;b\"/>\r\n")), "",
                 {"a&;b|~"}},
        ReadCase{"numeric character reference", packet(row("<field name=\"Name\" value=\"&#65;\"/>\r\n")),
                 "Invalid Escaped AnsiString", {}},
        ReadCase{"other named entity", packet(row("<field name=\"Name\" value=\"&nbsp\"/>\r\n")),
                 "Invalid Escaped AnsiString", {}},
        ReadCase{"ampersand at the end", packet(row("<field name=\"Name\" value=\"a&\"/>\r\n")),
                 "Invalid Escaped AnsiString", {}},
        ReadCase{"boolean yes", packet(row("<field name=\"On\" value=\"yes\"/>\r\n")),
                 "'yes' is not a valid boolean value for field 'On'", {}},
        ReadCase{"text longer than the column", packet(row("<field name=\"Name\" value=\"0123456789ABC\"/>\r\n")),
                 "", {"0123456789|~"}},
        ReadCase{"count larger than the rows", packet(kOneRow + kOneRow, "3"), "Incorrect Record Count Received",
                 {"abc|True", "abc|True"}},
        ReadCase{"count 0 takes any number", packet(kOneRow + kOneRow + kOneRow, "0"), "",
                 {"abc|True", "abc|True", "abc|True"}},
        ReadCase{"huge count", packet(kOneRow, "99999999999999"), "Incorrect Record Count Received", {"abc|True"}},
        ReadCase{"count not a number", packet(kOneRow, "x"), "'x' is not a valid integer value", {}},
        ReadCase{"empty row", packet(row("")), "", {"~|~"}},
        ReadCase{"CDATA size mismatch",
                 packet(row("<field name=\"Name\" size=\"4\">\r\n<![CDATA[\r\nYWJj\r\n]]>\r\n</field>\r\n")),
                 "Unexpected CDATA Size", {}},
        ReadCase{"CDATA missing", packet(row("<field name=\"Name\" size=\"3\">\r\n</field>\r\n")),
                 "Unexpected CDATA Size", {}},
        ReadCase{"CDATA size 0 and -1",
                 packet(row("<field name=\"Name\" size=\"0\">\r\n</field>\r\n<field name=\"On\" size=\"-1\"/>\r\n")),
                 "", {"|~"}},
        ReadCase{"no metadata", kHead + "</datapacket>\r\n", "", {}},
        ReadCase{"version 2.3", replaced(packet(kOneRow), "2.100", "2.300"), "Incompatible datapacket version", {}},
        ReadCase{"version not a number", replaced(packet(kOneRow), "2.100", "2,1"),
                 "'2,1' is not a valid floating point value", {}},
        ReadCase{"no day", replaced(packet(kOneRow), " day=\"3\"", ""), "Invalid argument to date encode", {}},
        ReadCase{"hour 24", replaced(packet(kOneRow), "hour=\"14\"", "hour=\"24\""),
                 "Invalid argument to time encode", {}},
        ReadCase{"version 2.2 with a blank setting",
                 replaced(packet(kOneRow), "2.100\"", "2.200\"").replace(
                     "<metadata", "<settings currencydecimals=\"\"/>\r\n<metadata"),
                 "Blank global value not accepted", {}},
        ReadCase{"version 2.2 without settings", replaced(packet(kOneRow), "2.100", "2.200"), "", {"abc|True"}},
        ReadCase{"unknown datatype", replaced(packet(kOneRow), "datatype=\"boolean\"", "datatype=\"money\""),
                 "Field name: On does not exist in the dataset", {}},
        ReadCase{"huge fieldsize", replaced(packet(kOneRow), "fieldsize=\"10\"", "fieldsize=\"2147483647\""), "",
                 {"abc|True"}},
        ReadCase{"fieldsize beyond int", replaced(packet(kOneRow), "fieldsize=\"10\"", "fieldsize=\"99999999999\""),
                 "'99999999999' is not a valid integer value", {}},
        ReadCase{"ends inside a tag", packet(kOneRow).left(packet(kOneRow).indexOf("value=\"t\"")),
                 "Datapacket not found", {}},
        ReadCase{"bad packet name", replaced(packet(kOneRow), "datapacket=\"datapacket\"", "datapacket=\"9x\""),
                 "Invalid DataPacket name --First char must be alphabetical", {}}));

// The declaration and the datapacket tag fill xmlVersion, encoding, the standalone option and
// packetName. The encoding and the packet name are trimmed, and the name is lowercased, so '
// Themes ' becomes 'themes'.
TEST(XMLDatasetReader, DeclarationAndPacketStartSetTheProperties)
{
    MemTable t;
    XMLDataset ds;
    ds.setDataSet(&t);
    ds.setOptions(doHasRecordData);
    QByteArray bytes = packet(kOneRow);
    // No version and a padded encoding; standalone is 'no' yet still sets the option.
    bytes.replace("<?xml version=\"1.0\" standalone=\"yes\"?>", "<?xml encoding=\" utf-8 \" standalone=\"no\"?>");
    bytes.replace("datapacket=\"datapacket\"", "datapacket=\" Themes \"");
    EXPECT_EQ(load(bytes, t, ds).error, "");
    EXPECT_EQ(ds.xmlVersion(), "0.0") << "no version in the declaration";
    EXPECT_EQ(ds.encoding(), XMLEncodingKind::UTF_8);
    EXPECT_TRUE(ds.options() & doStandAlone) << "standalone counts whatever its value";
    EXPECT_EQ(ds.packetName(), "themes");

    // The next load replaces what the last one found.
    bytes = packet(kOneRow);
    // A name of only spaces falls back to 'datapacket'.
    bytes.replace("datapacket=\"datapacket\"", "datapacket=\"  \"");
    EXPECT_EQ(load(bytes, t, ds).error, "");
    EXPECT_EQ(ds.xmlVersion(), "1.0");
    EXPECT_EQ(ds.encoding(), XMLEncodingKind::None);
    EXPECT_EQ(ds.packetName(), "datapacket");
}

// 300 integer definitions, over the reader's limit of 256.
TEST(XMLDatasetReader, ThreeHundredColumnDefinitionsAreRefused)
{
    QByteArray defs;
    for (int i = 0; i < 300; ++i)
        defs += "<fielddef name=\"C" + QByteArray::number(i)
            + "\" fieldkind=\"data\" datatype=\"integer\" fieldsize=\"0\"/>\r\n";
    const QByteArray bytes = kHead + "<metadata fielddefs=\"yes\">\r\n<fielddefs count=\"300\">\r\n" + defs
        + "</fielddefs>\r\n</metadata>\r\n</datapacket>\r\n";
    EXPECT_EQ(load(bytes).error, "Too many field definitions: at most 256 columns can be read");
}

// A second packet without fielddefs keeps the existing columns and rows and appends to them. Its
// cell names still match case-insensitively ('name'). options reflects only the second packet's
// header.
TEST(XMLDatasetReader, PacketWithoutDefinitionsAddsToTheRowsThere)
{
    MemTable t;
    XMLDataset ds;
    ds.setDataSet(&t);
    load(packet(kOneRow), t, ds);
    const QByteArray rowsOnly = kHead + "<metadata recorddata=\"yes\">\r\n</metadata>\r\n<recorddata count=\"1\">\r\n"
        + row("<field name=\"name\" value=\"second\"/>\r\n") + "</recorddata>\r\n</datapacket>\r\n";
    const Loaded got = load(rowsOnly, t, ds);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.rows, (QList<QByteArray>{"abc|True", "second|~"}));
    EXPECT_EQ(ds.options(), unsigned(doStandAlone | doHasRecordData));
}

TEST(XMLDatasetReader, KeyColumnsUpdateExistingRows)
{
    MemTable t;
    XMLDataset ds;
    ds.setDataSet(&t);
    // Starts with two rows: abc with True, and xyz with On null.
    load(packet(kOneRow + row("<field name=\"Name\" value=\"xyz\"/>\r\n")), t, ds);
    // With 'name;' as the update list, an incoming row whose Name matches an existing row updates
    // that row instead of appending. The key cell may come after the other cells: the xyz row gets
    // On False, and 'new' is appended.
    ds.setUpdateByFieldNames("name;");
    const QByteArray update = kHead + "<metadata recorddata=\"yes\">\r\n</metadata>\r\n<recorddata count=\"2\">\r\n"
        + row("<field name=\"On\" value=\"f\"/>\r\n<field name=\"Name\" value=\"xyz\"/>\r\n")
        + row("<field name=\"Name\" value=\"new\"/>\r\n") + "</recorddata>\r\n</datapacket>\r\n";
    const Loaded got = load(update, t, ds);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.rows, (QList<QByteArray>{"abc|True", "xyz|False", "new|~"}));
}

// With fieldsByNumber, cells are named by column index, so the writer and the reader must both use
// the setting. The first theme column, Expand, is null in both rows.
TEST(XMLDatasetReader, FieldsByNumberNamesCellsByPosition)
{
    MemTable src;
    test::fillExampleThemes(src);
    XMLDataset out;
    out.setDataSet(&src);
    out.setFieldsByNumber(true);
    // Saves to an in-memory buffer so the same bytes can be loaded twice.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    out.saveToStream(&buffer);
    MemTable t;
    XMLDataset in;
    in.setDataSet(&t);
    in.setFieldsByNumber(true);
    const Loaded got = load(buffer.data(), t, in);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.rows, (QList<QByteArray>{"~|Modem|AT command replies & result codes|1", "~|Printer|~|2"}));
    // Read by name, the numbers name no column.
    EXPECT_EQ(load(buffer.data()).error, "Field name: 0 does not exist in the dataset");
}

// The second row's On value 'maybe' fails after the first row has been posted. The load still
// resumes notifications, leaves the table in Browse and keeps the posted row. The pump callback
// runs during the load.
TEST(XMLDatasetReader, FailureResumesNotificationsAndKeepsPostedRows)
{
    MemTable t;
    XMLDataset ds;
    ds.setDataSet(&t);
    int pumped = 0;
    ds.setPumpMessages([&pumped] { ++pumped; });
    const QByteArray bytes = packet(kOneRow + row("<field name=\"On\" value=\"maybe\"/>\r\n"));
    const Loaded got = load(bytes, t, ds);
    EXPECT_EQ(got.error, "'maybe' is not a valid boolean value for field 'On'");
    EXPECT_EQ(got.rows, QList<QByteArray>{"abc|True"});
    EXPECT_FALSE(t.controlsDisabled());
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_GT(pumped, 0);

    // Disabled by the caller before the load.
    t.disableControls();
    load(bytes, t, ds);
    EXPECT_TRUE(t.controlsDisabled()); // left as it was before the load
}

// loadFromFile refuses a missing dataset first, then a missing file or an empty name, and an empty
// file cannot be mapped. XMLFile::open's messages join the path, a CR and a fixed suffix.
TEST(XMLDatasetReader, FileMessages)
{
    MemTable t;
    XMLDataset ds;
    auto message = [&](const QString& name) -> std::string {
        try {
            ds.loadFromFile(name);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    };
    EXPECT_EQ(message("x"), "Dataset not assigned");
    ds.setDataSet(&t);
    QTemporaryDir dir;
    EXPECT_EQ(message(dir.filePath("none.xml")), "File does not exist");
    EXPECT_EQ(message(""), "No FileName Given...");
    test::WriteBytes(dir.filePath("empty.xml"), "");
    EXPECT_EQ(message(dir.filePath("empty.xml")), "MapFile Could not be opened.");

    XMLFile file;
    const QString missing = dir.filePath("none.xml");
    try {
        file.open(missing);
        FAIL();
    } catch (const EXMLDatasetError& e) {
        EXPECT_EQ(e.what(), missing.toStdString() + "\rDoes NOT Exist...");
    }
    const QString locked = dir.filePath("locked.xml");
    test::WriteBytes(locked, "<?xml ?>");
    // Clearing every permission makes the file unreadable for an ordinary user. The check is
    // skipped when it can still be opened.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (!QFile(locked).open(QIODevice::ReadOnly)) { // root can read it anyway
        try {
            file.open(locked);
            FAIL();
        } catch (const EXMLDatasetError& e) {
            EXPECT_EQ(e.what(), locked.toStdString() + "\rCould NOT be Opened For Reading...");
        }
    }
}

// find searches the range from begin up to but not including end, ignoring case, and returns the
// match offset or -1. '?>' sits at offsets 6 and 7, so it is missed with end 7 and found with end
// 8. copy uses the same half-open range and clamps end to the data size, so copy(5, 100) gives the
// last three bytes. An empty tag, begin past end and released data each throw.
TEST(XMLFile, FindsTagsIgnoringCaseWithinTheRange)
{
    XMLFile f;
    f.openMemory("<?xml ?>", 8);
    EXPECT_EQ(f.find("?XML", 0, f.size()), 1);
    EXPECT_EQ(f.find("?>", 0, 7), -1); // must lie wholly inside the range
    EXPECT_EQ(f.find("?>", 0, 8), 6);
    EXPECT_EQ(f.copy(2, 5), "xml");
    EXPECT_EQ(f.copy(5, 100), " ?>");
    try {
        f.find("", 0, 1);
        FAIL();
    } catch (const EXMLDatasetError& e) {
        EXPECT_STREQ(e.what(), "Nothing to search For...");
    }
    try {
        f.find("x", 5, 1);
        FAIL();
    } catch (const EXMLDatasetError& e) {
        EXPECT_STREQ(e.what(), "Begin position can not exceed End position");
    }
    f.release();
    try {
        f.find("x", 0, 1);
        FAIL();
    } catch (const EXMLDatasetError& e) {
        EXPECT_STREQ(e.what(), "Nothing to search in...");
    }
}

// Builds 2006 bytes: the header, then a 31-character pattern of near-miss tags cycled. The skip
// search is compared with a lower-cased indexOf from several starts, including overlapping matches
// such as 'aab' and a single-byte tag.
TEST(XMLFile, SkipSearchMatchesANaiveSearch)
{
    QByteArray text = "<?xml ";
    for (int i = 0; i < 2000; ++i)
        text += "ab<fIeLd aab</field><fielddef "[i % 31];
    XMLFile f;
    f.openMemory(text.constData(), text.size());
    for (const QByteArray& tag : {QByteArray("<field"), QByteArray("</FIELD>"), QByteArray("aab"), QByteArray("b")}) {
        for (qint64 begin : {0, 7, 100, 1999}) {
            const qint64 expected = text.toLower().indexOf(tag.toLower(), begin);
            EXPECT_EQ(f.find(tag, begin, text.size()), expected) << tag.constData() << " from " << begin;
        }
    }
}

// The stream is constructed with 1 and grows as writes pass its end. After 1105 bytes, seeking 3
// back from End gives 1102, and writing 6 overwrites 3 and appends 3, giving 1108. seek returns
// the new position: 5 plus 2 gives 7, and 5000 is clamped to the size. A read at the end returns
// 0.
TEST(XMLStringStream, WritesPastItsEndSeeksAndReads)
{
    XMLStringStream s(1);
    s.write("hello", 5);
    s.write(QByteArray(1100, 'x').constData(), 1100);
    EXPECT_EQ(s.size(), 1105);
    EXPECT_EQ(s.seek(-3, XMLStringStream::Origin::End), 1102);
    s.write("abcdef", 6);
    EXPECT_EQ(s.size(), 1108);
    s.seek(0, XMLStringStream::Origin::Begin);
    char buf[8] = {};
    EXPECT_EQ(s.read(buf, 5), 5);
    EXPECT_EQ(QByteArray(buf, 5), "hello");
    EXPECT_EQ(s.seek(2, XMLStringStream::Origin::Current), 7);
    EXPECT_EQ(s.seek(5000, XMLStringStream::Origin::Begin), 1108);
    EXPECT_EQ(s.read(buf, 8), 0);
}

// With the flag true, entity names match in any case and need no ';'. With false, each entity
// needs its ';', so a bare '&amp' throws. A truncated name throws either way. escapeText turns all
// five characters into entities that end in ';'.
TEST(XMLEscape, UnescapeRules)
{
    EXPECT_EQ(unescapeText("&AMP&lt&Gt&quot&apos", true), "&<>\"'");
    EXPECT_EQ(unescapeText("&amp;&lt;", false), "&<");
    EXPECT_THROW(unescapeText("&amp", false), EXMLDatasetError);
    EXPECT_THROW(unescapeText("&am", true), EXMLDatasetError);
    EXPECT_EQ(escapeText("\"&'<>", false), "&quot;&amp;&apos;&lt;&gt;");
}

} // namespace
