/*
 * Tests for the writer of XMLDataset: each test fills a MemTable, attaches it with setDataSet,
 * saves into an in-memory QBuffer or a file and checks the bytes line by line. The save helper
 * produces the packet and the lines helper cuts it at CR LF, so most checks compare whole lines.
 * Other tests cover the error paths that must write nothing and leave the table and any old file
 * untouched. The last group covers the property setters (packet name, key field names, encoding
 * names), what happens when the table is destroyed, and the pump callback.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include "highlight/XMLDataset.h"
#include "HighlightTestSupport.h"

using namespace qv;

namespace {

// Any exception from saveToStream reaches the calling test, which the error tests rely on.
QByteArray save(XMLDataset& ds)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ds.saveToStream(&buffer);
    return buffer.data();
}

// Every line must end in CR LF. The LF split leaves an empty last element, and each line loses its
// CR. For example, "a\r\nb\r\n" splits to ["a\r","b\r",""] and comes back as ["a","b"]. An empty
// packet gives [""], which ends as an empty list.
QList<QByteArray> lines(const QByteArray& packet)
{
    QList<QByteArray> out = packet.split('\n');
    EXPECT_TRUE(out.last().isEmpty()) << "the last line must end with CR LF";
    out.removeLast();
    for (QByteArray& l : out) {
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        l.chop(1);
    }
    return out;
}

// The date and time are masked on both sides, because the packet holds the time it was written and
// the fixture holds a fixed one.
TEST(XMLDatasetWriter, WritesTheDocumentedThemePacketByteForByte)
{
    MemTable t;
    test::fillExampleThemes(t);
    XMLDataset ds;
    ds.setDataSet(&t);
    const QList<QByteArray> written = lines(save(ds));
    const QList<QByteArray> expected = lines(test::ReadBytes(test::fixturePath("theme_example.xml")));
    // The sizes are asserted first so that the loop below never indexes past the end of the
    // written lines.
    ASSERT_EQ(written.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(test::maskDateTime(written[i]), test::maskDateTime(expected[i])) << "line " << i + 1;

    // The date attributes hold the time of writing, without leading zeros.
    const QDateTime when = ds.packetDateTime();
    // written[1] is the datapacket line that follows the XML declaration, and it carries the date
    // attributes.
    EXPECT_TRUE(written[1].contains(" year=\"" + QByteArray::number(when.date().year()) + "\""));
    EXPECT_TRUE(written[1].contains(" msec=\"" + QByteArray::number(when.time().msec()) + "\">"));
}

// A save must put the cursor back (first then next lands on the row whose Theme is Printer), keep
// the table open and re-enable controls. Saving a closed table writes an empty record section and
// leaves the table closed.
TEST(XMLDatasetWriter, SaveLeavesTheTableAsItWas)
{
    MemTable t;
    test::fillExampleThemes(t);
    t.first();
    t.next();
    XMLDataset ds;
    ds.setDataSet(&t);
    save(ds);
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(t.fieldByName("Theme").asText(), "Printer");
    EXPECT_FALSE(t.controlsDisabled());

    t.close();
    const QList<QByteArray> closed = lines(save(ds));
    EXPECT_FALSE(t.isOpen());
    EXPECT_TRUE(closed.contains("<recorddata count=\"0\">"));
}

// ignoreSemicolons picks between entity forms without and with their closing ';'.
struct EscapeCase {
    bool ignoreSemicolons;
    const char* expected;
};

class WriterEscaping : public ::testing::TestWithParam<EscapeCase> {};

// Both the field name and the cell value are escaped. The literal ';', \x01 and \xff pass through
// unchanged in both forms.
TEST_P(WriterEscaping, EscapesTheFiveMarkupCharacters)
{
    MemTable t;
    t.addFieldDef("A&B", FieldType::String, 40);
    t.createFields();
    t.open();
    t.append();
    t.field(0).setAsText("a&b\"c'd<e>f;\x01\xff");
    t.post();
    XMLDataset ds;
    ds.setDataSet(&t);
    ds.setIgnoreSemicolons(GetParam().ignoreSemicolons);
    EXPECT_TRUE(lines(save(ds)).contains(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriterEscaping,
    ::testing::Values(
        EscapeCase{true, "<field name=\"A&ampB\" value=\"a&ampb&quotc&aposd&lte&gtf;\x01\xff\"/>"},
        EscapeCase{false, "<field name=\"A&amp;B\" value=\"a&amp;b&quot;c&apos;d&lt;e&gt;f;\x01\xff\"/>"}));

// With AsCDATA, string and memo cells become base64 in a CDATA block, and size is the raw byte
// count. The 100 'x' bytes give 136 base64 characters, split 76 + 60. "a\0b" gives "YQBi". A
// Boolean stays a value attribute. The empty string gets size 0 and no CDATA, and null cells get
// size -1.
TEST(XMLDatasetWriter, CDataCellsAreBase64In76CharacterLines)
{
    MemTable t;
    t.addFieldDef("KeyWord", FieldType::String, 200);
    t.addFieldDef("Notes", FieldType::Memo);
    t.addFieldDef("Flag", FieldType::Boolean);
    t.createFields();
    t.open();
    t.append();
    const QByteArray text(100, 'x');
    t.field(0).setAsText(text);
    t.field(1).setAsBytes(QByteArray("a\0b", 3));
    t.field(2).setAsBoolean(true);
    t.post();
    t.append();
    t.field(0).setAsText("");
    t.post();

    XMLDataset ds;
    ds.setDataSet(&t);
    ds.setStringFieldOption(StringFieldOption::AsCDATA);
    // Choosing the CDATA option is expected to set the packet version to 2.0, and the datapacket
    // line shows it as "2.000".
    EXPECT_FLOAT_EQ(ds.packetVersion(), 2.0f);
    const QList<QByteArray> l = lines(save(ds));
    EXPECT_TRUE(l[1].startsWith("<datapacket version=\"2.000\""));
    const QByteArray b64 = text.toBase64();
    const QList<QByteArray> expectedRow1 = {
        "<row>",
        "<field name=\"KeyWord\" size=\"100\">",
        "<![CDATA[",
        b64.left(76),
        b64.mid(76),
        "]]>",
        "</field>",
        "<field name=\"Notes\" size=\"3\">",
        "<![CDATA[",
        "YQBi",
        "]]>",
        "</field>",
        "<field name=\"Flag\" value=\"True\"/>",
        "</row>",
        "<row>",
        "<field name=\"KeyWord\" size=\"0\">",
        "</field>",
        "<field name=\"Notes\" size=\"-1\"/>",
        "<field name=\"Flag\" size=\"-1\"/>",
        "</row>",
    };
    // Searching for the first row keeps the comparison independent of how many metadata lines come
    // before it.
    const qsizetype at = l.indexOf("<row>");
    ASSERT_GE(at, 0);
    EXPECT_EQ(l.mid(at, expectedRow1.size()), expectedRow1);
}

// The filter admits rows with HighlighterNo >= 2, so the count attribute and the rows both reflect
// only the two rows it lets through. The table stays filtered after the save.
TEST(XMLDatasetWriter, WritesOnlyTheRowsTheFilterLetsThrough)
{
    MemTable t;
    test::fillExampleThemes(t);
    test::addTheme(t, "Fax", "", 3);
    t.setRowFilter([](const MemTable& tb) { return tb.fieldByName("HighlighterNo").asInteger() >= 2; });
    t.setFiltered(true);
    XMLDataset ds;
    ds.setDataSet(&t);
    const QList<QByteArray> l = lines(save(ds));
    EXPECT_TRUE(l.contains("<recorddata count=\"2\">"));
    EXPECT_EQ(l.count("<row>"), 2);
    EXPECT_FALSE(l.contains("<field name=\"Theme\" value=\"Modem\"/>"));
    EXPECT_TRUE(t.filtered());
}

// The encoding appears by name in the declaration. The packet name is trimmed and lowercased.
// Trailing space, tab and the control byte are stripped, and fields are named by number. The
// metadata line reports fielddefs and indexdefs as "no", and options() afterwards drops
// doHasIndexDefs and gains doStandAlone.
TEST(XMLDatasetWriter, OptionsShapeThePacket)
{
    MemTable t;
    test::fillExampleThemes(t);
    XMLDataset ds;
    ds.setDataSet(&t);
    ds.setEncoding(XMLEncodingKind::ISO_8859_15);
    ds.setPacketName(" Themes_2 ");
    ds.setTrimStrings(true);
    ds.setFieldsByNumber(true);
    ds.setOptions(doHasRecordData | doHasChanges | doHasIndexDefs);
    t.first();
    t.edit();
    t.fieldByName("ShortDesc").setAsText("tail \t\x01 ");
    t.post();
    const QList<QByteArray> l = lines(save(ds));
    EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-15\" standalone=\"yes\"?>");
    EXPECT_TRUE(l[1].startsWith("<datapacket version=\"2.100\" datapacket=\"themes_2\" destination=\"\""));
    EXPECT_EQ(l[2], "<metadata fielddefs=\"no\" indexdefs=\"no\" recorddata=\"yes\" changes=\"yes\">");
    EXPECT_EQ(l[3], "</metadata>");
    EXPECT_TRUE(l.contains("<field name=\"2\" value=\"tail\"/>"));
    EXPECT_EQ(ds.options(), unsigned(doStandAlone | doHasRecordData | doHasChanges));
}

// Float, Integer and BCD columns are right-justified and the Date column is left-justified. Float
// adds minvalue/maxvalue, a default precision of 15 and currency. BCD takes its set precision of
// 4. Integer only adds its editformat. The first fielddef is expected at index 4.
TEST(XMLDatasetWriter, NumberAndDateColumnsAddTheirFormats)
{
    MemTable t;
    t.addFieldDef("Price", FieldType::Float);
    t.addFieldDef("Count", FieldType::Integer);
    t.addFieldDef("When", FieldType::Date);
    t.addFieldDef("Amount", FieldType::BCD);
    t.createFields();
    t.field(0).displayFormat = "0.00";
    t.field(0).maxValue = 99.5;
    t.field(0).currency = true;
    t.field(1).editFormat = "#";
    t.field(2).displayFormat = "yyyy";
    t.field(3).precision = 4;
    XMLDataset ds;
    ds.setDataSet(&t);
    const QList<QByteArray> l = lines(save(ds));
    const QByteArray common = "editmask=\"\" displaywidth=\"10\" fieldindex=\"%1\" visible=\"true\" required=\"false\" "
                              "readonly=\"false\" alignment=\"%2\" importedconstraint=\"\" defaultexpression=\"\"";
    // def builds an expected fielddef line by putting the column index and alignment into the
    // shared attribute run.
    auto def = [&](const char* head, int index, const char* align, const char* tail) {
        return QByteArray(head) + " " + QString::fromLatin1(common).arg(index).arg(align).toLatin1() + tail;
    };
    EXPECT_EQ(l[4], def("<fielddef name=\"Price\" fieldkind=\"data\" datatype=\"float\" fieldsize=\"0\" displaylabel=\"\"",
                        0, "rightjustify",
                        " displayformat=\"0.00\" minvalue=\"0\" maxvalue=\"99.5\" precision=\"15\" currency=\"true\"/>"));
    EXPECT_EQ(l[5], def("<fielddef name=\"Count\" fieldkind=\"data\" datatype=\"integer\" fieldsize=\"0\" displaylabel=\"\"",
                        1, "rightjustify", " editformat=\"#\"/>"));
    EXPECT_EQ(l[6], def("<fielddef name=\"When\" fieldkind=\"data\" datatype=\"date\" fieldsize=\"0\" displaylabel=\"\"",
                        2, "leftjustify", " displayformat=\"yyyy\"/>"));
    EXPECT_EQ(l[7], def("<fielddef name=\"Amount\" fieldkind=\"data\" datatype=\"bcd\" fieldsize=\"0\" displaylabel=\"\"",
                        3, "rightjustify", " precision=\"4\" currency=\"false\"/>"));
}

// Three refusals: no dataset, a null stream, and a Variant column. The Variant failure must still
// close the table again, re-enable its controls and leave the buffer empty.
TEST(XMLDatasetWriter, RefusesWhatItCannotWrite)
{
    XMLDataset ds;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        ds.saveToStream(&buffer);
        FAIL();
    } catch (const EXMLDatasetError& e) {
        EXPECT_STREQ(e.what(), "Dataset not assigned");
    }
    MemTable t;
    test::fillExampleThemes(t);
    ds.setDataSet(&t);
    try {
        ds.saveToStream(nullptr);
        FAIL();
    } catch (const EXMLDatasetError& e) {
        EXPECT_STREQ(e.what(), "Stream not assigned");
    }

    MemTable odd;
    odd.addFieldDef("V", FieldType::Variant);
    odd.createFields();
    XMLDataset oddDs;
    oddDs.setDataSet(&odd);
    try {
        oddDs.saveToStream(&buffer);
        FAIL();
    } catch (const EXMLDatasetError& e) {
        EXPECT_STREQ(e.what(), "Unhandled Field type!");
    }
    EXPECT_FALSE(odd.isOpen());
    EXPECT_FALSE(odd.controlsDisabled());
    EXPECT_EQ(buffer.size(), 0);
}

// AsZip reports packet version 2.2 but saving refuses. The directory listing includes hidden
// files, so a leftover temporary file would also be caught.
TEST(XMLDatasetWriter, CompressedFormatFailsAndWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("HTheme.XML");
    MemTable t;
    test::fillExampleThemes(t);
    XMLDataset ds;
    ds.setDataSet(&t);
    ds.setStorageFormat(StorageFormat::AsZip);
    EXPECT_FLOAT_EQ(ds.packetVersion(), 2.2f);
    const std::string refused = "The compressed storage format is not available; nothing was written";
    try {
        ds.saveToFile(path);
        ADD_FAILURE() << "the compressed format was accepted";
    } catch (const EXMLDatasetError& e) {
        EXPECT_EQ(e.what(), refused);
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // An existing file stays as it was, and a stream gets no byte.
    test::WriteBytes(path, "old packet");
    EXPECT_THROW(ds.saveToFile(path), EXMLDatasetError);
    EXPECT_EQ(test::ReadBytes(path), "old packet");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"HTheme.XML"});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_THROW(ds.saveToStream(&buffer), EXMLDatasetError);
    EXPECT_EQ(buffer.size(), 0);
}

// A row in edit state makes the MemTable throw during the save, after writing has started. The old
// file must keep its exact bytes and no other file may remain in the directory.
TEST(XMLDatasetWriter, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("HTheme.XML");
    MemTable t;
    test::fillExampleThemes(t);
    XMLDataset ds;
    ds.setDataSet(&t);
    ds.saveToFile(path);
    const QByteArray before = test::ReadBytes(path);
    ASSERT_FALSE(before.isEmpty());

    // A row still being edited makes the save fail half-way.
    t.first();
    t.edit();
    EXPECT_THROW(ds.saveToFile(path), EMemTableError);
    EXPECT_EQ(test::ReadBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"HTheme.XML"});
    t.cancel();

    // A save into a folder that does not exist fails cleanly too.
    EXPECT_THROW(ds.saveToFile(dir.filePath("missing/HTheme.XML")), EXMLDatasetError);

    // RAMSaveDeltaKB 0 writes straight through and gives the same bytes.
    ds.setRamSaveDeltaKB(0);
    ds.saveToFile(path);
    EXPECT_EQ(test::maskDateTime(test::ReadBytes(path)), test::maskDateTime(before));
}

// Names are trimmed and lowercased, and an empty name falls back to "datapacket". Each rejected
// name throws its own message and leaves the previous name in place.
TEST(XMLDatasetProperties, PacketNameRules)
{
    XMLDataset ds;
    ds.setPacketName("  MyPacket-1 ");
    EXPECT_EQ(ds.packetName(), "mypacket-1");
    ds.setPacketName("");
    EXPECT_EQ(ds.packetName(), "datapacket");
    const std::pair<const char*, const char*> bad[] = {
        {"1abc", "Invalid DataPacket name --First char must be alphabetical"},
        {"abc-", "Invalid DataPacket name --Last char must be alphanumeric"},
        {"ab c", "Invalid DataPacket name"},
        {"a.b", "Invalid DataPacket name"},
    };
    for (const auto& [name, message] : bad) {
        try {
            ds.setPacketName(name);
            ADD_FAILURE() << name;
        } catch (const EXMLDatasetError& e) {
            EXPECT_STREQ(e.what(), message) << name;
        }
    }
    EXPECT_EQ(ds.packetName(), "datapacket");
}

// The text is split on ';', each part is trimmed, empty parts are dropped and the rest is sorted.
// A blank string therefore clears the list.
TEST(XMLDatasetProperties, UpdateByFieldNamesIsSplitAndSorted)
{
    XMLDataset ds;
    ds.setUpdateByFieldNames("  Theme ; HighlighterNo; ");
    EXPECT_EQ(ds.keyFieldNames(), (QStringList{"HighlighterNo", "Theme"}));
    ds.setUpdateByFieldNames("KeyWord;");
    EXPECT_EQ(ds.keyFieldNames(), QStringList{"KeyWord"});
    ds.setUpdateByFieldNames(" ");
    EXPECT_TRUE(ds.keyFieldNames().isEmpty());
}

// Windows_1250 maps to no name, and the ISO-2022 name keeps its underscore. Lookup by name ignores
// surrounding spaces and case, and an unknown name maps to None.
TEST(XMLDatasetProperties, EncodingNames)
{
    EXPECT_EQ(encodingName(XMLEncodingKind::None), "");
    EXPECT_EQ(encodingName(XMLEncodingKind::Windows_1250), "");
    EXPECT_EQ(encodingName(XMLEncodingKind::ISO_2022_JP), "ISO-2022_JP");
    EXPECT_EQ(encodingFromName(" shift-jis "), XMLEncodingKind::Shift_JIS);
    EXPECT_EQ(encodingFromName("big5"), XMLEncodingKind::Big5);
    EXPECT_EQ(encodingFromName("windows-1252"), XMLEncodingKind::None);
}

} // namespace

namespace {

// The dataset link is cleared when the table goes out of scope, so dataSet() returns nullptr
// instead of a dangling pointer.
TEST(XMLDatasetProperties, ForgetsADestroyedTable)
{
    XMLDataset ds;
    {
        MemTable t;
        ds.setDataSet(&t);
        EXPECT_EQ(ds.dataSet(), &t);
    }
    EXPECT_EQ(ds.dataSet(), nullptr);
}

// The pump runs once per column definition and once per cell. Only its first call tries a nested
// save, which must throw while the outer save continues and completes.
TEST(XMLDatasetWriter, PumpRunsDuringSaveAndRefusesANestedSave)
{
    MemTable t;
    test::fillExampleThemes(t);
    XMLDataset ds;
    ds.setDataSet(&t);
    int pumped = 0;
    std::string nested;
    ds.setPumpMessages([&] {
        if (pumped++ == 0) {
            try {
                QBuffer other;
                other.open(QIODevice::WriteOnly);
                ds.saveToStream(&other);
            } catch (const EXMLDatasetError& e) {
                nested = e.what();
            }
        }
    });
    save(ds);
    EXPECT_GE(pumped, 8); // every column definition and every cell
    EXPECT_EQ(nested, "A load or save of this table is already running");
}

} // namespace
