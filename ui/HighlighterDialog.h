#pragma once

// The highlighter editor ("Highlight"): the theme grid with its navigator
// bar and "Select", and under it the keyword panel of the current theme
// (keyword grid, navigator bar, property panel). The rules live in
// THighlighterEditor; this window only hosts views and buttons.
//
// Every way of closing (Select, the close button, Escape) asks "Commit all
// changes before closing?" when something is unsaved: Yes saves both files
// and closes (a failed save is shown and the window stays open), No closes,
// Cancel stays.

#include "highlight/HighlighterEditor.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>

class QCheckBox;
class QLabel;
class QTableView;
class QToolBar;

namespace qv {

class TColorBox;

class TfrmHighlighter : public QDialog {
    Q_OBJECT
public:
    // The commit question; tests answer it without a message box.
    using CommitQuestion = std::function<QMessageBox::StandardButton(QWidget* parent)>;

    // Loads both files from the program folder (see ProgramFolder).
    explicit TfrmHighlighter(QWidget* owner);

    THighlighterEditor& Editor() { return m_editor; }

    // The expand button of the current theme row: opens the keyword panel
    // (after posting the theme row), or closes it again.
    void ToggleKeywordPanel();
    bool KeywordPanelShown() const;

    // "Select": close with the OK result, through the commit question.
    void dxSelectClick();

    void done(int result) override;

    CommitQuestion AskCommit;

    QToolBar* HighlighterBar = nullptr;
    QToolBar* KeyWordBar = nullptr;
    QTableView* grdThemes = nullptr;
    QTableView* grdKeywords = nullptr;
    QWidget* pnlKeywords = nullptr;
    QLabel* lblMessage = nullptr;
    std::vector<QCheckBox*> chkFlags; // in the order of KeywordFlagColumns
    TColorBox* cbxFGColor = nullptr;
    TColorBox* cbxBGColor = nullptr;

private:
    bool FormCloseQuery();
    QToolBar* createNavigator(const QString& name, MemTableModel& model, QTableView* grid);
    QTableView* createGrid(MemTableModel& model, const std::vector<int>& widths);
    QWidget* createPropertyPanel();
    void bindGrid(QTableView* grid, MemTableModel& model);
    void showModelError(const MemTableModel& model);
    void commitOpenEditor();
    void loadProperties();

    THighlighterEditor m_editor;
    QString m_loadError;
};

// Runs the editor on the theme named currentTheme (when there is one) and
// returns the name of the theme selected with "Select", or empty text when
// the window was closed otherwise.
QString EditHighlightThemes(QWidget* parent, const QString& currentTheme);

} // namespace qv
