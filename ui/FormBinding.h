#pragma once

// Binds a dialog's widgets to the fields of its form model: each widget
// writes its field as the user changes it, and Show() sets every widget from
// its field without running the widget's handlers, so showing never feeds
// back into the form.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QObject;
class QWidget;

namespace qv {

class TFormBinding {
public:
    // The widgets' connections live as long as context.
    explicit TFormBinding(QObject* context) : m_context(context) {}

    QComboBox* List(QWidget* parent, const QString& name, const QStringList& items, int& index);
    // A list the user may also type into; the field holds the text.
    QComboBox* EditableList(QWidget* parent, const QString& name, const QStringList& items, QString& text);
    QCheckBox* Check(QWidget* parent, const QString& name, const QString& label, bool& checked);
    QLineEdit* Text(QWidget* parent, const QString& name, QString& text);
    // Two radio buttons added to rows, the first one chosen while first holds:
    // {"radAppendToFile", "Append to capture file"} or {"radOverwriteFile", ...}.
    struct Radio {
        QString name;
        QString label;
    };
    void Either(QFormLayout* rows, const Radio& firstRadio, const Radio& secondRadio, bool& first);
    // Any other step of Show(), run in the order added.
    void OnShow(std::function<void()> shower) { m_showers.push_back(std::move(shower)); }

    void Show() const;

private:
    QObject* m_context;
    std::vector<std::function<void()>> m_showers;
};

} // namespace qv
