/*
 * Edits highlight themes and their keywords, held in two MemTableModels owned by m_editor and
 * loaded from the theme and keyword files when the dialog is built. A theme grid with its
 * navigator bar sits above a keyword panel: a keyword grid, its bar, flag check boxes and two
 * colour boxes. The panel starts hidden and is opened by the expand column. Each user action first
 * commits any open cell editor, then runs a model command or sets a value, then puts the model's
 * error text in lblMessage. Closing through done() offers to save unsaved changes, and
 * EditHighlightThemes returns the current theme's name when the dialog is accepted.
 */
#include "ui/HighlighterDialog.h"

#include "files/ProgramFolder.h"
#include "highlight/HighlightTables.h"
#include "ui/ColorBox.h"
#include "ui/DialogPlacement.h"
#include "ui/MessagePresenter.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {
namespace {

using Command = MemTableModel::Command;

// The order of the buttons on both navigator bars.
constexpr Command NavigatorCommands[] = {Command::First,  Command::Prior, Command::Next, Command::Last,
                                         Command::Insert, Command::Delete, Command::Edit, Command::Post,
                                         Command::Cancel, Command::Refresh};
// Column 0 of the theme grid holds the expand arrow, so the first typed cell of a new row is
// column 1.
constexpr int ThemeNameColumn = 1;
constexpr int KeywordTextColumn = 1;

// Yes is the default. FormCloseQuery treats any answer other than Yes or No as staying open.
QMessageBox::StandardButton AskCommitChanges(QWidget* parent)
{
    return QMessageBox::question(parent, QStringLiteral("Confirm"), QStringLiteral("Commit all changes before closing?"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

// The expand button of the theme grid: an arrow on every row, turned down
// on the current row while the keyword panel is open.
class ExpandButtonDelegate : public QStyledItemDelegate {
public:
    ExpandButtonDelegate(std::function<bool(int row)> expanded, QObject* parent)
        : QStyledItemDelegate(parent), m_expanded(std::move(expanded))
    {
    }

    // The arrow is drawn over the normal cell painting, across the whole cell. m_expanded is asked
    // at paint time, so a change of state shows only after the view is repainted. Without a widget
    // there is no style and no arrow is drawn.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOption arrow;
        arrow.rect = option.rect;
        arrow.palette = option.palette;
        arrow.state = QStyle::State_Enabled;
        const QStyle* style = option.widget ? option.widget->style() : nullptr;
        if (style)
            style->drawPrimitive(m_expanded(index.row()) ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight,
                                 &arrow, painter, option.widget);
    }

private:
    std::function<bool(int row)> m_expanded;
};

} // namespace

// FormCloseQuery asks through AskCommit, which starts out as the message box question.
TfrmHighlighter::TfrmHighlighter(QWidget* owner) : QDialog(owner), AskCommit(AskCommitChanges)
{
    setObjectName(QStringLiteral("frmHighlighter"));
    setWindowTitle(QStringLiteral("Highlight"));
    // The load error text is kept and shown in lblMessage below the grids.
    m_loadError = m_editor.LoadTables(ProgramFolder::ReadableFileName(ThemeFileName()),
                                      ProgramFolder::ReadableFileName(KeywordFileName()));

    MemTableModel& themes = m_editor.Themes();
    MemTableModel& keywords = m_editor.Keywords();

    // Column widths are counted in average characters: {2, 19, 47} for the expand column, then the
    // name and the rest.
    grdThemes = createGrid(themes, {2, 19, 47});
    grdThemes->setItemDelegateForColumn(0, new ExpandButtonDelegate(
        [this](int row) { return KeywordPanelShown() && row == m_editor.Themes().currentRow(); }, grdThemes));
    connect(grdThemes, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Only a click in the arrow column opens or closes the keyword panel. Clicks in other
        // columns just move the current row.
        if (index.column() == 0)
            ToggleKeywordPanel();
    });
    HighlighterBar = createNavigator(QStringLiteral("HighlighterBar"), themes, grdThemes);
    HighlighterBar->addSeparator();
    // Select accepts the dialog, which still goes through done() and its question about saving.
    QAction* select = HighlighterBar->addAction(QStringLiteral("Select"), this, &TfrmHighlighter::dxSelectClick);
    select->setObjectName(QStringLiteral("dxSelect"));
    select->setToolTip(QStringLiteral("Select"));

    grdKeywords = createGrid(keywords, {2, 12});
    KeyWordBar = createNavigator(QStringLiteral("KeyWordBar"), keywords, grdKeywords);
    auto* keywordSplitter = new QSplitter(Qt::Horizontal);
    keywordSplitter->addWidget(grdKeywords);
    keywordSplitter->addWidget(createPropertyPanel());
    keywordSplitter->setStretchFactor(0, 1);
    pnlKeywords = new QWidget;
    pnlKeywords->setObjectName(QStringLiteral("pnlKeywords"));
    auto* keywordLayout = new QVBoxLayout(pnlKeywords);
    keywordLayout->setContentsMargins(0, 0, 0, 0);
    keywordLayout->addWidget(KeyWordBar);
    keywordLayout->addWidget(keywordSplitter);
    // The panel starts hidden. Only ToggleKeywordPanel opens it, and only when BeforeExpand
    // agrees.
    pnlKeywords->hide();

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(grdThemes);
    splitter->addWidget(pnlKeywords);
    lblMessage = new QLabel(m_loadError);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HighlighterBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblMessage);

