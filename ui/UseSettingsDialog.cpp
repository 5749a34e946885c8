/*
 * Builds and runs the modal "Use settings" prompt, which shows four detected line settings as
 * read-only labels, a check box ticked when the prompt opens, and OK, Cancel and Ignore buttons.
 * Every button goes through answer(), which stores the choice and closes the dialog. reject()
 * covers the other ways out, so m_answer is set however the dialog ends. AskUseSettings builds the
 * dialog on the stack, runs it, and reads both results before it goes out of scope.
 */
#include "ui/UseSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qv {

TfrmUseSettings::TfrmUseSettings(QWidget* owner, const TCandidateTexts& texts) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmUseSettings"));
    setWindowTitle(QStringLiteral("Use settings"));

    auto* detected = new QGroupBox(QStringLiteral("Detected settings"), this);
    auto* rows = new QFormLayout(detected);
    // Each label is parented to the group box, so Qt deletes it with the dialog. The object name
    // lets code find a label by name.
    const auto row = [&](const char* name, const QString& label, const QString& value) {
        auto* text = new QLabel(value, detected);
        text->setObjectName(QLatin1String(name));
        rows->addRow(label, text);
    };
    row("lblBaudRate", QStringLiteral("Baud rate"), texts.BaudRate);
    row("lblDataBits", QStringLiteral("Data bits"), texts.DataBits);
    row("lblStopBits", QStringLiteral("Stop bits"), texts.StopBits);
    row("lblParity", QStringLiteral("Parity"), texts.Parity);

    m_useBoth = new QCheckBox(QStringLiteral("Save as DTE and DCE settings"), this);
    m_useBoth->setObjectName(QStringLiteral("chkUseBoth"));
    m_useBoth->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps the box's own accepted and rejected signals out of play, so answer() alone
    // decides the result. The returned button lets the caller make it the default.
    const auto button = [&](const char* name, const QString& text, TUseSettingsAnswer result) {
        QPushButton* push = buttons->addButton(text, QDialogButtonBox::ActionRole);
        push->setObjectName(QLatin1String(name));
        connect(push, &QPushButton::clicked, this, [this, result] { answer(result); });
        return push;
    };
    button("btnOK", QStringLiteral("&OK"), TUseSettingsAnswer::OK)->setDefault(true);
    button("btnCancel", QStringLiteral("&Cancel"), TUseSettingsAnswer::Cancel);
    button("btnIgnore", QStringLiteral("&Ignore"), TUseSettingsAnswer::Ignore);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(detected);
    layout->addWidget(m_useBoth);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Centred on the screen, not on the dialog that asks.
    adjustSize();
    // adjustSize runs first so rect() has the final size. Subtracting its centre from the screen's
    // centre puts the dialog's middle on the screen's middle. If there is no primary screen, the
    // position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TfrmUseSettings::UseBoth() const
{
    return m_useBoth->isChecked();
}

void TfrmUseSettings::answer(TUseSettingsAnswer answer)
{
    m_answer = answer;
    // For example, Ignore gives Accepted and Cancel gives Rejected, so exec() alone cannot tell OK
    // from Ignore; callers must use Answer().
    done(answer == TUseSettingsAnswer::Cancel ? Rejected : Accepted);
}

void TfrmUseSettings::reject()
{
    // Escape and the window's close button.
    m_answer = TUseSettingsAnswer::Cancel;
    // QDialog::reject() ends the dialog with Rejected after Cancel has been stored.
    QDialog::reject();
}

TUseSettingsAnswer AskUseSettings(QWidget* owner, const TCandidateTexts& texts, bool& useBoth)
{
    TfrmUseSettings prompt(owner, texts);
    prompt.exec();
    // Read while the prompt still exists; it is destroyed when this function returns.
    useBoth = prompt.UseBoth();
    return prompt.Answer();
}

} // namespace qv
