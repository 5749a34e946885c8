/*
 * Checks IniFile against the exact bytes it leaves on disk. Each test writes its input into a
 * per-test temporary folder, opens it through IniFile (optionally with a decimal separator for
 * floats), reads or writes keys, then compares raw bytes or fixture files. Saves rewrite the whole
 * file with CRLF line ends. Name lookups ignore case and stop at the first match. IniFileUpdate
 * gathers writes in memory until Commit, and a nested update leaves the writing to the outer one.
 * A failed save raises EIniFileError with "Unable to write to <path>" and leaves both the file and
 * the in-memory keys as they were.
 */
#include "files/IniFile.h"
#include "tests/support/FileWriteCounter.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

// Expected output lives in the "files" fixture group and is compared byte for byte, so any change
// to line ends, spacing or key order in IniFile's output must be made in the fixtures too.
QByteArray Fixture(const char* name)
{
    return FixtureBytes(QStringLiteral("files"), QLatin1String(name));
}

class IniFileTest : public ::testing::Test {
protected:
    // Every path resolves inside m_dir, so each test starts from an empty folder and sees no file
    // left by another test.
    QString PathOf(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // A file holding one section "S" with one key "K" of the given text.
    QString FileWithValue(const QString& text)
    {
        const QString path = PathOf("value.ini");
        // The value goes through toLatin1, so case texts must stay within Latin-1 to reach the
        // file unchanged.
        WriteBytes(path, "[S]\r\nK=" + text.toLatin1() + "\r\n");
        return path;
    }

    // Created fresh for each test and deleted with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, NewFileHoldsSectionsAndKeysInTheOrderFirstWritten)
{
    const QString path = PathOf("new.ini");
    // The second argument is the decimal separator for floats; fixing it to "." keeps the float
    // line of the fixture the same whatever the user's settings are.
    IniFile ini(path, QStringLiteral("."));
    ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 1);
    ini.WriteInteger(QStringLiteral("DCE"), QStringLiteral("Port"), 2);
    ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Baud"), 6);
    ini.WriteInteger(QStringLiteral("DCE"), QStringLiteral("Baud"), 7);
    ini.WriteBool(QStringLiteral("Capture"), QStringLiteral("AppendToFile"), true);
    ini.WriteBool(QStringLiteral("Capture"), QStringLiteral("Format"), false);
    // A single-precision 0.1 widened to double is written with 15 digits, giving 0.100000001490116
    // rather than 0.1.
    ini.WriteFloat(QStringLiteral("SourceMonitor"), QStringLiteral("TimeOut"), double(0.1f));
    ini.WriteString(QStringLiteral("UI"), QStringLiteral("Theme"), QStringLiteral("Default"));

    // The fixture shows the order rule: DTE comes before DCE because it was written first, and
    // Baud lands after Port inside each existing section.
    EXPECT_EQ(ReadBytes(path), Fixture("ini_new.ini"));
}

TEST_F(IniFileTest, ExistingFileKeepsEveryOtherLineWhileKeysAreReplacedAndAppended)
{
    const QString path = PathOf("existing.ini");
    WriteBytes(path, Fixture("ini_existing.ini"));
    IniFile ini(path, QStringLiteral("."));

    // Names match without regard to case; blanks around names and values go.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DTE"), QStringLiteral("PORT"), 0), 3);
    // "Dte" and "custom" still find the section "DTE" and the key "Custom", and the value comes
    // back without its surrounding blanks.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Dte"), QStringLiteral("custom"), {}), QStringLiteral("keep me"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("dce")), QStringList{QStringLiteral("Port")});
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("DTE")),
              (QStringList{QStringLiteral("Port=3"), QStringLiteral("Custom=keep me")}));

    ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("PORT"), 5);        // in place, file's spelling
    ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Baud"), 7);        // before the blank line
    ini.WriteInteger(QStringLiteral("dce"), QStringLiteral("Baud"), 9);        // after the comment
    ini.WriteBool(QStringLiteral("Capture"), QStringLiteral("AppendToFile"), true); // file had no final line end
    ini.WriteString(QStringLiteral("UI"), QStringLiteral("Theme"), QStringLiteral("Dark")); // new section at the end

    EXPECT_EQ(ReadBytes(path), Fixture("ini_existing_updated.ini"));
}

