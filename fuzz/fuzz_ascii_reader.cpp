// libFuzzer target: any bytes read back line by line with TASCIIFileReader.
// Only CR LF ends a line and is consumed with it, so the lines joined with
// CR LF give the file again, plus one CR LF when the file ends in one; no
// line holds a CR LF, there is one line per CR LF and one more for any text
// after the last, and the reader stops at the end of the file.

#include "fuzz/FuzzCheck.h"
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "files/ASCIIFileReader.h"

namespace {

// The reader fetches the file in blocks of this size; a filler moves the
// input across a block's end so that a CR LF can straddle it.
constexpr qsizetype ReaderBlockSize = 64 * 1024;

const QString& ScratchFile()
{
    static const QString path = ScratchFolder() + QStringLiteral("/fuzz.txt");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // An input starting with 0xFF has a filler of 'x' put in front of it
    // that ends 1 to 64 bytes short of the first block's end.
    if (size >= 2 && data[0] == 0xFF)
        bytes = QByteArray(ReaderBlockSize - 1 - (data[1] & 63), 'x') + bytes.mid(2);

    const QString& path = ScratchFile();
    WriteFileOrTrap(path, bytes);

    qv::TASCIIFileReader reader;
    reader.SetFileName(path);
    reader.SetOpenMode(qv::omRead);
    reader.SetShareMode(qv::smDenyNone);
    reader.SetActive(true);
    Check(reader.Active());
    Check(reader.Size() == bytes.size());
    reader.Reset();

    QByteArray joined;
    qsizetype lines = 0;
    while (!reader.Eof()) {
        // Each call consumes at least one byte.
        Check(lines <= bytes.size());
        const QString line = reader.ReadLn();
        Check(line.size() <= bytes.size());
        const QByteArray lineBytes = line.toLatin1();
        Check(QString::fromLatin1(lineBytes) == line); // nothing outside Latin-1
        Check(!lineBytes.contains("\r\n"));
        if (lines > 0)
            joined += "\r\n";
        joined += lineBytes;
        ++lines;
    }
    Check(reader.Position() == bytes.size());
    Check(reader.ReadLn().isEmpty()); // at the end nothing more comes

    if (bytes.endsWith("\r\n"))
        joined += "\r\n";
    Check(joined == bytes);
    // One line per CR LF, and one more for text after the last.
    const qsizetype ends = bytes.count("\r\n");
    Check(lines == ends + (bytes.endsWith("\r\n") || bytes.isEmpty() ? 0 : 1));
    return 0;
}
