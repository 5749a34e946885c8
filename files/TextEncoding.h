#pragma once

// The text of the program's files (CONFIG.INI, project files, capture files
// and their companions): 8-bit text in the locale's encoding, the conversion
// QString::toLocal8Bit makes (UTF-8 on today's Linux systems), so a file
// holds the same bytes for a text as the send panel puts on the wire.
//
// Reading takes the locale's encoding when the bytes are valid in it;
// otherwise (a file written in an 8-bit code page elsewhere) they read as
// Latin-1, so every byte shows as a character and none is lost.
//
// Plain ASCII, which is what rendered data is, passes without conversion.

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qv {

// The bytes that stand for text in a file: the text's own bytes when it is
// 8-bit ASCII already (no copy), otherwise a conversion held in storage.
QByteArrayView FileTextBytes(QAnyStringView text, QByteArray& storage);

// The text of bytes read from a file (one line, or a whole file).
QString FileTextFromBytes(QByteArrayView bytes);

} // namespace qv