TEST_F(IniFileTest, LineFeedOnlyFileIsReadAndRewrittenWithCrLf)
{
    const QString path = PathOf("lf.ini");
    WriteBytes(path, "[A]\nX=1\n\n[B]\nY=2\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("X"), 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("B"), QStringLiteral("Y"), 0), 2);

    ini.WriteInteger(QStringLiteral("B"), QStringLiteral("Y"), 3);
    // The whole file is rewritten on save, so the untouched [A] lines and the blank line also
    // change from LF to CRLF.
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\r\nX=1\r\n\r\n[B]\r\nY=3\r\n"));
}

TEST_F(IniFileTest, FirstOfDuplicateSectionsAndKeysIsTheOneReadAndWritten)
{
    const QString path = PathOf("dup.ini");
    // Under case-insensitive matching, [A]/[a] and K/k are duplicates of each other.
    WriteBytes(path, "[A]\r\nK=1\r\nk=2\r\n[a]\r\nK=3\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("K"), 0), 1);

    ini.WriteInteger(QStringLiteral("a"), QStringLiteral("k"), 9);
    // Only the first K line changes, and it keeps the file's spelling "K" even though it was
    // written as "k". The later duplicates stay as they were.
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\r\nK=9\r\nk=2\r\n[a]\r\nK=3\r\n"));
}

TEST_F(IniFileTest, IntegersReadDecimalOrHexAndAnythingElseAsTheDefault)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  -12 ", -12},
        {"+7", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {"0xFFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // not integers: the default
        {"2147483648", 99},
        {"0x100000000", 99},
        {"12abc", 99},
        {"0x1G", 99},
        {"0x", 99},
        {"-", 99},
        {"1 2", 99},
        {"1.5", 99},
        {"yes", 99},
        {"", 99},
    };
    // Each case rewrites value.ini and opens a new IniFile, so no case can see the value left by
    // the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases show the integer rule. Hex is taken up to 32 bits and read as signed, so
        // 0xFFFFFFFF gives -1. Decimal beyond the int range (2147483648) gives the default. Any
        // trailing text, inner blank or fraction also gives the default.
        IniFile ini(FileWithValue(QLatin1String(c.text)));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 99), c.expected);
    }
}

TEST_F(IniFileTest, BooleansReadAsIntegersWithAnyNonZeroTrue)
{
    const struct {
        const char* text;
        bool defaultValue;
        bool expected;
    } cases[] = {
        {"1", false, true},
        {"0", true, false},
        {"2", false, true},
        {"-1", false, true},
        {"0x0", true, false},
        {"yes", false, false},
        {"yes", true, true},
        {"true", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // "yes" is not an integer, so ReadBool returns whatever default it was given (false, then
        // true). "2" and "-1" count as true because they are non-zero.
        IniFile ini(FileWithValue(QLatin1String(c.text)));
        EXPECT_EQ(ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), c.defaultValue), c.expected);
    }
}

TEST_F(IniFileTest, FloatsReadWithTheUserSeparatorOrAPoint)
{
    const struct {
        const char* separator;
        const char* text;
        double expected;
    } cases[] = {
        {".", "1.5", 1.5},
        {".", " -2 ", -2.0},
        {".", "1e-06", 1e-06},
        {".", "0.100000001490116", 0.100000001490116},
        {",", "1,5", 1.5},
        {",", "1.5", 1.5},
        {",", "0,100000001490116", 0.100000001490116},
        // not numbers: the default
        {".", "1,5", 7.0},
        {",", "1.234,5", 7.0},
        {".", "abc", 7.0},
        {".", "1.5s", 7.0},
        {".", "inf", 7.0},
        {".", "", 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.separator) + " " + c.text);
        // With "," as separator, "1.5" is still accepted. With ".", "1,5" is refused, and
        // "1.234,5" is refused because grouping marks are not taken. "inf", trailing text and an
        // empty value also give the default 7.0.
        IniFile ini(FileWithValue(QLatin1String(c.text)), QLatin1String(c.separator));
        EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("K"), 7.0), c.expected);
    }
}

