#pragma once

// The prompt "Use settings": the line settings a search found, and whether
// they go to both sides.

#include "portconfig/FindLineSettings.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace qv {

class TfrmUseSettings : public QDialog {
    Q_OBJECT
public:
    TfrmUseSettings(QWidget* owner, const TCandidateTexts& texts);

    // "Save as DTE and DCE settings", ticked when the prompt opens.
    bool UseBoth() const;
    TUseSettingsAnswer Answer() const { return m_answer; }

    void reject() override;

private:
    void answer(TUseSettingsAnswer answer);

    QCheckBox* m_useBoth = nullptr;
    TUseSettingsAnswer m_answer = TUseSettingsAnswer::Cancel;
};

// Shows the prompt modally; useBoth takes the check box's state whatever the
// answer. Escape and closing the window answer Cancel.
TUseSettingsAnswer AskUseSettings(QWidget* owner, const TCandidateTexts& texts, bool& useBoth);

} // namespace qv
