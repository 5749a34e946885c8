#include "app/PrintingSinks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace qv {
namespace {

QByteArray readAll(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray out;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, qsizetype(n));
    return out;
}

// Lines are written in the locale's encoding (UTF-8 here) whether they are
// plain ASCII or not, and a non-ASCII character late in a line does not
// leave the ASCII bytes before it twice.
TEST(LinePrinterTest, WritesEachLineEncodedWithItsLineEnd)
{
    const struct {
        QString line;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("DTE: AT\\0D"), "DTE: AT\\0D\n"},
        {QString(), "\n"},
        {QString::fromUtf8("caf\xc3\xa9"), "caf\xc3\xa9\n"},
        {QString::fromUtf8("12:00 DCE: \xe2\x82\xac 5"), "12:00 DCE: \xe2\x82\xac 5\n"},
        {QString(QChar(0x7f)) + QChar(0x80), "\x7f\xc2\x80\n"},
    };
    for (const auto& c : cases) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            LinePrinter printer(f);
            printer.Print(c.line);
            EXPECT_TRUE(printer.Flush());
        }
        EXPECT_EQ(readAll(f), c.bytes) << c.line.toStdString();
        std::fclose(f);
    }
}

// A flushed buffer starts afresh: lines of an earlier reception are not
// written again, and each reception announces itself once.
TEST(LinePrinterTest, EachFlushWritesOnlyWhatWasGatheredSince)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int pending = 0;
    {
        LinePrinter printer(f);
        printer.Pending = [&] { ++pending; };
        printer.Print(QString(200, QLatin1Char('a')));
        printer.Print(QStringLiteral("b"));
        EXPECT_TRUE(printer.Flush());
        printer.Print(QString::fromUtf8("\xc3\xa9"));
        printer.Print(QStringLiteral("c"));
        EXPECT_TRUE(printer.Flush());
        EXPECT_TRUE(printer.Flush());
    }
    EXPECT_EQ(pending, 2);
    EXPECT_EQ(readAll(f), QByteArray(200, 'a') + "\nb\n\xc3\xa9\nc\n");
    std::fclose(f);
}

} // namespace
} // namespace qv
