#pragma once

// Finding a text in the lines of a line store, from a caret position. A
// match lies within one line. QtCore only.
//
// Forward: the rest of the caret's line from the caret is searched, then each
// following line from its start; the first match wins. Backward: the caret's
// line up to the caret (the match ends at the caret or before it), then each
// preceding line in full; the last match in the searched part wins. Whole
// word: the match begins at the start of its line or after a word separator
// and ends at the end of its line or before one (IsWordSeparator).

#include "ui/LineStore.h"

#include <compare>
#include <optional>

namespace qv {

struct TextPosition {
    qsizetype line = 0;   // index in the store
    qsizetype column = 0; // characters from the start of the line

    auto operator<=>(const TextPosition&) const = default;
};

struct TextRange {
    TextPosition start;
    TextPosition end; // just after the last character

    bool operator==(const TextRange&) const = default;
};

struct SearchOptions {
    bool forward = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// The match nearest to from in the direction asked, or nothing (also for an
// empty text).
std::optional<TextRange> FindText(const LineStore& lines, QStringView text, TextPosition from,
                                  const SearchOptions& options);

} // namespace qv
