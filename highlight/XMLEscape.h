#pragma once

// Character entities of data-packet attribute values. Entities may be
// written and read without their closing ";" (the files this program writes
// do so), in which case a ";" after an entity is an ordinary character.

#include <QByteArray>

namespace qv {

// Replaces '"', '&', '\'', '<' and '>' with "&quot", "&amp", "&apos", "&lt"
// and "&gt" (each followed by ";" unless `ignoreSemicolons`); every other
// byte is copied unchanged.
QByteArray escapeText(const QByteArray& text, bool ignoreSemicolons);
void appendEscaped(QByteArray& out, const char* text, qsizetype size, bool ignoreSemicolons);

// The reverse; entity names ignore letter case. Any other text after "&"
// throws EXMLDatasetError("Invalid Escaped AnsiString").
QByteArray unescapeText(const QByteArray& text, bool ignoreSemicolons);

} // namespace qv