TEST_F(IniFileTest, FloatsWrittenInGeneralFormatWithFifteenDigitsAndTheUserSeparator)
{
    const struct {
        const char* separator;
        double value;
        const char* expected;
    } cases[] = {
        {".", double(0.1f), "0.100000001490116"},
        {",", double(0.1f), "0,100000001490116"},
        {",", 1.5, "1,5"},
        {".", 100.0, "100"},
        {".", 0.0, "0"},
        {".", -2.25, "-2.25"},
        {".", 1e20, "1e+20"},
        {".", 1e-6, "1e-06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString path = PathOf("float.ini");
        // The expected bytes assume a file holding only this one key, so the previous case's file
        // is removed first.
        QFile::remove(path);
        // Formatting follows the general style with 15 significant digits. Trailing zeros go
        // (100.0 gives "100"), and exponents carry a sign and at least two digits ("1e+20",
        // "1e-06").
        IniFile ini(path, QLatin1String(c.separator));
        ini.WriteFloat(QStringLiteral("SourceMonitor"), QStringLiteral("TimeOut"), c.value);
        EXPECT_EQ(ReadBytes(path), "[SourceMonitor]\r\nTimeOut=" + QByteArray(c.expected) + "\r\n");

        // 15 digits bring a single-precision value back exactly
        IniFile reread(path, QLatin1String(c.separator));
        // The values are compared as floats because the 15-digit text need not give back the same
        // double: "0.100000001490116" differs from double(0.1f) past the 15th digit.
        EXPECT_EQ(float(reread.ReadFloat(QStringLiteral("SourceMonitor"), QStringLiteral("TimeOut"), -1)),
                  float(c.value));
    }
}

TEST_F(IniFileTest, MissingFileReadsEveryDefaultAndIsNotCreatedByReading)
{
    const QString path = PathOf("absent.ini");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 1), 1);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Config"), QStringLiteral("UseASCIICtrlCodes"), true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("SourceMonitor"), QStringLiteral("TimeOut"), 0.5), 0.5);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("MonitorModePrefix"), QStringLiteral("mm")),
              QStringLiteral("mm"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("DTE")));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("DTE")).isEmpty());
    // Reads alone never create the file; only a write does.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IniFileTest, EmptyValueReadsAsEmptyStringButDefaultNumber)
{
    IniFile ini(FileWithValue(QString()));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("K")));
    // "K=" counts as a present key, so ReadString returns the empty text instead of the default
    // "x".
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("x")), QString());
    // An empty text is not an integer, so the number default 4 wins.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 4), 4);
}

TEST_F(IniFileTest, WriteIntoMissingFolderRaisesUnableToWriteAndChangesNothing)
{
    // The parent is a regular file, so no folder can hold the file (this
    // fails for root too, unlike a read-only mode).
    const QString blocker = PathOf("blocker");
    WriteBytes(blocker, "not a folder");
    const QString path = blocker + QStringLiteral("/CONFIG.INI");

    IniFile ini(path);
    try {
        ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("DisplayLines"), 500);
        FAIL() << "no error raised";
    } catch (const EIniFileError& e) {
        // The message carries the full path of the file that could not be written.
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + path);
    }
    // The failed write is not kept in memory either: the default comes back and the section is
    // absent.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Config"), QStringLiteral("DisplayLines"), 1000), 1000);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Config")));
    // The blocking file is left exactly as it was.
    EXPECT_EQ(ReadBytes(blocker), QByteArray("not a folder"));
}

TEST_F(IniFileTest, KeysWrittenBeforeAFailureStayWritten)
{
    const QString folder = PathOf("project");
    const QString moved = PathOf("project.moved");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/test.ccf");

    IniFile ini(path);
    // This first save succeeds and lands in the original folder.
    ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 3);

    // The folder vanishes under the save (a regular file takes its name).
    ASSERT_TRUE(QDir().rename(folder, moved));
    // A plain file now takes the folder's name, so the folder cannot be recreated for the save.
    WriteBytes(folder, "");
    EXPECT_THROW(ini.WriteInteger(QStringLiteral("DCE"), QStringLiteral("Port"), 4), EIniFileError);

    // The moved file still holds the first key only: the failed save neither touched it nor added
    // DCE.
    EXPECT_EQ(ReadBytes(moved + QStringLiteral("/test.ccf")), QByteArray("[DTE]\r\nPort=3\r\n"));
    // The key whose save failed is dropped from memory as well.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DCE"), QStringLiteral("Port"), 1), 1);
}

