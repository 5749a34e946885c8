#pragma once

// Line parameters, option and event sets of a serial port. The ordinals are
// fixed: project files store them and dialog lists map to them.

#include "engine/EnumSet.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv {

enum TVaBaudrate : std::uint8_t {
    brUser, br110, br300, br600, br1200, br2400, br4800, br9600, br14400,
    br19200, br38400, br56000, br57600, br115200, br128000, br256000
};
inline constexpr int BaudrateCount = 16;

// The bit rate of a baud-rate ordinal; 0 for brUser, whose rate lives in
// UserBaudrate.
int BaudrateValue(TVaBaudrate rate);

// The rates brUser may take: what serial adapters do, from the slowest
// teleprinter rates to the fastest USB bridges.
inline constexpr int MinUserBaudrate = 50;
inline constexpr int MaxUserBaudrate = 4000000;
inline constexpr bool IsUserBaudrateInRange(int rate)
{
    return rate >= MinUserBaudrate && rate <= MaxUserBaudrate;
}

// What a rate in bits per second selects: a fixed rate gives its ordinal,
// any other brUser with UserBaudrate.
struct TBaudRateChoice {
    TVaBaudrate Baudrate = br9600;
    int UserBaudrate = 0;   // only for brUser

    bool operator==(const TBaudRateChoice&) const = default;
};
TBaudRateChoice BaudRateChoiceFor(int rate);

enum TVaDatabits : std::uint8_t { db4, db5, db6, db7, db8 };
inline constexpr int DatabitsCount(TVaDatabits bits) { return int(bits) + 4; }

// Whether a device runs the rate asked for: a driver may set one a little off
// (a UART divides its clock), but more than 3 % off is another speed.
inline bool SameBaudRate(double wanted, double actual) { return actual >= wanted * 0.97 && actual <= wanted * 1.03; }

enum TVaStopbits : std::uint8_t { sb1, sb15, sb2 };

enum TVaParity : std::uint8_t { paNone, paOdd, paEven, paMark, paSpace };

enum TVaControlDtr : std::uint8_t { dtrDisabled, dtrEnabled, dtrHandshake };

enum TVaControlRts : std::uint8_t { rtsDisabled, rtsEnabled, rtsHandshake, rtsToggle };

struct TVaFlowControl {
    bool OutCtsFlow = false;
    bool OutDsrFlow = false;
    TVaControlDtr ControlDtr = dtrDisabled;
    TVaControlRts ControlRts = rtsDisabled;
    bool XonXoffOut = false;
    bool XonXoffIn = false;
    bool DsrSensitivity = false;
    bool TxContinueOnXoff = false;

    bool operator==(const TVaFlowControl&) const = default;
};

// The DTR and RTS levels the flow control sets when a port opens or its
// flow control changes.
inline constexpr bool DtrHighAtOpen(const TVaFlowControl& flow) { return flow.ControlDtr != dtrDisabled; }
inline constexpr bool RtsHighAtOpen(const TVaFlowControl& flow)
{
    return flow.ControlRts == rtsEnabled || flow.ControlRts == rtsHandshake;
}

enum TVaCommOption : std::uint8_t { coErrorChar, coNullStrip, coParityCheck };
using TVaCommOptions = EnumSet<TVaCommOption>;

enum TVaCommEvent : std::uint8_t {
    ceBreak, ceCts, ceDsr, ceError, ceRing, ceRlsd, ceRxChar, ceTxEmpty,
    ceRxFlag, cePErr, ceRx80Full, ceEvent1, ceEvent2
};
using TVaCommEvents = EnumSet<TVaCommEvent>;
TVaCommEvents AllCommEvents();

struct TVaBuffers {
    int ReadSize = 8096;
    int WriteSize = 2048;
    int ReadTimeout = 1000;
    int WriteTimeout = 1000;
    int XonLimit = 1024;
    int XoffLimit = 1024;

    bool operator==(const TVaBuffers&) const = default;
};

// Modem-status inputs, numbered as the line-state query takes them.
enum class ModemLine { Cts = 1, Dsr = 2, Ring = 3, Rlsd = 4 };

// Communication-error bits passed to OnError.
namespace CommError {
inline constexpr unsigned RxOver = 1;     // input queue overflow
inline constexpr unsigned Overrun = 2;    // character overrun
inline constexpr unsigned RxParity = 4;   // parity error
inline constexpr unsigned Frame = 8;      // framing error
inline constexpr unsigned Break = 16;     // break detected
inline constexpr unsigned TxFull = 256;   // output queue full
inline constexpr unsigned PTO = 512;      // parallel-device time-out
inline constexpr unsigned IOE = 1024;     // device I/O error
inline constexpr unsigned DNS = 2048;     // parallel device not selected
inline constexpr unsigned OOP = 4096;     // parallel device out of paper
inline constexpr unsigned Mode = 32768;   // requested mode not supported
} // namespace CommError

// Every failure of a serial port carries its message in this error.
class EVaCommError : public std::runtime_error {
public:
    explicit EVaCommError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace qv
