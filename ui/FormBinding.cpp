/*
 * Creates each form widget, names and fills it, and connects its change signal to a lambda that
 * writes the bound field through a reference. It also registers a closure that writes the field
 * back into the widget with the widget's signals blocked. Show() runs those closures in the order
 * they were added. Fields are captured by reference, so they must outlive the widgets' connections
 * and every Show() call. Each connection has m_context as its context object, so it is dropped
 * when m_context is destroyed.
 */
#include "ui/FormBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

namespace qv {

QComboBox* TFormBinding::List(QWidget* parent, const QString& name, const QStringList& items, int& index)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    // The field takes whatever index the list reports, including -1 when the list no longer has a
    // current item.
    QObject::connect(list, &QComboBox::currentIndexChanged, m_context, [&index](int i) { index = i; });
    OnShow([list, &index] {
        const QSignalBlocker silent(list);
        list->setCurrentIndex(index);
    });
    return list;
}

QComboBox* TFormBinding::EditableList(QWidget* parent, const QString& name, const QStringList& items, QString& text)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(true);
    // NoInsert keeps typed text out of the items. With no completer, typing is not completed to an
    // item, so the field holds exactly what was typed.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setCompleter(nullptr);
    list->addItems(items);
    QObject::connect(list, &QComboBox::editTextChanged, m_context, [&text](const QString& typed) { text = typed; });
    // The blocker stops setEditText from firing editTextChanged, which would write the field back
    // onto itself.
    OnShow([list, &text] {
        const QSignalBlocker silent(list);
        list->setEditText(text);
    });
    return list;
}

QCheckBox* TFormBinding::Check(QWidget* parent, const QString& name, const QString& label, bool& checked)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(name);
    QObject::connect(box, &QCheckBox::toggled, m_context, [&checked](bool on) { checked = on; });
    OnShow([box, &checked] {
        const QSignalBlocker silent(box);
        box->setChecked(checked);
    });
    return box;
}

QLineEdit* TFormBinding::Text(QWidget* parent, const QString& name, QString& text)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    QObject::connect(edit, &QLineEdit::textChanged, m_context, [&text](const QString& typed) { text = typed; });
    OnShow([edit, &text] {
        const QSignalBlocker silent(edit);
        edit->setText(text);
    });
    return edit;
}

void TFormBinding::Either(QFormLayout* rows, const Radio& firstRadio, const Radio& secondRadio, bool& first)
{
    // Both buttons get the same parent widget, so Qt's auto-exclusivity makes them a pair in which
    // checking one unchecks the other.
    auto* one = new QRadioButton(firstRadio.label, rows->parentWidget());
    one->setObjectName(firstRadio.name);
    auto* other = new QRadioButton(secondRadio.label, rows->parentWidget());
    other->setObjectName(secondRadio.name);
    // Only the first button is connected: choosing the second unchecks the first through
    // exclusivity, and that writes false to the field.
    QObject::connect(one, &QRadioButton::toggled, m_context, [&first](bool on) { first = on; });
    OnShow([one, other, &first] {
        const QSignalBlocker silentOne(one);
        const QSignalBlocker silentOther(other);
        // Setting the other button to !first as well is what checks it when first is false;
        // unchecking the first alone would not show the second as chosen.
        one->setChecked(first);
        other->setChecked(!first);
    });
    rows->addRow(one);
    rows->addRow(other);
}

void TFormBinding::Show() const
{
    for (const auto& show : m_showers)
        show();
}

} // namespace qv
