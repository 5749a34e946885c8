#include "ui/DataDisplay.h"

#include "ui/DesignFont.h"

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
    : TLineView(QStringLiteral("lbxComms"), DefaultFont(), parent)
{
    document()->setDocumentMargin(2);
    SetDisplayOnly(true);
}

TDataDisplay::~TDataDisplay() = default;

QFont TDataDisplay::DefaultFont()
{
    // "Liberation Mono" has the measures of "Courier New".
    return DesignFont({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                       QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Nimbus Mono PS")},
                      QFontDatabase::systemFont(QFontDatabase::FixedFont), QFont::TypeWriter);
}

void TDataDisplay::AddLine(const QString& text)
{
    AppendLine(text);
}

void TDataDisplay::AppendToLastLine(const QString& text)
{
    if (LineCount() == 0) {
        AppendLine(text);
        return;
    }
    EndCursor().insertText(text);
}

void TDataDisplay::DeleteFirstLine()
{
    RemoveFirstLine();
}

QString TDataDisplay::LastLine() const
{
    return LineCount() == 0 ? QString() : document()->lastBlock().text();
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
    ensureCursorVisible();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // A long line scrolls the view sideways to its caret; once the caret fits
    // without that, the view goes back so the time stamps are seen again.
    QScrollBar* sideways = horizontalScrollBar();
    if (sideways->value() > 0 && cursorRect().right() + sideways->value() < viewport()->width())
        sideways->setValue(0);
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
    RemoveAllLines();
}

void TDataDisplay::SetKeywords(const QList<DisplayKeyword>& keywords)
{
    if (!m_highlighter)
        m_highlighter = new KeywordHighlighter(document());
    m_highlighter->SetKeywords(keywords);
}

} // namespace qv
