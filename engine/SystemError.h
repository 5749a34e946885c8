#pragma once

// How messages name a system error number.

#include <QString>

namespace qv {

// "Error 2, No such file or directory", the text in the locale's language.
QString ErrorNumberText(int error);
// "<what> (<error number>), <error text>": "Error reading dcb (5), Input/output error".
QString ErrnoMessage(const char* what, int error);

} // namespace qv
