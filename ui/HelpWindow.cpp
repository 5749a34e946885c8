/*
 * Builds the help window: a search row above a text browser that holds the manual, read from a
 * file and rendered as Markdown. ShowContents, ShowSearch and ShowHowToUseHelp each raise the
 * window through Present, then set the cursor, the scroll position and the focus. Searching goes
 * through Find, which uses the browser's own find from its text cursor and wraps round once.
 * FindFromField feeds Find from the field and shows or clears "Not found". Enter, Shift+Enter,
 * each edit of the field and the standard find-next key all lead to FindFromField.
 */
#include "ui/HelpWindow.h"

#include "files/ProgramFolder.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qv {

QString ManualFileName()
{
    return ProgramFolder::Path() + QStringLiteral("manual.md");
}

THelpWindow::THelpWindow(const QString& manualFile, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Quorvane Help"));
    resize(760, 640);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtHelpSearch"));
    m_search->setPlaceholderText(QStringLiteral("Find in the manual (Enter: next, Shift+Enter: previous)"));
    m_search->setClearButtonEnabled(true);
    m_searchState = new QLabel(this);
    m_searchState->setObjectName(QStringLiteral("lblHelpSearch"));

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    // Links to outside targets open in the system's browser instead of replacing the manual.
    m_browser->setOpenExternalLinks(true);

    // A manual that cannot be opened does not stop the window. The browser shows the path and Qt's
    // error text instead.
    QFile file(manualFile);
    if (file.open(QIODevice::ReadOnly))
        m_browser->setMarkdown(QString::fromUtf8(file.readAll()));
    else
        m_browser->setPlainText(QStringLiteral("The user manual %1 cannot be read: %2").arg(manualFile, file.errorString()));

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search:"), this));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchState);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_browser, 1);

    connect(m_search, &QLineEdit::returnPressed, this, [this] { FindFromField(false); });
    // Each new letter searches again from where the last match began.
    connect(m_search, &QLineEdit::textEdited, this, [this] {
        // QTextBrowser::find searches forward from the end of the current selection. Collapsing
        // the cursor to the selection's start lets a longer text match again at the same place:
        // "ab" found at 10, then typed on to "abc", is searched for from 10 and is found there
        // again.
        QTextCursor cursor = m_browser->textCursor();
        cursor.setPosition(cursor.selectionStart());
        m_browser->setTextCursor(cursor);
        FindFromField(false);
    });
    auto* previous = new QAction(this);
    // Shift+Return and the keypad's Shift+Enter search backward. The WidgetShortcut context limits
    // them to the search field, so the browser keeps its own keys.
    previous->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)});
    previous->setShortcutContext(Qt::WidgetShortcut);
    connect(previous, &QAction::triggered, this, [this] { FindFromField(true); });
    m_search->addAction(previous);
    auto* findNext = new QAction(this);
    // This action is added to the whole window, so the platform's find-next key repeats the search
    // from the browser too.
    findNext->setShortcuts(QKeySequence::FindNext);
    connect(findNext, &QAction::triggered, this, [this] { FindFromField(false); });
    addAction(findNext);
}

void THelpWindow::Present()
{
    show();
    raise();
    activateWindow();
}

void THelpWindow::ShowContents()
{
    Present();
    // Moving the cursor drops any selection, so the next search starts at the top. The scroll bar
    // is reset separately so that the view shows the top as well.
    m_browser->moveCursor(QTextCursor::Start);
    m_browser->verticalScrollBar()->setValue(0);
    m_browser->setFocus();
}

void THelpWindow::ShowSearch()
{
    Present();
    m_search->setFocus();
    m_search->selectAll();
}

void THelpWindow::ShowHowToUseHelp()
{
    Present();
    ScrollToHeading(HowToUseHelpHeading());
    m_browser->setFocus();
}

void THelpWindow::ScrollToHeading(const QString& heading)
{
    QTextDocument* document = m_browser->document();
    // Only heading blocks whose whole text equals heading count, and the first one wins. When none
    // matches, neither the cursor nor the view moves.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text() != heading)
            continue;
        QTextCursor cursor(block);
        m_browser->setTextCursor(cursor);
        const QRectF where = document->documentLayout()->blockBoundingRect(block);
        // Sets the scroll bar to the block's top so that the heading sits at the top of the view,
        // not merely somewhere inside it.
        m_browser->verticalScrollBar()->setValue(int(where.top()));
        return;
    }
}

bool THelpWindow::Find(const QString& text, bool backward)
{
    // An empty text finds nothing and leaves the cursor where it was.
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (m_browser->find(text, flags))
        return true;
    // Round the end (or the start) and once more.
    m_browser->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    // Failing here means the manual holds no match at all, and the cursor is left at the start (or
    // the end).
    return m_browser->find(text, flags);
}

void THelpWindow::FindFromField(bool backward)
{
    const QString text = m_search->text();
    const bool found = Find(text, backward);
    // An empty field clears the label instead of reporting "Not found".
    m_searchState->setText(text.isEmpty() || found ? QString() : QStringLiteral("Not found"));
}

} // namespace qv
