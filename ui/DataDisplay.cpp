#include "ui/DataDisplay.h"

#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>

namespace qv {

// Colours every whole-word occurrence of the display's keywords in each
// block as it is laid out.
class KeywordHighlighter : public QSyntaxHighlighter {
public:
    explicit KeywordHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

    void SetKeywords(const QList<DisplayKeyword>& keywords)
    {
        m_formats.clear();
        QStringList alternatives;
        for (const DisplayKeyword& keyword : keywords) {
            if (keyword.word.isEmpty())
                continue;
            QTextCharFormat format;
            format.setForeground(keyword.colour);
            if (keyword.bold)
                format.setFontWeight(QFont::Bold);
            format.setFontItalic(keyword.italic);
            format.setFontUnderline(keyword.underline);
            if (!m_formats.contains(keyword.word))
                alternatives << QRegularExpression::escape(keyword.word);
            m_formats.insert(keyword.word, format);
        }
        // Longer words first, so a keyword is not cut short by its prefix.
        std::sort(alternatives.begin(), alternatives.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        m_pattern = alternatives.isEmpty()
                        ? QRegularExpression()
                        : QRegularExpression(QStringLiteral("\\b(?:%1)\\b").arg(alternatives.join(u'|')));
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override
    {
        if (m_formats.isEmpty())
            return;
        auto matches = m_pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()),
                      m_formats.value(match.captured()));
        }
    }

private:
    QHash<QString, QTextCharFormat> m_formats;
    QRegularExpression m_pattern;
};

TDataDisplay::TDataDisplay(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("lbxComms"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(DefaultFont());
    document()->setDocumentMargin(2);
    SetDisplayOnly(true);
}

TDataDisplay::~TDataDisplay() = default;

QFont TDataDisplay::DefaultFont()
{
    // Courier New where present, else the first fixed-pitch family at hand.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QStringList candidates = {QStringLiteral("Courier New"), fixed.family(), QStringLiteral("DejaVu Sans Mono"),
                                    QStringLiteral("Liberation Mono"), QStringLiteral("Nimbus Mono PS")};
    QFont font = fixed;
    for (const QString& family : candidates) {
        if (QFontDatabase::families().contains(family) && QFontDatabase::isFixedPitch(family)) {
            font = QFont(family);
            break;
        }
    }
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(8);
    return font;
}

QTextCursor TDataDisplay::EndCursor()
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

void TDataDisplay::AddLine(const QString& text)
{
    QTextCursor cursor = EndCursor();
    if (m_count > 0)
        cursor.insertBlock();
    cursor.insertText(text);
    ++m_count;
}

void TDataDisplay::AppendToLastLine(const QString& text)
{
    if (m_count == 0) {
        AddLine(text);
        return;
    }
    EndCursor().insertText(text);
}

void TDataDisplay::DeleteFirstLine()
{
    if (m_count == 0)
        return;
    if (m_count == 1) {
        Clear();
        return;
    }
    QTextCursor cursor(document()->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    --m_count;
}

QString TDataDisplay::LastLine() const
{
    return m_count == 0 ? QString() : document()->lastBlock().text();
}

QString TDataDisplay::Line(int index) const
{
    if (index < 0 || index >= m_count)
        return QString();
    return document()->findBlockByNumber(index).text();
}

QStringList TDataDisplay::Lines() const
{
    QStringList lines;
    if (m_count == 0)
        return lines;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void TDataDisplay::BeginUpdate()
{
    if (m_updateDepth++ > 0)
        return;
    // One edit block: the document reports its changes, and the view lays
    // them out, once at the end. The viewport does not paint in between.
    QTextCursor(document()).beginEditBlock();
    viewport()->setUpdatesEnabled(false);
}

void TDataDisplay::EndUpdate()
{
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    QTextCursor(document()).endEditBlock();
    viewport()->setUpdatesEnabled(true);
    if (m_scrollPending) {
        m_scrollPending = false;
        ScrollToEnd();
    }
}

void TDataDisplay::ScrollToEnd()
{
    // Inside an update the layout is not known yet: scroll when it is.
    if (m_updateDepth > 0) {
        m_scrollPending = true;
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TDataDisplay::SetDisplayOnly(bool on)
{
    m_displayOnly = on;
    if (on) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
        setTextInteractionFlags(Qt::NoTextInteraction);
    } else {
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

void TDataDisplay::Clear()
{
    // Through a cursor, so that a clear inside an update joins its edit block.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    m_count = 0;
}

void TDataDisplay::SetKeywords(const QList<DisplayKeyword>& keywords)
{
    m_keywords = keywords;
    if (!m_highlighter)
        m_highlighter = new KeywordHighlighter(document());
    m_highlighter->SetKeywords(keywords);
}

} // namespace qv
