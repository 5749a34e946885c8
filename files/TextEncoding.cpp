#include "files/TextEncoding.h"

#include <QStringDecoder>

#include <type_traits>

namespace qv {
namespace {

bool IsAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

} // namespace

QByteArrayView FileTextBytes(QAnyStringView text, QByteArray& storage)
{
    return text.visit([&storage](auto view) -> QByteArrayView {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            storage = view.toLocal8Bit(); // ASCII has a fast path inside
            return storage;
        } else {
            // Latin-1 and UTF-8 views share their bytes when they are ASCII.
            const QByteArrayView bytes(view.data(), view.size());
            if (IsAscii(bytes))
                return bytes;
            storage = view.toString().toLocal8Bit();
            return storage;
        }
    });
}

QString FileTextFromBytes(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    // Stateless, and a leading byte-order mark kept as a character: each
    // call reads its bytes whole.
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace qv
