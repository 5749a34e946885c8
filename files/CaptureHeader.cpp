/*
 * Builds the framed settings block for one port's capture. Each line is a 37-character text: a
 * rule or a blank frame line, or a fixed label followed by a value from the port and the capture
 * settings. A further block is added when either side is a source.
 */
#include "files/CaptureHeader.h"

#include "engine/SerialPort.h"

namespace qv {
namespace {

// Both frame texts are 37 characters wide, the same width as every ValueLine.
const QString Rule = QStringLiteral("*************************************");
const QString Blank = QStringLiteral("*                                   *");

// A 16-character label, the value cut or padded to 20 characters, and "*".
QString ValueLine(const char* label, const QString& value)
{
    // For example "Xon/Xoff" is padded with 12 spaces, and a value longer than 20 characters is
    // cut at 20. 16 + 20 + 1 keeps the line at 37 characters.
    return QString::fromLatin1(label) + value.left(20).leftJustified(20) + QLatin1Char('*');
}

QString YesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString ModeText(TPortMode mode)
{
    switch (mode) {
    case pmDisabled: return QStringLiteral("Disabled");
    case pmActive: return QStringLiteral("Active");
    case pmPassive: return QStringLiteral("Passive");
    case pmSource: return QStringLiteral("Source");
    }
    // A value outside the listed cases gives an empty text, which ValueLine turns into 20 spaces.
    return {};
}

QString BaudText(const SerialPort& port)
{
    // A user-defined rate shows its digits like any other.
    const int rate = port.EffectiveBaudrate();
    // A rate of 0 or less leaves the value blank instead of printing a number.
    return rate > 0 ? QString::number(rate) : QString();
}

QString StopbitsText(TVaStopbits bits)
{
    switch (bits) {
    case sb1: return QStringLiteral("1");
    case sb15: return QStringLiteral("1.5");
    case sb2: return QStringLiteral("2");
    }
    return {};
}

QString ParityText(TVaParity parity)
{
    switch (parity) {
    case paNone: return QStringLiteral("None");
    case paOdd: return QStringLiteral("Odd");
    case paEven: return QStringLiteral("Even");
    case paMark: return QStringLiteral("Mark");
    case paSpace: return QStringLiteral("Space");
    }
    return {};
}

QString FlowControlText(TFlowControlKind kind)
{
    switch (kind) {
    case fcNone: return QStringLiteral("None");
    case fcXonXoff: return QStringLiteral("Xon/Xoff");
    case fcRtsCts: return QStringLiteral("RTS/CTS");
    case fcDtrDsr: return QStringLiteral("DTR/DSR");
    case fcUserDefined: return QStringLiteral("User defined");
    }
    return {};
}

QString TerminatorText(TDataTerminator terminator)
{
    switch (terminator) {
    case dtNone: return QStringLiteral("None");
    case dtCR: return QStringLiteral("CR");
    case dtCRLF: return QStringLiteral("CR+LF");
    case dtLF: return QStringLiteral("LF");
    case dtETX: return QStringLiteral("ETX");
    }
    return {};
}

} // namespace

QStringList CaptureHeaderLines(const SerialPort& port, CaptureSide side,
                               const TCaptureSettings& settings)
{
    // The side selects both the title line and which mode setting appears on the Mode line.
    const bool dte = side == CaptureSide::DTE;
    QStringList lines{
        Rule,
        dte ? QStringLiteral("* Comms setting : DTE               *")
            : QStringLiteral("* Comms setting : DCE               *"),
        Rule,
        Blank,
        ValueLine("* Mode:         ", ModeText(dte ? settings.DTEMode : settings.DCEMode)),
        ValueLine("* Port:         ", QString::number(port.PortNum())),
        ValueLine("* Baud rate:    ", BaudText(port)),
        ValueLine("* Data bits:    ", QString::number(DatabitsCount(port.Databits()))),
        ValueLine("* Stop bits:    ", StopbitsText(port.Stopbits())),
        ValueLine("* Parity:       ", ParityText(port.Parity())),
        ValueLine("* Flow control: ", FlowControlText(GetFlowControlKind(port))),
        ValueLine("* Strip nulls : ", YesNo(port.Options().contains(coNullStrip))),
        ValueLine("* Line states : ", YesNo(settings.CaptureLineStates)),
        Blank,
        Rule,
    };
    // The source block depends on both modes, so the DTE and DCE headers both carry it when either
    // side is a source.
    if (settings.DTEMode == pmSource || settings.DCEMode == pmSource) {
        lines << Blank << ValueLine("* Use timeout : ", YesNo(settings.UseTimeOut));
        if (settings.UseTimeOut)
            lines << ValueLine("* Timeout     : ",
                               QString::number(double(settings.TimeOut), 'f', 3) + QStringLiteral(" s"));
        // Both terminator lines carry the same label; stored files have it so.
        lines << ValueLine("* Terminator  : ", TerminatorText(settings.Terminator))
              << ValueLine("* Terminator  : ", settings.StripTerminator ? QStringLiteral("Stripped")
                                                                        : QStringLiteral("Not stripped"))
              << Blank << Rule;
    }
    return lines;
}

} // namespace qv
