#include "ui/FontDialog.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>

#include <memory>

namespace qv {

std::unique_ptr<QFontDialog> MakeFontDialog(QWidget* parent, const QFont& font,
                                            const std::function<void(const QFont&)>& apply)
{
    auto dialog = std::make_unique<QFontDialog>(font, parent);
    // The native dialog has no room for an extra button.
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
        QPushButton* applyButton = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
        applyButton->setObjectName(QStringLiteral("btnApply"));
        QFontDialog* raw = dialog.get();
        QObject::connect(applyButton, &QPushButton::clicked, raw, [raw, apply] {
            if (apply)
                apply(raw->currentFont());
        });
    }
    return dialog;
}

QPushButton* ApplyButtonOf(QFontDialog& dialog)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("btnApply"));
}

void RunFontDialog(QWidget* parent, const QFont& font, const std::function<void(const QFont&)>& apply)
{
    auto dialog = MakeFontDialog(parent, font, apply);
    if (dialog->exec() == QDialog::Accepted && apply)
        apply(dialog->selectedFont());
}

} // namespace qv
