#include "ui/TracePanel.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace qv {

TTracePanel::TTracePanel(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Memo1"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(DefaultFont());
    setStatusTip(QStringLiteral("Action list"));
    setToolTip(QStringLiteral("Action list"));
}

QFont TTracePanel::DefaultFont()
{
    const QString preferred = QStringLiteral("Arial");
    QFont font = QFontDatabase::families().contains(preferred) ? QFont(preferred)
                                                              : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

void TTracePanel::AddLine(const QString& text)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (m_count > 0)
        cursor.insertBlock();
    cursor.insertText(text);
    ++m_count;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TTracePanel::DeleteFirstLine()
{
    if (m_count <= 1) {
        Clear();
        return;
    }
    QTextCursor cursor(document()->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    --m_count;
}

void TTracePanel::Clear()
{
    clear();
    m_count = 0;
}

QStringList TTracePanel::Lines() const
{
    QStringList lines;
    if (m_count == 0)
        return lines;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

} // namespace qv
