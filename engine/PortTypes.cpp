/*
 * Converts between baud-rate ordinals and bit rates, and builds the set of every comm event.
 */
#include "engine/PortTypes.h"

namespace qv {

int BaudrateValue(TVaBaudrate rate)
{
    static constexpr int rates[BaudrateCount] = {
        0, 110, 300, 600, 1200, 2400, 4800, 9600, 14400,
        19200, 38400, 56000, 57600, 115200, 128000, 256000};
    const int index = int(rate);
    // Out-of-range ordinals give 0, as brUser does.
    return index >= 0 && index < BaudrateCount ? rates[index] : 0;
}

TBaudRateChoice BaudRateChoiceFor(int rate)
{
    // Starts past brUser so that its 0 never matches. A rate with no fixed ordinal, such as
    // 250000, gives brUser with 250000.
    for (int ordinal = br110; ordinal < BaudrateCount; ++ordinal)
        if (BaudrateValue(TVaBaudrate(ordinal)) == rate)
            return {TVaBaudrate(ordinal), 0};
    return {brUser, rate};
}

TVaCommEvents AllCommEvents()
{
    // With ceEvent2 at 12, (1 << 13) - 1 sets bits 0 to 12: all thirteen events.
    return TVaCommEvents::fromBits((1u << (unsigned(ceEvent2) + 1)) - 1);
}

} // namespace qv