TEST_F(IniFileTest, ExistingFileThatCannotBeReadIsNeverOverwritten)
{
    // A folder in the file's place: unreadable as a file, whoever runs this.
    const QString path = PathOf("folder.ini");
    ASSERT_TRUE(QDir().mkdir(path));
    WriteBytes(path + QStringLiteral("/inside"), "data");

    IniFile ini(path);
    // A directory where the file should be reads as holding no keys, so the default is returned.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 1), 1);
    // Writing must refuse rather than replace the directory with a new file.
    try {
        ini.WriteString(QStringLiteral("UI"), QStringLiteral("Theme"), QStringLiteral("Dark"));
        FAIL() << "no error raised";
    } catch (const EIniFileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + path);
    }
    // The directory's contents survive the refused write.
    EXPECT_EQ(ReadBytes(path + QStringLiteral("/inside")), QByteArray("data"));
}

namespace {

// Runs check in a child process without root's right to write anywhere
// (as "nobody" when the tests run as root); true when check returned true.
bool AsUnprivilegedUser(const std::function<bool()>& check)
{
    // The check runs in a forked child so that dropping to an unprivileged user does not affect
    // the test process itself.
    const pid_t child = fork();
    // A failed fork reports false, so the calling test fails rather than passing unchecked.
    if (child < 0)
        return false;
    if (child == 0) {
        // Privileges are dropped only when running as root. The group must change before the user,
        // since after setuid the process may no longer change its group. Exit code 2 marks a
        // failed drop.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        bool passed = false;
        try {
            // Expectations raised inside the child would not reach the parent's results, so the
            // outcome travels back only through the exit status.
            passed = check();
        } catch (...) {
            // Leaves the child here: it must never go on with the test run.
        }
        // _exit skips static destructors and atexit handlers, so the child does not run the test
        // framework's shutdown or delete the shared temporary folder.
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    // Only a normal exit with status 0 counts as success; a signal, exit 1 or exit 2 all give
    // false.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(IniFileTest, FilePermissionsDecideWhatCanBeWritten)
{
    // A folder others may enter but not write, holding a writable and a
    // read-only file.
    const QString folder = PathOf("shared");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString writable = folder + QStringLiteral("/open.ccf");
    const QString readOnly = folder + QStringLiteral("/locked.ccf");
    WriteBytes(writable, "[DTE]\r\nPort=1\r\n");
    WriteBytes(readOnly, "[DTE]\r\nPort=1\r\n");
    // The temporary folder is opened up so another user can reach the shared folder inside it.
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    // The shared folder can be entered but not written, so nothing can be created beside the two
    // files.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(chmod(QFile::encodeName(writable).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0444), 0);

    // The lambda runs in the child; its write is checked from the parent through the bytes on
    // disk.
    EXPECT_TRUE(AsUnprivilegedUser([&] {
        IniFile ini(writable);
        ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 3);
        return true;
    })) << "a writable file in a read-only folder is written";
    // The parent checks the bytes after the child has exited.
    EXPECT_EQ(ReadBytes(writable), QByteArray("[DTE]\r\nPort=3\r\n"));

    EXPECT_TRUE(AsUnprivilegedUser([&] {
        // The file is 0444, so a non-root user cannot open it for writing and the save must raise
        // the error.
        IniFile ini(readOnly);
        try {
            ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 3);
        } catch (const EIniFileError& e) {
            return QString::fromUtf8(e.what()) == QStringLiteral("Unable to write to ") + readOnly;
        }
        return false;
    })) << "a read-only file raises \"Unable to write to\"";
    // The refused save left the read-only file untouched.
    EXPECT_EQ(ReadBytes(readOnly), QByteArray("[DTE]\r\nPort=1\r\n"));

    // Write permission is restored so that the temporary folder, with its files, can be deleted at
    // the end of the test.
    chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(IniFileTest, DeleteKeyAndEraseSectionRemoveOnlyTheirLines)
{
    const QString path = PathOf("erase.ini");
    WriteBytes(path, "; head\r\n[A]\r\nX=1\r\n; note\r\nY=2\r\n\r\n[B]\r\nZ=3\r\n[C]\r\nW=4\r\n");
    IniFile ini(path);

    // Lower-case names still find [A] and X.
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("x"));
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("Missing")); // no change
    // EraseSection removes the [B] header and its key line up to the next header.
    ini.EraseSection(QStringLiteral("b"));
    ini.EraseSection(QStringLiteral("Missing"));                    // no change

