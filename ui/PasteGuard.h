#pragma once

// Multi-line text fields that survive an empty clipboard. Qt 6.4's text
// controls crash (QWidgetTextControl::insertFromMimeData) when asked to
// insert clipboard or drop data that carries no format at all, which is what
// an X server hands over for an empty clipboard. Such data is refused here
// before it reaches Qt; anything with a format goes through unchanged.

#include <QMimeData>

namespace qv {

// True when Qt's text controls may be given the data.
inline bool UsableMimeData(const QMimeData* source)
{
    return source && !source->formats().isEmpty();
}

// Edit is QPlainTextEdit or QTextEdit (or a class derived from them).
template <typename Edit>
class TPasteGuarded : public Edit {
public:
    using Edit::Edit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return UsableMimeData(source) && Edit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (UsableMimeData(source))
            Edit::insertFromMimeData(source);
    }
};

} // namespace qv
