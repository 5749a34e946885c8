#pragma once

// The help window: the user manual (a Markdown file installed with the
// program) in a text browser, with a search field that finds text in it.

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;

namespace qv {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    // The heading of the manual's section on using this window.
    static QString HowToUseHelpHeading() { return QStringLiteral("Using the help window"); }

    // Shows the manual at manualFile; a file that cannot be read is named in
    // the window instead.
    explicit THelpWindow(const QString& manualFile, QWidget* parent = nullptr);

    // "&Contents ...": the manual from its top.
    void ShowContents();
    // "&Search for help on ...": the search field, focused.
    void ShowSearch();
    // "&How to use help ...": the section on using this window.
    void ShowHowToUseHelp();

    // Selects the next (or previous) match of text after the current one,
    // going round at the end; false when the manual has none.
    bool Find(const QString& text, bool backward = false);

    QTextBrowser& Browser() const { return *m_browser; }
    QLineEdit& SearchField() const { return *m_search; }

private:
    void Present();
    void ScrollToHeading(const QString& heading);
    void FindFromField(bool backward);

    QTextBrowser* m_browser = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_searchState = nullptr;
};

// The manual beside the program (or in its installed data folder).
QString ManualFileName();

} // namespace qv