    // Without a theme there are no keywords to show.
    connect(&themes, &MemTableModel::currentRowChanged, pnlKeywords, [this](int row) {
        // A negative row means there is no current theme. Once the panel is hidden here, a later
        // row does not reopen it.
        if (row < 0)
            pnlKeywords->hide();
    });
    bindGrid(grdThemes, themes);
    bindGrid(grdKeywords, keywords);
    // Refreshing the properties on every row, state, data or reset change keeps the check boxes
    // and colour boxes showing the current keyword.
    connect(&keywords, &MemTableModel::currentRowChanged, this, &TfrmHighlighter::loadProperties);
    connect(&keywords, &MemTableModel::stateChanged, this, &TfrmHighlighter::loadProperties);
    connect(&keywords, &QAbstractItemModel::dataChanged, this, &TfrmHighlighter::loadProperties);
    connect(&keywords, &QAbstractItemModel::modelReset, this, &TfrmHighlighter::loadProperties);
    loadProperties();

    resize(720, 520);
    // Called after resize so that a saved placement overrides the default size.
    RestorePlacement(*this, HighlighterPlacement());
}

QTableView* TfrmHighlighter::createGrid(MemTableModel& model, const std::vector<int>& widths)
{
    auto* grid = new QTableView;
    grid->setModel(&model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    // Rows use the tooltip background, and every other row is 6% darker (darker(106)).
    QPalette palette = grid->palette();
    const QColor base = palette.color(QPalette::ToolTipBase);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, base.darker(106));
    grid->setPalette(palette);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    const int charWidth = grid->fontMetrics().averageCharWidth();
    // Each width is characters times the average character width plus 12 pixels: 19 characters at
    // 7 pixels gives 19 × 7 + 12 = 145.
    for (size_t column = 0; column < widths.size(); ++column)
        grid->setColumnWidth(int(column), widths[column] * charWidth + 12);
    return grid;
}

