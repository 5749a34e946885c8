/*
 * Provides the modeless Find dialog and the finder behind the Search commands. The finder creates
 * the dialog on first use and connects its Find signal to FindDialog1Find. That handler passes the
 * dialog's text and options to the data display's Find, reports the result on the dialog's status
 * line and, after a hit, moves the dialog off the match. FindEnabled reports searching as possible
 * only when the display has lines and both ports are inactive.
 */
#include "ui/FindDialog.h"

#include "engine/MonitorEngine.h"
#include "ui/DataDisplay.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Find"));
    // Modeless, so the display stays usable while the dialog is open.
    setModal(false);

    edtFindText = new QLineEdit(this);
    edtFindText->setObjectName(QStringLiteral("edtFindText"));
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(edtFindText);

    chkWholeWord = new QCheckBox(QStringLiteral("&Whole word"), this);
    chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    radUp = new QRadioButton(QStringLiteral("&Up"), direction);
    radUp->setObjectName(QStringLiteral("radUp"));
    radDown = new QRadioButton(QStringLiteral("&Down"), direction);
    radDown->setObjectName(QStringLiteral("radDown"));
    radDown->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(radUp);
    directionLayout->addWidget(radDown);

    btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefault(true);
    // The button stays disabled until there is text, so neither the button nor F3 starts an empty
    // search.
    btnFindNext->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));

    auto* options = new QVBoxLayout;
    options->addWidget(chkWholeWord);
    options->addWidget(chkMatchCase);
    options->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnCancel);
    buttons->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(edtFindText, 0, 1, 1, 2);
    grid->addLayout(options, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(m_status, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    // The dialog is 80 pixels wider than the layout asks for, which gives the text field more
    // room.
    resize(sizeHint().width() + 80, sizeHint().height());

    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::Find);
    // The window's "Find next" key works in the dialog too.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, btnFindNext, &QPushButton::click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtFindText, &QLineEdit::textChanged, this, [this](const QString& text) {
        btnFindNext->setEnabled(!text.isEmpty());
        // Editing the text clears a previous "Not found".
        ShowFound(true);
    });
    // A "Not found" belongs to the search that gave it.
    for (QAbstractButton* option : {static_cast<QAbstractButton*>(chkWholeWord), static_cast<QAbstractButton*>(chkMatchCase),
                                    static_cast<QAbstractButton*>(radUp)})
        connect(option, &QAbstractButton::toggled, this, [this] { ShowFound(true); });
}

QString TFindDialog::FindText() const
{
    return edtFindText->text();
}

SearchOptions TFindDialog::Options() const
{
    // The first field is true for a downward search.
    return {radDown->isChecked(), chkMatchCase->isChecked(), chkWholeWord->isChecked()};
}

void TFindDialog::ShowFound(bool found)
{
    m_status->setText(found ? QString() : QStringLiteral("Not found"));
}

QString TFindDialog::Status() const
{
    return m_status->text();
}

// --- The "&Search" commands ------------------------------------------------

TDisplayFinder::TDisplayFinder(TDataDisplay& display, const MonitorEngine& engine, QWidget* window)
    : QObject(window), m_display(display), m_engine(engine), m_window(window)
{
}

bool TDisplayFinder::PortsClosed() const
{
    // One active side is enough to make this false.
    return !m_engine.DTEComms().Active() && !m_engine.DCEComms().Active();
}

bool TDisplayFinder::FindEnabled() const
{
    return m_display.LineCount() > 0 && PortsClosed();
}

TFindDialog& TDisplayFinder::EnsureDialog()
{
    // The dialog is created once and parented to the window, so it keeps its text and options
    // between uses.
    if (!m_dialog) {
        m_dialog = new TFindDialog(m_window);
        connect(m_dialog, &TFindDialog::Find, this, &TDisplayFinder::FindDialog1Find);
    }
    return *m_dialog;
}

void TDisplayFinder::mniFindClick()
{
    TFindDialog& dialog = EnsureDialog();
    const TextRange selection = m_display.Selection();
    // Only a selection within a single line becomes the search text; a selection over several
    // lines leaves the previous text.
    if (m_display.HasSelection() && selection.start.line == selection.end.line)
        dialog.edtFindText->setText(m_display.SelectedText());
    dialog.ShowFound(true);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.edtFindText->setFocus();
    // The text is selected so that typing replaces it.
    dialog.edtFindText->selectAll();
}

void TDisplayFinder::mniFindNextClick()
{
    // With no text yet, Find next opens the dialog instead of searching.
    if (EnsureDialog().FindText().isEmpty())
        mniFindClick();
    else
        FindDialog1Find();
}

bool TDisplayFinder::FindDialog1Find()
{
    TFindDialog& dialog = EnsureDialog();
    // A display in display-only mode is taken out of it before searching, but only while both
    // ports are closed.
    if (m_display.DisplayOnly() && PortsClosed())
        m_display.SetDisplayOnly(false);
    const bool found = m_display.Find(dialog.FindText(), dialog.Options());
    dialog.ShowFound(found);
    // The dialog is moved only while it is shown; a Find next with the dialog hidden just
    // searches.
    if (found && dialog.isVisible())
        MoveDialogOffMatch();
    return found;
}

void TDisplayFinder::MoveDialogOffMatch()
{
    constexpr int Gap = 8;
    // The match's rectangle is in viewport coordinates and is mapped to global ones so it can be
    // compared with the dialog's frame.
    const QRect match = m_display.RangeRect(m_display.Selection());
    const QRect onScreen(m_display.viewport()->mapToGlobal(match.topLeft()), match.size());
    const QRect frame = m_dialog->frameGeometry();
    // A dialog that does not cover the match stays where the user put it.
    if (!frame.intersects(onScreen))
        return;
    // Above the match where the screen has room, otherwise below it.
    const QRect screen = m_dialog->screen()->availableGeometry();
    // Example: a match whose top is at 500, with a dialog frame 200 high and a gap of 8, gives
    // 292; that is used if the screen's top is at or above 292, otherwise the dialog goes 8 pixels
    // below the match.
    const int above = onScreen.top() - Gap - frame.height();
    m_dialog->move(frame.left(), above >= screen.top() ? above : onScreen.bottom() + 1 + Gap);
}

} // namespace qv
