/*
 * Checks a text file component that reads lines ended only by CR LF, writes text at its current
 * position, and enforces open and sharing modes, including between processes. Each test writes its
 * input into a fresh temporary folder and opens a TASCIIFileReader through OpenWith, which assigns
 * name, open mode and share mode before activating the component. It then compares the lines,
 * positions, file bytes, error texts or lock outcomes it yields. Assigning any of those properties
 * closes an open component, so OpenWith can reopen one component with new settings.
 */
#include "files/ASCIIFileReader.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {
namespace {

using namespace test;

class ASCIIFileReaderTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // Overwrites any earlier file of that name and returns the full path, so a loop can reuse one
    // name for every case.
    QString WriteFile(const QString& name, const QByteArray& content) const
    {
        WriteBytes(PathOf(name), content);
        return PathOf(name);
    }

    // Properties are assigned before SetActive(true) because assigning a property to an open
    // component closes it; share mode defaults to deny-none so tests that do not care about locks
    // never block each other.
    static void OpenWith(TASCIIFileReader& reader, const QString& path, TOpenMode mode,
                         TShareMode share = smDenyNone)
    {
        reader.SetFileName(path);
        reader.SetOpenMode(mode);
        reader.SetShareMode(share);
        reader.SetActive(true);
    }

    QTemporaryDir m_dir;
};

// Reads until Eof, so an empty file gives no lines, and a final CR LF gives no extra empty line
// (the "final CR LF" case yields just "ab").
std::vector<QString> ReadAllLines(TASCIIFileReader& reader)
{
    std::vector<QString> lines;
    while (!reader.Eof())
        lines.push_back(reader.ReadLn());
    return lines;
}

struct LineCase {
    const char* name;
    QByteArray content;
    std::vector<QString> lines;
};