QToolBar* TfrmHighlighter::createNavigator(const QString& name, MemTableModel& model, QTableView* grid)
{
    auto* bar = new QToolBar(name);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    std::vector<std::pair<QAction*, Command>> actions;
    for (Command command : NavigatorCommands) {
        const QString caption = MemTableModel::CommandCaption(command);
        QAction* action = bar->addAction(caption);
        action->setObjectName(name + caption);
        action->setToolTip(caption);
        actions.emplace_back(action, command);
        // model and grid are captured for the lambda's life. The models belong to m_editor, which
        // lives as long as the dialog.
        connect(action, &QAction::triggered, this, [this, &model, grid, command] {
            // Committing first posts text still being typed into a cell, so the command acts on it
            // instead of dropping it.
            commitOpenEditor();
            model.run(command);
            showModelError(model);
            // A new row starts with its first text cell open for typing.
            const int column = &model == &m_editor.Themes() ? ThemeNameColumn : KeywordTextColumn;
            if (command == Command::Insert && model.isEditing())
                grid->edit(model.index(model.currentRow(), column));
        });
    }
    // actions is copied into the lambda so that the list outlives this function.
    const auto update = [&model, actions] {
        for (const auto& [action, command] : actions)
            action->setEnabled(model.isEnabled(command));
    };
    // The buttons' enabled states are worked out again after every state change, row move or
    // reset, and once now.
    connect(&model, &MemTableModel::stateChanged, bar, update);
    connect(&model, &MemTableModel::currentRowChanged, bar, update);
    connect(&model, &QAbstractItemModel::modelReset, bar, update);
    update();
    return bar;
}

QWidget* TfrmHighlighter::createPropertyPanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlProperties"));
    auto* grid = new QGridLayout(panel);
    int row = 0;
    for (const KeywordFlagColumn& flag : KeywordFlagColumns) {
        auto* check = new QCheckBox(QString::fromLatin1(flag.caption));
        check->setObjectName(QStringLiteral("chk") + QString::fromLatin1(flag.field));
        // The field name is copied into a QByteArray that the lambda owns, so it stays valid after
        // the loop.
        const QByteArray field = flag.field;
        // clicked fires only on user clicks, not on setChecked, so loadProperties never writes
        // back into the model.
        connect(check, &QCheckBox::clicked, this, [this, field](bool on) {
            commitOpenEditor();
            m_editor.Keywords().setCurrentValue(field, on);
            showModelError(m_editor.Keywords());
        });
        chkFlags.push_back(check);
        grid->addWidget(check, row++, 0, 1, 2);
    }
    const auto addColor = [&](const QString& caption, const QByteArray& field) {
        auto* box = new TColorBox(X11Colors());
        box->setObjectName(QStringLiteral("cbx") + QString::fromLatin1(field));
        box->setMaxVisibleItems(14);
        // activated fires only on the user's choice, not on SetColor, so loading a keyword writes
        // nothing.
        connect(box, &QComboBox::activated, this, [this, box, field] {
            commitOpenEditor();
            m_editor.Keywords().setCurrentValue(field, qint64(box->Color()));
            showModelError(m_editor.Keywords());
        });
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(box, row++, 1);
        return box;
    };
    cbxFGColor = addColor(QStringLiteral("Text colour"), "FGColor");
    cbxBGColor = addColor(QStringLiteral("BG colour"), "BGColor");
    // The stretch below the last row keeps the controls packed at the top of the panel.
    grid->setRowStretch(row, 1);
    return panel;
}

void TfrmHighlighter::bindGrid(QTableView* grid, MemTableModel& model)
{
    // Moves the grid to the model's current row, keeping the grid's column, or column 1 when the
    // grid has no current cell. It does nothing while the model has no current row.
    const auto showCurrent = [grid, &model] {
        const int row = model.currentRow();
        const QModelIndex current = grid->currentIndex();
        if (row >= 0 && current.row() != row)
            grid->setCurrentIndex(model.index(row, current.isValid() ? current.column() : 1));
    };
    connect(&model, &MemTableModel::currentRowChanged, grid, showCurrent);
    connect(&model, &QAbstractItemModel::modelReset, grid, showCurrent);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, grid, &model, showCurrent](const QModelIndex& current) {
                // Skipping the row the model already holds stops showCurrent's own move of the
                // grid from setting the model's row again.
                if (!current.isValid() || current.row() == model.currentRow())
                    return;
                // A row that cannot be posted keeps the grid on it.
                if (!model.setCurrentRow(current.row()))
                    QTimer::singleShot(0, grid, showCurrent);
                showModelError(model);
                // Repaints the expand arrows, which follow the current theme row.
                grdThemes->viewport()->update(); // the expand arrow follows the current row
            });
    showCurrent();
}