    // The comments, the blank line after Y=2 and the other sections stay, so only the erased lines
    // are missing.
    EXPECT_EQ(ReadBytes(path), QByteArray("; head\r\n[A]\r\n; note\r\nY=2\r\n\r\n[C]\r\nW=4\r\n"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("A")), QStringList{QStringLiteral("Y")});
}

TEST_F(IniFileTest, TextIsWrittenInTheLocaleEncodingAndReadBackWhole)
{
    const QString path = PathOf("utf8.ini");
    const QString theme = QStringLiteral("Тёмная тема №2");
    const QString folder = QStringLiteral("/home/пользователь/mm/");
    IniFile ini(path);
    ini.WriteString(QStringLiteral("UI"), QStringLiteral("Theme"), theme);
    ini.WriteString(QStringLiteral("Config"), QStringLiteral("MonitorModePath"), folder);

    // The values are compared as raw bytes in the locale encoding, so any change of the encoding
    // used for saving shows up here.
    EXPECT_EQ(ReadBytes(path),
              QByteArray("[UI]\r\nTheme=\xd0\xa2\xd1\x91\xd0\xbc\xd0\xbd\xd0\xb0\xd1\x8f \xd1\x82\xd0\xb5\xd0\xbc"
                         "\xd0\xb0 \xe2\x84\x96" "2\r\n[Config]\r\nMonitorModePath=/home/\xd0\xbf\xd0\xbe\xd0\xbb\xd1\x8c"
                         "\xd0\xb7\xd0\xbe\xd0\xb2\xd0\xb0\xd1\x82\xd0\xb5\xd0\xbb\xd1\x8c/mm/\r\n"));
    const IniFile again(path);
    // A fresh IniFile reads the file back from disk, so this checks the round trip rather than the
    // in-memory copy.
    EXPECT_EQ(again.ReadString(QStringLiteral("UI"), QStringLiteral("Theme"), {}), theme);
    EXPECT_EQ(again.ReadString(QStringLiteral("Config"), QStringLiteral("MonitorModePath"), {}), folder);
}

TEST_F(IniFileTest, LinesNotValidInTheLocaleEncodingReadAsLatin1AndAreRewrittenInIt)
{
    // A theme written in an 8-bit code page elsewhere beside a UTF-8 folder.
    const QString path = PathOf("foreign.ini");
    // The Theme line holds bytes that are not valid in the locale encoding, while the
    // MonitorModePath line is valid. Each line is decoded on its own.
    WriteBytes(path, "[UI]\r\nTheme=Caf\xe9 \xff\x80\r\n[Config]\r\nMonitorModePath=/home/j\xc3\xbcrgen/\r\n");
    IniFile ini(path);
    const QString theme = ini.ReadString(QStringLiteral("UI"), QStringLiteral("Theme"), {});
    // Read as Latin-1, each byte becomes the character with the same number, so no byte is lost.
    EXPECT_EQ(theme, QStringLiteral("Caf\u00e9 \u00ff\u0080"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("MonitorModePath"), {}),
              QStringLiteral("/home/j\u00fcrgen/"));

    // A value stays on its line whatever it holds.
    ini.WriteString(QStringLiteral("UI"), QStringLiteral("Theme"), theme + QStringLiteral("\r\n[X]\nK=1"));
    // Each line-break character becomes one space ("\r\n" gives two spaces), and the Theme line is
    // now saved in the locale encoding.
    EXPECT_EQ(ReadBytes(path), QByteArray("[UI]\r\nTheme=Caf\xc3\xa9 \xc3\xbf\xc2\x80  [X] K=1\r\n[Config]\r\n"
                                          "MonitorModePath=/home/j\xc3\xbcrgen/\r\n"));
    // The text inside the value never became a section.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("X")));
}

