// The colour and text of one reading and the colour classes and legends of
// arbitrary settings, in each colouring.
#include "CorrosionFuzzStore.h"

#include "data/CorrosionReading.h"
#include "views/CorrosionCellStyle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes in(data, size);
    TCorrosionParams settings;
    TakeCorrosionSettings(in, settings);
    const auto mode = in.Take<std::uint8_t>();
    // The byte mode % 3 picks one of three colourings, and bit 2 of the same byte sets the flag
    // passed to CorrosionCellStyle. For example, mode 7 gives colouring 1 with the flag set.
    const auto colouring = static_cast<CorrosionColouring>(mode % 3);
    const CCorrosionClasses classes(settings, colouring);
    classes.LegendLabels();
    while (!in.Empty()) {
        TCorrosionReading r;
        r.flags = in.Take<std::uint16_t>();
        r.status = in.Take<std::uint8_t>();
        r.potential = in.Take<std::int32_t>();
        r.alternatePotential = in.Take<std::int32_t>();
        const TCorrosionCellStyle s = CorrosionCellStyle(&r, settings, colouring, mode & 4);
        s.Text();
        // The style must put the reading in class 0 to 8 and give a colour whose top byte is zero.
        // Anything else stops the run with a trap.
        if (s.cls < 0 || s.cls > 8 || (s.colour >> 24) != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