void TfrmHighlighter::showModelError(const MemTableModel& model)
{
    lblMessage->setText(model.error());
}

void TfrmHighlighter::commitOpenEditor()
{
    // A cell still being typed in counts as entered, as it would when the
    // grid lost the focus.
    for (QTableView* grid : {grdThemes, grdKeywords}) {
        const QModelIndex index = grid->currentIndex();
        if (QWidget* editor = grid->indexWidget(index)) {
            QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(index);
            // commitData makes the delegate write the editor's text into the model. closeEditor
            // then lets the view close the editor.
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void TfrmHighlighter::loadProperties()
{
    MemTableModel& keywords = m_editor.Keywords();
    const bool any = keywords.currentRow() >= 0;
    // The whole property panel, which is the parent of the check boxes, is enabled only while
    // there is a current keyword. This uses the first check box, so KeywordFlagColumns must not be
    // empty.
    chkFlags.front()->parentWidget()->setEnabled(any);
    for (size_t i = 0; i < chkFlags.size(); ++i) {
        const QSignalBlocker block(chkFlags[i]);
        // The blocker keeps setChecked from firing any handler. With no current keyword every box
        // is unchecked.
        chkFlags[i]->setChecked(any && keywords.currentValue(KeywordFlagColumns[i].field).toBool());
    }
    for (auto [box, field] : {std::pair{cbxFGColor, "FGColor"}, std::pair{cbxBGColor, "BGColor"}}) {
        const QSignalBlocker block(box);
        box->SetColor(TColor(keywords.currentValue(field).toLongLong()));
    }
}

bool TfrmHighlighter::KeywordPanelShown() const
{
    // isVisibleTo answers for the panel alone, so the result holds even while the dialog itself is
    // hidden.
    return pnlKeywords->isVisibleTo(this);
}

void TfrmHighlighter::ToggleKeywordPanel()
{
    commitOpenEditor();
    if (KeywordPanelShown()) {
        pnlKeywords->hide();
    } else if (m_editor.BeforeExpand()) {
        pnlKeywords->show();
    }
    showModelError(m_editor.Themes());
    grdThemes->viewport()->update();
}

void TfrmHighlighter::dxSelectClick()
{
    accept();
}

bool TfrmHighlighter::FormCloseQuery()
{
    // With nothing unsaved the dialog closes without asking.
    if (!m_editor.HasUnsavedChanges())
        return true;
    switch (AskCommit(this)) {
    case QMessageBox::Yes:
        try {
            m_editor.SaveTables(ProgramFolder::WritableFileName(ThemeFileName()),
                                ProgramFolder::WritableFileName(KeywordFileName()));
        } catch (const std::exception& e) {
            // When saving fails, the message goes both to the label and to a message box, and
            // returning false keeps the dialog open.
            const QString message = QString::fromLocal8Bit(e.what());
            lblMessage->setText(message);
            ShowMessage(this, message);
            return false;
        }
        return true;
    case QMessageBox::No:
        return true;
    // Cancel, or closing the question box, keeps the dialog open with its changes.
    default:
        return false;
    }
}

void TfrmHighlighter::done(int result)
{
    // Committing first makes a cell still being typed in count as a change before the save
    // question is asked.
    commitOpenEditor();
    // Not calling QDialog::done leaves the dialog open, so exec() goes on running.
    if (!FormCloseQuery())
        return;
    // The placement is saved only when the dialog really closes.
    SavePlacement(*this, HighlighterPlacement());
    QDialog::done(result);
}

QString EditHighlightThemes(QWidget* parent, const QString& currentTheme)
{
    TfrmHighlighter dialog(parent);
    // An empty name leaves the dialog on whichever theme row it starts on.
    if (!currentTheme.isEmpty())
        dialog.Editor().LocateTheme(currentTheme);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Reached only after done() has passed the save question. A dialog that is not accepted
    // returns an empty name instead.
    return dialog.Editor().CurrentThemeName();
}

} // namespace qv