TEST_F(IniFileTest, AnUpdateWritesOnceTheBytesOfTheWritesOneByOne)
{
    const QString path = PathOf("existing.ini");
    WriteBytes(path, Fixture("ini_existing.ini"));
    IniFile ini(path, QStringLiteral("."));
    // The write count is checked at the end to prove that the whole batch reached the file in a
    // single write.
    FileWriteCounter writes(path);
    {
        // While this object is alive, writes change only the in-memory copy until Commit is
        // called.
        IniFileUpdate update(ini);
        // The writes of ExistingFileKeepsEveryOtherLine..., gathered.
        ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("PORT"), 5);
        ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Baud"), 7);
        ini.WriteInteger(QStringLiteral("dce"), QStringLiteral("Baud"), 9);
        ini.WriteBool(QStringLiteral("Capture"), QStringLiteral("AppendToFile"), true);
        {
            IniFileUpdate inner(ini); // nested: the outer one writes
            ini.WriteString(QStringLiteral("UI"), QStringLiteral("Theme"), QStringLiteral("Dark"));
            inner.Commit();
        }
        // Reads see the pending values, even though the key's spelling here differs from the one
        // written.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 0), 5);
        EXPECT_EQ(ReadBytes(path), Fixture("ini_existing.ini")) << "nothing reaches the disk before the commit";
        update.Commit();
    }
    // The result matches the one-by-one fixture, showing the batched save gives the same bytes.
    EXPECT_EQ(ReadBytes(path), Fixture("ini_existing_updated.ini"));
    EXPECT_EQ(writes.Count(), 1);
}

TEST_F(IniFileTest, EverySaveStartsFromTheFileAsItIsOnDisk)
{
    const QString path = PathOf("shared.ini");
    IniFile ini(path);
    ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 1);

    // A second instance of the program adds its keys meanwhile.
    WriteBytes(path, ReadBytes(path) + "[Config]\r\nDisplayLines=5\r\n");
    {
        IniFileUpdate update(ini);
        ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 2);
        // The commit starts from the file on disk, so DisplayLines survives and Port is replaced
        // in place.
        update.Commit();
    }
    WriteBytes(path, ReadBytes(path) + "[Ports]\r\nCOM3=/dev/ttyUSB0\r\n");
    // A single write outside any update also re-reads the file first, so the [Ports] lines
    // appended meanwhile are kept.
    ini.WriteInteger(QStringLiteral("DCE"), QStringLiteral("Port"), 3); // a one-key save

    EXPECT_EQ(ReadBytes(path), QByteArray("[DTE]\r\nPort=2\r\n[Config]\r\nDisplayLines=5\r\n"
                                          "[Ports]\r\nCOM3=/dev/ttyUSB0\r\n[DCE]\r\nPort=3\r\n"));
}

TEST_F(IniFileTest, AnUpdateEndedWithoutCommitWritesNothing)
{
    const QString path = PathOf("kept.ini");
    WriteBytes(path, "[A]\r\nX=1\r\n");
    IniFile ini(path);
    FileWriteCounter writes(path);
    {
        IniFileUpdate update(ini);
        ini.WriteInteger(QStringLiteral("A"), QStringLiteral("X"), 2);
        // Deleting a missing key inside the update is harmless and adds no write.
        ini.DeleteKey(QStringLiteral("A"), QStringLiteral("Missing"));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("X"), 0), 2);
    }
    // Ending without Commit drops the pending value, and reads return to the file's 1.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("X"), 0), 1);
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\r\nX=1\r\n"));
    // Nothing at all was written during the abandoned update.
    EXPECT_EQ(writes.Count(), 0);
}

TEST_F(IniFileTest, AFailedUpdateLeavesTheFileWhole)
{
    const QString folder = PathOf("project");
    const QString moved = PathOf("project.moved");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/test.ccf");
    WriteBytes(path, "[DTE]\r\nPort=3\r\n");

    IniFile ini(path);
    // The update stays open across the folder's disappearance, so all of its changes meet the
    // failure at Commit.
    IniFileUpdate update(ini);
    ini.WriteInteger(QStringLiteral("DTE"), QStringLiteral("Port"), 4);
    ini.WriteInteger(QStringLiteral("DCE"), QStringLiteral("Port"), 5);
    // The folder vanishes under the save (a regular file takes its name).
    ASSERT_TRUE(QDir().rename(folder, moved));
    WriteBytes(folder, "");
    try {
        // Commit raises the same error as a single failed write.
        update.Commit();
        FAIL() << "no error raised";
    } catch (const EIniFileError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unable to write to ") + path);
    }
    // The file keeps its old Port=3; neither pending change reached it.
    EXPECT_EQ(ReadBytes(moved + QStringLiteral("/test.ccf")), QByteArray("[DTE]\r\nPort=3\r\n"));
    // The pending DCE section is dropped from memory as well.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("DCE")));
}

} // namespace
