#include "ui/ObjectPath.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QWidget>

namespace qv {
namespace {

QString baseName(const QWidget* widget)
{
    QString name = widget->objectName();
    // A tool bar makes a button for each of its commands: it goes by the
    // command's name.
    if (const auto* button = qobject_cast<const QToolButton*>(widget); name.isEmpty() && button
        && button->defaultAction())
        name = button->defaultAction()->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    name.replace(u'%', QStringLiteral("%25"));
    name.replace(u'/', QStringLiteral("%2F"));
    name.replace(u'[', QStringLiteral("%5B"));
    return name;
}

QList<QWidget*> childWidgets(const QWidget* parent)
{
    return parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// The element of widget within its parent: its name, with its place among
// the siblings of the same name when there are several.
QString element(const QWidget* widget)
{
    const QString name = baseName(widget);
    const QWidget* parent = widget->parentWidget();
    if (!parent)
        return name;
    int index = 0;
    int count = 0;
    for (const QWidget* sibling : childWidgets(parent)) {
        if (baseName(sibling) != name)
            continue;
        if (sibling == widget)
            index = count;
        ++count;
    }
    return count > 1 ? QStringLiteral("%1[%2]").arg(name).arg(index) : name;
}

QWidget* topLevel(const QString& name)
{
    QWidget* hidden = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->parentWidget() || baseName(widget) != name)
            continue;
        if (widget->isVisible())
            return widget;
        if (!hidden)
            hidden = widget;
    }
    return hidden;
}

QWidget* child(const QWidget* parent, const QString& element)
{
    QString name = element;
    int index = 0;
    // A name holds no "[" of its own: one starts the place among siblings.
    if (const qsizetype open = element.lastIndexOf(u'['); open >= 0) {
        bool ok = false;
        index = element.mid(open + 1, element.size() - open - 2).toInt(&ok);
        if (!element.endsWith(u']') || !ok || index < 0)
            return nullptr;
        name = element.left(open);
    }
    for (QWidget* sibling : childWidgets(parent)) {
        if (baseName(sibling) == name && index-- == 0)
            return sibling;
    }
    return nullptr;
}

} // namespace

QString ObjectPath(const QWidget* widget)
{
    QStringList elements;
    for (; widget; widget = widget->parentWidget())
        elements.prepend(element(widget));
    return elements.join(u'/');
}

QWidget* FindObjectPath(const QString& path)
{
    const QStringList elements = path.split(u'/');
    QWidget* widget = topLevel(elements.constFirst());
    for (qsizetype i = 1; widget && i < elements.size(); ++i)
        widget = child(widget, elements[i]);
    return widget;
}

} // namespace qv
