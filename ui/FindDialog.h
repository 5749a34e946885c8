#pragma once

// Finding text in the data display: the find dialog (FindDialog1) and the
// commands of the "&Search" menu around it.
//
// The dialog is non-modal: it stays open beside the window while the user
// searches, and each "&Find Next" searches on from the display's caret
// (LineView.h says how a match is found, selected and scrolled into view);
// when the dialog would hide the match, it moves out of its way.
// When nothing is found nothing changes in the display; the dialog says "Not
// found" under its fields until the text or an option changes. No message
// box is ever shown.

#include "ui/LineSearch.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class MonitorEngine;
class TDataDisplay;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    // Starts with an empty text, the direction Down and both options off.
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    // Down searches forward; "Match case" and "Whole word" as checked.
    SearchOptions Options() const;
    // Shows or clears "Not found".
    void ShowFound(bool found);
    QString Status() const;

    QLineEdit* edtFindText = nullptr;
    QCheckBox* chkWholeWord = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QRadioButton* radUp = nullptr;
    QRadioButton* radDown = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    // "&Find Next" was pressed (or Enter, with a text to find).
    void Find();

private:
    QLabel* m_status = nullptr;
};

// The "&Search" menu's commands on the data display.
class TDisplayFinder : public QObject {
    Q_OBJECT
public:
    // The dialog is made on first use, as a child of window.
    TDisplayFinder(TDataDisplay& display, const MonitorEngine& engine, QWidget* window);

    // Whether "Find ..." and "Find next" are enabled, as the "&Search" menu
    // opens: the display holds at least one line and neither port is open.
    bool FindEnabled() const;
    // mniFindClick: shows the dialog and brings it to the front, its text
    // selected so that typing replaces it. Text selected in the display
    // within one line becomes the text to find.
    void mniFindClick();
    // mniFindNextClick: FindDialog1Find with the dialog's text and options,
    // whether or not the dialog is shown. While there is no text to find yet
    // the dialog is shown instead, so that the key never does nothing.
    void mniFindNextClick();
    // FindDialog1Find: searches the display from its caret. With both ports
    // closed a display still in display-only mode (a file reviewed before the
    // first Stop) leaves it first, so that the match shows selected. Returns
    // whether a match was found.
    bool FindDialog1Find();

    // The dialog, or nullptr before the first use.
    TFindDialog* Dialog() const { return m_dialog; }

private:
    TFindDialog& EnsureDialog();
    // A shown dialog that covers the match moves above it, or below it
    // when the screen has no room above.
    void MoveDialogOffMatch();
    bool PortsClosed() const;

    TDataDisplay& m_display;
    const MonitorEngine& m_engine;
    QWidget* m_window;
    QPointer<TFindDialog> m_dialog;
};

} // namespace qv
