// libFuzzer target: the data-packet reader must turn any bytes into either a
// table or one clear error, never a crash, an out-of-bounds read or a hang.
// A packet that loads is written back and read again.

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <exception>

#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The last byte picks reader options without changing the packet bytes.
    const uint8_t flags = size > 0 ? data[size - 1] : 0;
    qv::MemTable table;
    qv::XMLDataset store;
    store.setDataSet(&table);
    store.setFieldsByNumber(flags & 1);
    if (flags & 2)
        store.setUpdateByFieldNames(QStringLiteral("Name"));
    store.setIgnoreSemicolons(!(flags & 4));
    try {
        store.loadFromMemory(reinterpret_cast<const char*>(data), qint64(size));
    } catch (const std::exception&) {
        return 0;
    }
    try {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        store.saveToStream(&out);
        qv::MemTable again;
        qv::XMLDataset reread;
        reread.setDataSet(&again);
        reread.setFieldsByNumber(flags & 1);
        reread.setIgnoreSemicolons(!(flags & 4));
        reread.loadFromMemory(out.data().constData(), out.data().size());
    } catch (const std::exception&) {
    }
    return 0;
}
