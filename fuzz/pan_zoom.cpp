// Event scripts for the pan and zoom controller on a fake clock: set-ups,
// presses, moves, releases, time steps and Advance() in any order and with
// any values.
#include "FuzzBytes.h"

#include "views/PanZoom.h"

// Each run is one event script: the first four bytes set the fake clock, then every further byte
// picks an action whose arguments are the bytes that follow it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Inputs over 8192 bytes are skipped, which keeps the number of events in one run bounded.
    if (size > 8192) {
        return 0;
    }
    FuzzBytes in(data, size);
    std::uint32_t ms = in.Take<std::uint32_t>();
    CPanZoomClock clock;
    // Both clock callbacks capture `ms` by reference, so case 13 and the default step move the
    // time the controller reads; perfCounter is `ms` times 1,000,000, e.g. 5 ms gives 5,000,000.
    clock.tickCount = [&ms] { return ms; };
    clock.perfCounter = [&ms] { return static_cast<std::int64_t>(ms) * 1'000'000; };
    CPanZoom pz(clock);
    while (!in.Empty()) {
        // Values 14 and 15 both reach the default step, and press and move each have two values,
        // so those actions come up twice as often as the set-ups.
        switch (in.Take<std::uint8_t>() % 16) {
        case 0:
            pz.SetPlotRect(in.Take<std::int32_t>(), in.Take<std::int32_t>(), in.Take<std::int32_t>(),
                           in.Take<std::int32_t>());
            break;
        case 1:
            pz.SetDragRect(in.Take<std::int32_t>(), in.Take<std::int32_t>(), in.Take<std::int32_t>(),
                           in.Take<std::int32_t>());
            break;
        // Only the low bit of the last byte is used, as the flag.
        case 2: pz.SetZoom(in.Take<std::int32_t>(), in.Take<std::int32_t>(), in.Take<std::uint8_t>() & 1); break;
        case 3:
            pz.SetLimitsX(in.Take<double>(), in.Take<double>());
            pz.SetLimitsY(in.Take<double>(), in.Take<double>());
            break;
        case 4:
            pz.SetViewX(in.Take<double>(), in.Take<double>());
            pz.SetViewY(in.Take<double>(), in.Take<double>());
            break;
        case 5:
            pz.SetMinSpanX(in.Take<double>());
            pz.SetMaxSpanX(in.Take<double>());
            pz.SetMinSpanY(in.Take<double>());
            pz.SetMaxSpanY(in.Take<double>());
            break;
        case 6:
            pz.SetMarginsX(in.Take<std::int32_t>(), in.Take<std::int32_t>());
            pz.SetMarginsY(in.Take<std::int32_t>(), in.Take<std::int32_t>());
            break;
        case 7: {
            const auto flags = in.Take<std::uint8_t>();
            pz.SetElasticityX(in.Take<std::int8_t>());
            pz.SetElasticityY(in.Take<std::int8_t>());
            // Bits 0 to 4 of `flags` each switch one option; bits 5 to 7 are ignored.
            pz.SetInertiaX(flags & 1);
            pz.SetInertiaY(flags & 2);
            pz.SetBounceX(flags & 4);
            pz.SetBounceY(flags & 8);
            pz.SetInvertY(flags & 16);
            break;
        }
        case 8:
        case 9: pz.OnMouseDown(in.Take<std::int32_t>(), in.Take<std::int32_t>()); break;
        case 10:
        case 11: pz.OnMouseMove(in.Take<std::int32_t>(), in.Take<std::int32_t>()); break;
        case 12: pz.OnMouseUp(in.Take<std::int32_t>(), in.Take<std::int32_t>()); break;
        // `ms` is unsigned 32-bit, so a jump of up to 65535 ms can wrap the clock back past zero.
        case 13: ms += in.Take<std::uint16_t>(); break;
        default:
            // One 16 ms frame, then the controller steps its motion.
            ms += 16;
            pz.Advance();
            break;
        }
    }
    // The getters run on whatever state the script left; `a` and `b` are overwritten and the
    // results are dropped.
    double a = 0, b = 0;
    pz.GetViewX(&a, &b);
    pz.GetViewY(&a, &b);
    (void)pz.GetUnitsPerPixelX();
    (void)pz.GetUnitsPerPixelY();
    return 0;
}
