#pragma once

// The read-only text panels kept as a list of lines, one text block a line:
// the data display and the trace panel. Lines are added and dropped one
// block at a time, so the cost of an edit does not grow with the text.

#include <QFont>
#include <QPlainTextEdit>
#include <QStringList>

namespace qv {

class TLineView : public QPlainTextEdit {
    Q_OBJECT
public:
    // The line at index, or an empty text when there is none.
    QString Line(int index) const;
    QStringList Lines() const;

protected:
    TLineView(const QString& name, const QFont& font, QWidget* parent);

    int LineCount() const { return m_count; }
    void AppendLine(const QString& text);
    void RemoveFirstLine();
    void RemoveAllLines();
    // A cursor at the end of the text.
    QTextCursor EndCursor();

private:
    int m_count = 0;
};

} // namespace qv
