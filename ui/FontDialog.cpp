#include "ui/FontDialog.h"

#include "ui/ColorBox.h"

#include <QLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv {
namespace {

// The dialog finds a font's style in its list by name and calls a plain font
// "Normal"; in a family whose plain face is named otherwise ("Book", say) it
// would open on the first style of the list, often an oblique one. So the
// font is named by its own family's style.
QFont WithStyleName(QFont font)
{
    if (!font.styleName().isEmpty())
        return font;
    for (const QString& style : QFontDatabase::styles(font.family())) {
        const QFont face = QFontDatabase::font(font.family(), style, font.pointSize());
        if (face.style() == font.style() && face.weight() == font.weight()) {
            font.setStyleName(style);
            break;
        }
    }
    return font;
}

void SetTextColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

} // namespace

TFontDialog::TFontDialog(const TFontChoice& start, FontApply apply, QWidget* parent)
    : QFontDialog(WithStyleName(start.font), parent)
    , m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("FontDialog1"));
    // The native dialog has no room for the colour or an extra button.
    setOption(QFontDialog::DontUseNativeDialog);

    cbxColor = new TColorBox(this);
    cbxColor->setObjectName(QStringLiteral("cbxColor"));
    cbxColor->SetColor(TColorFromColor(start.color));
    // "&Cancel" has the C.
    auto* colourLabel = new QLabel(QStringLiteral("Co&lour"), this);
    colourLabel->setBuddy(cbxColor);
    // The colour goes with the other effects, under "Underline".
    QLayout* host = layout();
    if (const auto* effect = findChild<QCheckBox*>(); effect && effect->parentWidget()->layout())
        host = effect->parentWidget()->layout();
    host->addWidget(colourLabel);
    host->addWidget(cbxColor);
    connect(cbxColor, &QComboBox::currentIndexChanged, this, &TFontDialog::ShowColourInSample);
    ShowColourInSample();

    if (auto* buttons = findChild<QDialogButtonBox*>()) {
        // A standard button, so it looks like "OK" and "Cancel" beside it.
        btnApply = buttons->addButton(QDialogButtonBox::Apply);
        btnApply->setText(QStringLiteral("&Apply"));
        btnApply->setObjectName(QStringLiteral("btnApply"));
        connect(btnApply, &QPushButton::clicked, this, &TFontDialog::FontDialog1Apply);
    }
    // The lists show a handful of rows at the dialog's own size, fewer still
    // with the colour added under the effects.
    resize(640, 460);
}

TFontChoice TFontDialog::CurrentChoice() const
{
    return {currentFont(), ColorFromTColor(cbxColor->Color())};
}

TFontChoice TFontDialog::SelectedChoice() const
{
    return {selectedFont(), ColorFromTColor(cbxColor->Color())};
}

void TFontDialog::FontDialog1Apply()
{
    if (m_apply)
        m_apply(CurrentChoice());
}

void TFontDialog::ShowColourInSample()
{
    if (auto* sample = findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit")))
        SetTextColour(*sample, ColorFromTColor(cbxColor->Color()));
}

void RunFontDialog(QWidget* parent, const TFontChoice& start, const FontApply& apply)
{
    TFontDialog dialog(start, apply, parent);
    if (dialog.exec() == QDialog::Accepted && apply)
        apply(dialog.SelectedChoice());
}

void GiveFont(QWidget& panel, const TFontChoice& choice)
{
    panel.setFont(choice.font);
    SetTextColour(panel, choice.color);
}

} // namespace qv
