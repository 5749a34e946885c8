#pragma once

// "Line states": the modem lines of both ports as two rows of lamps, "DTE
// state" and "DCE state" (VaDTELed, VaDCELED). The inputs CTS, DSR, RING and
// RLSD are read from the ports, the outputs DTR and RTS are the levels the
// program set; all follow the ports while the panel is visible.

#include <QTimer>
#include <QWidget>

#include <array>

namespace qv {

class SerialPort;

// One round lamp: light green when on, the panel's colour when off.
class TLed : public QWidget {
    Q_OBJECT
public:
    explicit TLed(QWidget* parent = nullptr);
    bool On() const { return m_on; }
    void SetOn(bool on);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
};

class TLineStatesPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 100;
    // Lamp order in each row.
    enum Lamp { lampCTS, lampDSR, lampRING, lampRLSD, lampDTR, lampRTS, LampCount };

    TLineStatesPanel(SerialPort& dte, SerialPort& dce, QWidget* parent = nullptr);

    // Reads both ports now.
    void Refresh();
    const TLed& DTELed(Lamp lamp) const { return *m_dteLeds[lamp]; }
    const TLed& DCELed(Lamp lamp) const { return *m_dceLeds[lamp]; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using LedRow = std::array<TLed*, LampCount>;
    QWidget* createRow(const QString& title, const QString& name, LedRow& leds);
    static void ShowPort(const SerialPort& port, LedRow& leds);

    SerialPort& m_dte;
    SerialPort& m_dce;
    LedRow m_dteLeds{};
    LedRow m_dceLeds{};
    QTimer m_poll;
};

} // namespace qv
