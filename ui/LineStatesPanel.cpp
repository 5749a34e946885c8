/*
 * Builds two rows of TLed lamps, one per port, and keeps them current with a timer that runs only
 * while the panel is shown. Each refresh reads every modem line of a port into a fresh array of
 * levels and hands it to that row's lamps, which repaint only when their state changes.
 */
#include "ui/LineStatesPanel.h"

#include "engine/PortTypes.h"
#include "engine/SerialPort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qv {

TLed::TLed(QWidget* parent)
    : QWidget(parent)
{
    // Fixed to the size hint, 14 by 14 pixels.
    setFixedSize(sizeHint());
}

void TLed::SetOn(bool on)
{
    // Skipping an unchanged state avoids a repaint on every poll.
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void TLed::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(m_on ? QColor(0x90, 0xEE, 0x90) : palette().color(QPalette::Window));
    // Inset so the antialiased outline is not clipped at the widget's edges.
    painter.drawEllipse(rect().adjusted(1, 1, -2, -2));
}

TLineStatesPanel::TLineStatesPanel(SerialPort& dte, SerialPort& dce, QWidget* parent)
    : QWidget(parent)
    , m_dte(dte)
    , m_dce(dce)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(createRow(QStringLiteral("DTE state"), QStringLiteral("VaDTELed"), m_dteLeds));
    layout->addWidget(createRow(QStringLiteral("DCE state"), QStringLiteral("VaDCELED"), m_dceLeds));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_poll.setInterval(PollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &TLineStatesPanel::Refresh);
}

QWidget* TLineStatesPanel::createRow(const QString& title, const QString& name, LedRow& leds)
{
    // Indexed by Lamp, so this order must match the enum.
    static const char* const names[LampCount] = {"CTS", "DSR", "RING", "RLSD", "DTR", "RTS"};
    auto* row = new QWidget(this);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title, row);
    label->setMinimumWidth(70);
    layout->addWidget(label);
    for (int lamp = 0; lamp < LampCount; ++lamp) {
        // A gap separates the four input lamps from the two outputs.
        if (lamp == lampDTR)
            layout->addSpacing(12);
        leds[lamp] = new TLed(row);
        leds[lamp]->setToolTip(QString::fromLatin1(names[lamp]));
        layout->addWidget(leds[lamp]);
        layout->addWidget(new QLabel(QString::fromLatin1(names[lamp]), row));
        layout->addSpacing(6);
    }
    layout->addStretch();
    return row;
}

void TLineStatesPanel::Refresh()
{
    ShowPort(m_dte, m_dteLeds);
    ShowPort(m_dce, m_dceLeds);
}

void TLineStatesPanel::ShowPort(const SerialPort& port, LedRow& leds)
{
    // Levels start false: an inactive port shows all lamps dark, and after a failed read only the
    // lines read before it keep their level.
    bool levels[LampCount] = {};
    if (port.Active()) {
        try {
            levels[lampCTS] = port.LineState(ModemLine::Cts);
            levels[lampDSR] = port.LineState(ModemLine::Dsr);
            levels[lampRING] = port.LineState(ModemLine::Ring);
            levels[lampRLSD] = port.LineState(ModemLine::Rlsd);
            levels[lampDTR] = port.DTRState();
            levels[lampRTS] = port.RTSState();
        } catch (const EVaCommError&) {
            // A port that cannot be read shows dark lamps; the monitor's own
            // queries report the failure.
        }
    }
    for (int lamp = 0; lamp < LampCount; ++lamp)
        leds[lamp]->SetOn(levels[lamp]);
}

void TLineStatesPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Read at once on showing so the lamps are not stale until the first timeout.
    Refresh();
    m_poll.start();
}

void TLineStatesPanel::hideEvent(QHideEvent* event)
{
    // The ports are not polled while the panel cannot be seen.
    m_poll.stop();
    QWidget::hideEvent(event);
}

} // namespace qv
