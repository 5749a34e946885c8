/*
 * Gives the packet reader random access to a file's bytes through a read-only memory mapping, or
 * to a caller's buffer, after checking that it starts with an XML declaration. Searches ignore
 * ASCII letter case by lower-casing pattern and text as they compare. Each tag's skip table is
 * built once and cached, so repeated searches for the same few tags cost only the scan. open or
 * openMemory must succeed before find, copy or view are used.
 */
#include "highlight/XMLFile.h"

#include <QFileInfo>

#include <array>
#include <cerrno>
#include <string>

namespace qv {

namespace {

// ASCII-only lower-casing: bytes 128..255 are left as they are, so non-ASCII letters match only
// exactly.
inline uchar lower(uchar c)
{
    return (c >= 'A' && c <= 'Z') ? uchar(c + 32) : c;
}

} // namespace

XMLFile::~XMLFile()
{
    if (m_map)
        m_file.unmap(m_map);
}

void XMLFile::open(const QString& fileName)
{
    // Dropping any earlier view first lets one object be reopened; a failed start check below
    // releases again, so no half-open state remains.
    release();
    if (fileName.isEmpty())
        throw EXMLDatasetError("No FileName Given...");
    const std::string name = fileName.toLocal8Bit().toStdString();
    if (!QFileInfo::exists(fileName))
        throw EXMLDatasetError(name + "\rDoes NOT Exist...");
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        throw EXMLDatasetError(name + "\rCould NOT be Opened For Reading...");
    const qint64 size = m_file.size();
    // An empty file has nothing to map, so it ends in the same error as a failed mapping.
    m_map = size > 0 ? m_file.map(0, size) : nullptr;
    if (!m_map) {
        m_file.close();
        throw EXMLDatasetError("MapFile Could not be opened.");
    }
    m_data = reinterpret_cast<const char*>(m_map);
    m_size = size;
    try {
        checkStart();
    } catch (...) {
        release();
        throw;
    }
}

void XMLFile::openMemory(const char* data, qint64 size)
{
    release();
    if (!data || size <= 0)
        throw EXMLDatasetError("MapFile Could not be opened.");
    m_data = data;
    m_size = size;
    try {
        checkStart();
    } catch (...) {
        release();
        throw;
    }
}

void XMLFile::checkStart() const
{
    qint64 i = 0;
    while (i < m_size && uchar(m_data[i]) <= 13)
        ++i;
    static const char kStart[] = "<?xml ";
    for (int k = 0; k < 6; ++k, ++i) {
        if (i >= m_size || lower(uchar(m_data[i])) != uchar(kStart[k]))
            throw EXMLDatasetError("Invalid Stream");
    }
}

void XMLFile::release()
{
    if (m_map) {
        uchar* map = m_map;
        m_map = nullptr;
        m_data = nullptr;
        m_size = 0;
        // errno is captured before close(), which could overwrite it; the members are cleared
        // first, so even when this throws the object counts as released.
        errno = 0;
        const bool ok = m_file.unmap(map);
        const int error = errno;
        m_file.close();
        if (!ok)
            throw EXMLDatasetError("Unmap Unsuccessful; error no: " + std::to_string(error));
        return;
    }
    m_data = nullptr;
    m_size = 0;
}

qint64 XMLFile::find(QByteArrayView tag, qint64 begin, qint64 end) const
{
    if (tag.isEmpty())
        throw EXMLDatasetError("Nothing to search For...");
    if (!m_data)
        throw EXMLDatasetError("Nothing to search in...");
    if (begin > end)
        throw EXMLDatasetError("Begin position can not exceed End position");
    begin = qMax<qint64>(begin, 0);
    end = qMin(end, m_size);
    const qint64 n = tag.size();
    if (end - begin < n)
        return -1;

    const SkipTable& table = skipTableFor(tag);
    const std::array<qint64, 256>& skip = table.skip;
    const uchar* text = reinterpret_cast<const uchar*>(m_data);
    const uchar* pat = reinterpret_cast<const uchar*>(table.pattern.constData());
    qint64 pos = begin;
    while (pos + n <= end) {
        qint64 k = n - 1;
        while (k >= 0 && lower(text[pos + k]) == pat[k])
            --k;
        if (k < 0)
            return pos;
        // Shift by the table entry for the text byte under the pattern's last position: for
        // "<row>" that is 4 after '<', 3 after 'r', 2 after 'o', 1 after 'w', and 5 after '>' or
        // any byte absent from the tag.
        pos += skip[lower(text[pos + n - 1])];
    }
    return -1;
}

const XMLFile::SkipTable& XMLFile::skipTableFor(QByteArrayView tag) const
{
    for (const SkipTable& t : m_tables)
        if (t.pattern.size() == tag.size() && t.pattern.compare(tag, Qt::CaseInsensitive) == 0)
            return t;
    // Boyer-Moore-Horspool over lower-cased bytes.
    SkipTable t;
    const qint64 n = tag.size();
    t.pattern = QByteArray(n, '\0');
    for (qint64 k = 0; k < n; ++k)
        t.pattern[k] = char(lower(uchar(tag[k])));
    t.skip.fill(n);
    for (qint64 k = 0; k < n - 1; ++k)
        t.skip[uchar(t.pattern[k])] = n - 1 - k;
    // The cache keeps at most 32 tables, dropping the oldest.
    if (m_tables.size() >= 32)
        m_tables.erase(m_tables.begin());
    m_tables.push_back(std::move(t));
    return m_tables.back();
}

QByteArray XMLFile::copy(qint64 begin, qint64 end) const
{
    return view(begin, end).toByteArray();
}

QByteArrayView XMLFile::view(qint64 begin, qint64 end) const
{
    // Clamping turns out-of-range requests into empty ones: on a 50-byte view, [-5, 100) gives [0,
    // 50) and [60, 70) gives an empty view at 50.
    begin = qBound<qint64>(0, begin, m_size);
    end = qBound<qint64>(begin, end, m_size);
    return QByteArrayView(m_data + begin, end - begin);
}

} // namespace qv
