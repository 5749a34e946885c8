#pragma once

// Read-only view of a data-packet file's bytes, mapped into memory (never
// copied), with a case-insensitive search for tag texts.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <array>
#include <vector>

#include "highlight/XMLDatasetError.h"

namespace qv {

class XMLFile
{
public:
    XMLFile() = default;
    ~XMLFile();
    XMLFile(const XMLFile&) = delete;
    XMLFile& operator=(const XMLFile&) = delete;

    // Opens `fileName` and maps it read-only. Throws EXMLDatasetError with
    // "No FileName Given...", "<name>\rDoes NOT Exist...",
    // "<name>\rCould NOT be Opened For Reading...", "MapFile Could not be
    // opened." (an empty file cannot be mapped) or "Invalid Stream" (after
    // leading bytes 0..13 the file does not start with "<?xml ").
    void open(const QString& fileName);
    // Views a block of memory owned by the caller instead of a file; the
    // block must outlive the view. Same checks as open() after the mapping.
    void openMemory(const char* data, qint64 size);
    // Unmaps and forgets; throws "Unmap Unsuccessful; error no: <n>" when
    // the system refuses to release the mapping.
    void release();
    bool isOpen() const { return m_data != nullptr; }

    qint64 size() const { return m_size; }
    const char* data() const { return m_data; }

    // Position of the first occurrence of `tag` (ignoring ASCII letter case)
    // lying wholly within [begin, end), or -1. Uses a skip-table search.
    // Throws "Nothing to search For...", "Nothing to search in..." and
    // "Begin position can not exceed End position".
    qint64 find(QByteArrayView tag, qint64 begin, qint64 end) const;
    // The bytes in [begin, end), clamped to the view.
    QByteArray copy(qint64 begin, qint64 end) const;
    // The same bytes, left in place.
    QByteArrayView view(qint64 begin, qint64 end) const;

private:
    // Lower-cased tag and its Boyer-Moore-Horspool skip table.
    struct SkipTable {
        QByteArray pattern;
        std::array<qint64, 256> skip;
    };
    const SkipTable& skipTableFor(QByteArrayView tag) const;
    void checkStart() const;

    // The reader searches for a dozen tag texts millions of times; their
    // tables are built once per view.
    mutable std::vector<SkipTable> m_tables;

    QFile m_file;
    uchar* m_map = nullptr;
    const char* m_data = nullptr;
    qint64 m_size = 0;
};

} // namespace qv
