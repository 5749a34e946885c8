#include "ui/LineView.h"

#include <QTextBlock>
#include <QTextCursor>

namespace qv {

TLineView::TLineView(const QString& name, const QFont& font, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(name);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(font);
}

QString TLineView::Line(int index) const
{
    if (index < 0 || index >= m_count)
        return QString();
    return document()->findBlockByNumber(index).text();
}

QStringList TLineView::Lines() const
{
    QStringList lines;
    if (m_count == 0)
        return lines;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

QTextCursor TLineView::EndCursor()
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

void TLineView::AppendLine(const QString& text)
{
    QTextCursor cursor = EndCursor();
    if (m_count > 0)
        cursor.insertBlock();
    cursor.insertText(text);
    ++m_count;
}

void TLineView::RemoveFirstLine()
{
    if (m_count <= 1) {
        RemoveAllLines();
        return;
    }
    QTextCursor cursor(document()->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    --m_count;
}

void TLineView::RemoveAllLines()
{
    // Through a cursor, so that it joins an edit block the caller has open.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    m_count = 0;
}

} // namespace qv
