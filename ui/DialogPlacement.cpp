/*
 * Stores and restores a window's position, and optionally its normal size and window state, in
 * per-user QSettings keys of the form "Section/Name". RestorePlacement applies only the values
 * that are present and usable; SavePlacement writes the same keys it reads.
 */
#include "ui/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace qv {
namespace {

QString Key(const TDialogPlacement& placement, const char* name)
{
    // With Section "DeviceParams", the name "Position" gives the key "DeviceParams/Position",
    // which keeps one group per dialog.
    return placement.Section + u'/' + QLatin1String(name);
}

} // namespace

void RestorePlacement(QWidget& window, const TDialogPlacement& placement)
{
    const QSettings settings(QStringLiteral("Zebrik"), placement.Application);
    const QVariant position = settings.value(Key(placement, "Position"));
    // A position on a screen that is gone would hide the window.
    if (position.isValid() && QGuiApplication::screenAt(position.toPoint()))
        window.move(position.toPoint());
    if (placement.WithWindowState) {
        const QSize size = settings.value(Key(placement, "Size")).toSize();
        // A missing key reads as an invalid size, so the window keeps the size it already has.
        if (size.isValid())
            window.resize(size);
        const QVariant state = settings.value(Key(placement, "WindowState"));
        if (state.isValid())
            window.setWindowState(Qt::WindowStates(state.toInt()));
    }
}

void SavePlacement(const QWidget& window, const TDialogPlacement& placement)
{
    QSettings settings(QStringLiteral("Zebrik"), placement.Application);
    settings.setValue(Key(placement, "Position"), window.pos());
    if (placement.WithWindowState) {
        // A maximised window keeps the size it returns to.
        settings.setValue(Key(placement, "Size"), window.normalGeometry().size());
        settings.setValue(Key(placement, "WindowState"), int(window.windowState()));
    }
}

} // namespace qv