// Only CR LF ends a line: a lone CR or LF stays in the text. For "x\r\r\ny", the first CR stays
// and the CR LF after it ends the line, giving "x\r" and "y". Each line is decoded on its own, as
// UTF-8 when it is valid UTF-8 and byte by byte as Latin-1 otherwise.
TEST_F(ASCIIFileReaderTest, OnlyCrLfEndsALine)
{
    const LineCase cases[] = {
        {"two lines", "ab\r\ncd", {"ab", "cd"}},
        {"final CR LF", "ab\r\n", {"ab"}},
        {"capture layout", "\r\nfirst\r\nsecond", {"", "first", "second"}},
        {"lone CR and LF stay", "a\rb\nc\r\nd", {"a\rb\nc", "d"}},
        {"CR before CR LF", "x\r\r\ny", {"x\r", "y"}},
        {"LF CR is no line end", "x\n\ry", {"x\n\ry"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"empty file", "", {}},
        {"UTF-8 text", "\xc3\xa9t\xc3\xa9 \xd0\x96\r\n", {QStringLiteral("\u00e9t\u00e9 \u0416")}},
        {"not UTF-8: every byte as Latin-1", "\xe9\xff\x80\r\n", {QStringLiteral("\u00e9\u00ff\u0080")}},
        {"each line on its own", "caf\xc3\xa9\r\ncaf\xe9", {QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00e9")}},
        {"a byte-order mark is kept", "\xef\xbb\xbfx", {QStringLiteral("\ufeffx")}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TASCIIFileReader reader;
        OpenWith(reader, WriteFile(QStringLiteral("lines.txt"), c.content), omRead);
        ASSERT_TRUE(reader.Active());
        EXPECT_EQ(ReadAllLines(reader), c.lines);
        // Once every line has been read, Position equals the file's byte count, final CR LF
        // included.
        EXPECT_EQ(reader.Position(), c.content.size());
    }
}

// first holds 65535 bytes with the CR at index 65534, and the appended LF lands at index 65535, so
// the CR is the last byte of the first 64 KiB block and the LF the first byte of the next.
TEST_F(ASCIIFileReaderTest, LinesLongerThanAReadBlockAndEndsAcrossBlocks)
{
    // The CR LF of the first line straddles the 64 KiB read-ahead boundary;
    // the second line is longer than a block.
    QByteArray first(65535, 'a');
    first[65534] = '\r';
    const QByteArray second(200000, 'b');
    const QByteArray content = first + "\n" + second + "\r\nend";
    TASCIIFileReader reader;
    OpenWith(reader, WriteFile(QStringLiteral("long.txt"), content), omRead);
    EXPECT_EQ(reader.ReadLn(), QString(65534, QLatin1Char('a')));
    // After the line ending that straddles the boundary, Position is 65534 + 2 = 65536.
    EXPECT_EQ(reader.Position(), 65536);
    // The 200000-byte second line spans several read blocks and must still come back whole.
    EXPECT_EQ(reader.ReadLn(), QString::fromLatin1(second));
    EXPECT_EQ(reader.ReadLn(), QStringLiteral("end"));
    EXPECT_TRUE(reader.Eof());
}

// A closed component behaves as an empty file: Eof is true, ReadLn gives a null string, WriteText
// drops its text without an error, and Size and Position are 0.
TEST_F(ASCIIFileReaderTest, ClosedComponentReadsNothingAndIgnoresWrites)
{
    TASCIIFileReader reader;
    EXPECT_FALSE(reader.Active());
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(reader.ReadLn(), QString());
    reader.WriteText(QStringLiteral("dropped"));
    EXPECT_EQ(reader.Size(), 0);
    EXPECT_EQ(reader.Position(), 0);
}

// Reset needs read access, Rewrite needs write access and Truncate needs an open file; each
// refusal raises EASCIIFileError with a text naming the file, and the file's content is never
// touched.
TEST_F(ASCIIFileReaderTest, ErrorTextsNameTheFile)
{
    const QString path = WriteFile(QStringLiteral("e.cap"), "x");
    struct Case {
        const char* name;
        bool open;
        TOpenMode mode;
        // A pointer to a member function, so one loop can call each operation under test.
        void (TASCIIFileReader::*operation)();
        QString message;
    } const cases[] = {
        {"reset closed", false, omReadWrite, &TASCIIFileReader::Reset, "File " + path + " not open for reading."},
        {"reset create-write", true, omCreateWrite, &TASCIIFileReader::Reset, "File " + path + " open for writing only."},
        {"reset write", true, omWrite, &TASCIIFileReader::Reset, "File " + path + " open for writing only."},
        {"rewrite closed", false, omReadWrite, &TASCIIFileReader::Rewrite, "File " + path + " not open for writing."},
        {"rewrite read", true, omRead, &TASCIIFileReader::Rewrite, "File " + path + " open for reading only."},
        {"truncate closed", false, omReadWrite, &TASCIIFileReader::Truncate, "File " + path + " not open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TASCIIFileReader reader;
        reader.SetFileName(path);
        reader.SetOpenMode(c.mode);
        reader.SetActive(c.open);
        ASSERT_EQ(reader.Active(), c.open);
        try {
            (reader.*c.operation)();
            // Reached only when the operation returned without raising.
            ADD_FAILURE() << "no error raised";
        } catch (const EASCIIFileError& error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.message);
        }
    }
    EXPECT_EQ(ReadBytes(path), "x");
}

// Read-write needs an existing file and fails without creating one; create-write creates a missing
// file but keeps an existing file's content, starting at position 0; read mode makes WriteText
// throw; a missing folder fails with OpenError set.
TEST_F(ASCIIFileReaderTest, OpenModes)
{
    const QString existing = WriteFile(QStringLiteral("old.cap"), "old");
    const QString missing = PathOf(QStringLiteral("new.cap"));

    TASCIIFileReader reader;
    OpenWith(reader, missing, omReadWrite);
    EXPECT_FALSE(reader.Active()) << "read-write needs an existing file";
    EXPECT_FALSE(reader.OpenError().isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    OpenWith(reader, missing, omCreateWrite);
    EXPECT_TRUE(reader.Active());
    EXPECT_TRUE(reader.OpenError().isEmpty());
    EXPECT_TRUE(QFile::exists(missing));

    OpenWith(reader, existing, omCreateWrite);
    ASSERT_TRUE(reader.Active());
    EXPECT_EQ(reader.Size(), 3) << "create-write keeps an existing file";
    EXPECT_EQ(reader.Position(), 0);

    OpenWith(reader, existing, omRead);
    ASSERT_TRUE(reader.Active());
    EXPECT_THROW(reader.WriteText(QStringLiteral("no")), EASCIIFileError);
    EXPECT_EQ(ReadBytes(existing), "old");

    OpenWith(reader, PathOf(QStringLiteral("no/such/folder.cap")), omCreateWrite);
    EXPECT_FALSE(reader.Active());
    EXPECT_FALSE(reader.OpenError().isEmpty());
}

// Each assignment closes the file even when it sets the same value the component already has; the
// new file name is still taken.
TEST_F(ASCIIFileReaderTest, AssigningAPropertyClosesTheFile)
{
    const QString path = WriteFile(QStringLiteral("p.cap"), "x");
    TASCIIFileReader reader;
    OpenWith(reader, path, omReadWrite);
    reader.SetOpenMode(omReadWrite);
    EXPECT_FALSE(reader.Active());
    reader.SetActive(true);
    reader.SetShareMode(smDenyNone);
    EXPECT_FALSE(reader.Active());
    reader.SetActive(true);
    reader.SetFileName(path);
    EXPECT_FALSE(reader.Active());
    EXPECT_EQ(reader.FileName(), path);
}

// Having read every line, Position is at the end, so WriteText appends. Reset returns to the
// start; reading the empty first line leaves Position at 2, so Truncate cuts the file to "\r\n"
// and Eof becomes true. Rewrite empties the file, and later text is written from the start.
TEST_F(ASCIIFileReaderTest, WritingAtThePositionRewriteAndTruncate)
{
    const QString path = WriteFile(QStringLiteral("w.cap"), "\r\nline one\r\nline two");
    TASCIIFileReader reader;
    OpenWith(reader, path, omReadWrite);
    ReadAllLines(reader);
    reader.WriteText(QStringLiteral("\r\nappended"));
    EXPECT_EQ(ReadBytes(path), "\r\nline one\r\nline two\r\nappended");
    EXPECT_EQ(reader.Position(), reader.Size());

    reader.Reset();
    EXPECT_EQ(reader.ReadLn(), QString());
    reader.Truncate();
    EXPECT_EQ(ReadBytes(path), "\r\n");
    EXPECT_TRUE(reader.Eof());

    reader.Rewrite();
    EXPECT_EQ(reader.Size(), 0);
    reader.WriteText(QStringLiteral("\r\nfresh"));
    reader.SetActive(false);
    EXPECT_EQ(ReadBytes(path), "\r\nfresh");
}

// Text in every string form (UTF-16, Latin-1 view, UTF-8 view) is written in the locale encoding;
// the expected bytes are UTF-8, so this test assumes a UTF-8 locale.
TEST_F(ASCIIFileReaderTest, TextIsWrittenInTheLocaleEncodingWhateverItsForm)
{
    const QString path = WriteFile(QStringLiteral("text.cap"), QByteArray());
    TASCIIFileReader reader;
    OpenWith(reader, path, omReadWrite);
    reader.WriteText(QStringLiteral("\r\n//* \u041f\u0440\u0438"));
    reader.WriteText(QLatin1StringView("\r\ncaf\xe9 "));
    reader.WriteText(QUtf8StringView("25\xc2\xb0" "C"));
    reader.WriteText(QLatin1StringView("\r\nATZ<CR>"));
    EXPECT_EQ(ReadBytes(path), QByteArray("\r\n//* \xd0\x9f\xd1\x80\xd0\xb8\r\ncaf\xc3\xa9 25\xc2\xb0" "C\r\nATZ<CR>"));
}

// A write-only file is not at Eof, so a caller looping on Eof would spin forever on empty lines;
// ReadLn must raise instead, with a message starting "Unable to read file PATH: ", and leave
// Position at 0.
TEST_F(ASCIIFileReaderTest, AReadErrorIsRaisedInsteadOfEndlessEmptyLines)
{
    // Reading a file opened for writing only fails as a device gone does.
    const QString path = WriteFile(QStringLiteral("r.cap"), "\r\nline");
    TASCIIFileReader reader;
    OpenWith(reader, path, omWrite);
    ASSERT_TRUE(reader.Active());
    ASSERT_FALSE(reader.Eof());
    try {
        reader.ReadLn();
        ADD_FAILURE() << "no error raised";
    } catch (const EASCIIFileError& error) {
        EXPECT_TRUE(QString::fromStdString(error.what()).startsWith(QStringLiteral("Unable to read file ") + path + ": "))
            << error.what();
    }
    EXPECT_EQ(reader.Position(), 0);
}

// Writes to /dev/full always fail with "No space left on device", which makes a refused write easy
// to produce.
TEST_F(ASCIIFileReaderTest, RefusedWriteRaisesTheSystemReason)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    TASCIIFileReader reader;
    OpenWith(reader, QStringLiteral("/dev/full"), omWrite);
    ASSERT_TRUE(reader.Active());
    try {
        reader.WriteText(QStringLiteral("data"));
        ADD_FAILURE() << "no error raised";
    } catch (const EASCIIFileError& error) {
        const QString message = QString::fromStdString(error.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("Unable to write to file /dev/full: "))) << error.what();
        // The prefix "Unable to write to file /dev/full: " is 35 characters, so a length above 36
        // means at least two characters of system reason follow it.
        EXPECT_GT(message.size(), 36);
    }
}

// A holder opens first, then an opener tries with its own modes; whether it is admitted must agree
// with an empty OpenError. After both close, the opener's second attempt must succeed, so no lock
// outlives its holder.
TEST_F(ASCIIFileReaderTest, SharingModesWithinOneProcess)
{
    const QString path = WriteFile(QStringLiteral("s.cap"), "x");
    struct Case {
        const char* name;
        TOpenMode holderMode;
        TShareMode holderShare;
        TOpenMode openerMode;
        TShareMode openerShare;
        bool admitted;
    } const cases[] = {
        {"exclusive refuses a reader", omReadWrite, smExclusive, omRead, smDenyNone, false},
        {"exclusive refuses a writer", omCreateWrite, smExclusive, omWrite, smDenyNone, false},
        {"deny-write admits a reader", omRead, smDenyWrite, omRead, smDenyNone, true},
        {"deny-write refuses a writer", omRead, smDenyWrite, omReadWrite, smDenyNone, false},
        {"deny-read refuses a reader", omWrite, smDenyRead, omRead, smDenyNone, false},
        {"deny-read admits a writer", omWrite, smDenyRead, omWrite, smDenyNone, true},
        {"deny-none admits anyone", omReadWrite, smDenyNone, omReadWrite, smDenyNone, true},
        {"an opener cannot deny what a holder does", omReadWrite, smDenyNone, omRead, smExclusive, false},
        {"deny-write opener beside a reader", omRead, smDenyNone, omRead, smDenyWrite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TASCIIFileReader holder;
        OpenWith(holder, path, c.holderMode, c.holderShare);
        ASSERT_TRUE(holder.Active());
        TASCIIFileReader opener;
        OpenWith(opener, path, c.openerMode, c.openerShare);
        EXPECT_EQ(opener.Active(), c.admitted);
        EXPECT_EQ(opener.OpenError().isEmpty(), c.admitted);
        holder.SetActive(false);
        opener.SetActive(false);
        OpenWith(opener, path, c.openerMode, c.openerShare);
        EXPECT_TRUE(opener.Active()) << "the lock ends with the holder";
    }
}

TEST_F(ASCIIFileReaderTest, ARefusedOpenerHoldsNoLocksAfterwards)
{
    // A write-only opener registers through a second descriptor; the refusal
    // must release it too, even while the component itself stays alive.
    const QString path = WriteFile(QStringLiteral("r.cap"), "x");
    TASCIIFileReader holder;
    OpenWith(holder, path, omRead, smDenyNone);
    ASSERT_TRUE(holder.Active());
    TASCIIFileReader refused;
    // A write-only exclusive opener is refused because the holder is reading.
    OpenWith(refused, path, omWrite, smExclusive);
    ASSERT_FALSE(refused.Active());
    holder.SetActive(false);

    // A new reader succeeding after the holder left shows the refused component kept no lock, even
    // though it still exists.
    TASCIIFileReader later;
    OpenWith(later, path, omRead, smDenyNone);
    EXPECT_TRUE(later.Active()) << later.OpenError().toStdString();
    later.SetActive(false);

    // Trying again after the holder left succeeds, and closing frees it all.
    refused.SetActive(true);
    EXPECT_TRUE(refused.Active());
    refused.SetActive(false);
    // An exclusive open succeeds only if the refused component's own close released every lock it
    // took.
    OpenWith(later, path, omRead, smExclusive);
    EXPECT_TRUE(later.Active());
}

TEST_F(ASCIIFileReaderTest, ExclusiveFileIsRefusedToASecondProcess)
{
    const QString path = WriteFile(QStringLiteral("x.cap"), "x");
    TASCIIFileReader holder;
    OpenWith(holder, path, omReadWrite, smExclusive);
    ASSERT_TRUE(holder.Active());
    // The child process tries to open the exclusively held file and exits 1 if it got it, 0 if it
    // was refused.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TASCIIFileReader other;
        OpenWith(other, path, omRead, smDenyNone);
        // _exit ends the child without running atexit handlers or flushing stdio buffers copied
        // from the parent, so the test framework's state is not disturbed.
        _exit(other.Active() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have exited normally; a crash would otherwise be read as a status.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process opened an exclusively held file";
}

} // namespace
} // namespace qv
