// The placement checks and the build of a corrosion merge with arbitrary
// offset texts, spacings, rotations, conventions and reading positions:
// whatever is accepted puts every source reading into lines 0..9999, and
// the build keeps each of them.
#include "FuzzBytes.h"

#include "data/CorrosionData.h"
#include "grid/CorrMerge.h"

#include <QString>

#include <memory>
#include <vector>

namespace {

// A grid point as a position along a line and a line number, used both for where a reading is
// asked to go and for where a source reading lands after the transform.
struct Placed
{
    int position;
    int line;
};

QString TakeText(FuzzBytes &in)
{
    // Offset texts are built only from digits, sign, point, exponent, space and x; the modulo
    // leaves out the terminating NUL, so each of the 17 characters can be picked and a text is 0
    // to 47 long.
    static const char alphabet[] = "0123456789.-e+ x9";
    const int length = in.Take<std::uint8_t>() % 48;
    QString text;
    for (int i = 0; i < length; ++i) {
        text.append(QLatin1Char(alphabet[in.Take<std::uint8_t>() % (sizeof(alphabet) - 1)]));
    }
    return text;
}

std::vector<Placed> TakeReadings(FuzzBytes &in)
{
    // Zero to eleven readings per series.
    std::vector<Placed> readings(in.Take<std::uint8_t>() % 12);
    for (Placed &r : readings) {
        const auto wide = in.Take<std::uint8_t>();
        r.position = (wide & 1) != 0 ? in.Take<std::int32_t>() : in.Take<std::int8_t>();
        r.line = (wide & 2) != 0 ? in.Take<std::int16_t>() : in.Take<std::uint8_t>() % 16;
    }
    return readings;
}

std::unique_ptr<CCorrosionData> Store(double x, double y, bool kr3500, const std::vector<Placed> &readings)
{
    // The settings are read, only the two spacings are replaced, and the block is written back, so
    // every other setting keeps the store's own value.
    auto store = std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
    TCorrosionParams params;
    store->GetSettings(&params);
    params.gridSpacingX = x;
    params.gridSpacingY = y;
    store->SetSettings(params);
    // The flag stores the same instrument name in texts 4 and 5, so runs differ in the loaded
    // instrument info as well as in the readings.
    if (kr3500) {
        CInstrumentInfo info;
        info.Text(4) = QStringLiteral("KR3500");
        info.Text(5) = QStringLiteral("KR3500");
        store->SetLoadedInstrumentInfo(info);
    }
    // Each reading gets its own potential, counting up from -500.
    int value = -500;
    for (const Placed &r : readings) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = value++;
        store->AddReading(std::move(reading), r.position, false, r.line, 0, true, true);
    }
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes in(data, size);
    // Bit 0 is the first step, bit 1 the unit system, bits 2 and 3 the instrument tag of source
    // and merged series, bits 4-5 the rotation and bit 6 the overlap policy; for example, 0x31 is
    // a first step rotated 3 × 90 = 270 degrees.
    const auto flags = in.Take<std::uint8_t>();
    const bool firstStep = (flags & 1) != 0;
    const int unitSystem = (flags & 2) != 0 ? 2 : 0;
    const int rotation = ((flags >> 4) & 3) * 90;
    const auto policy =
        (flags & 0x40) != 0 ? CorrMerge::EOverlapPolicy::Overwrite : CorrMerge::EOverlapPolicy::KeepExisting;
    const double mergedX = in.Take<double>();
    const double mergedY = in.Take<double>();
    const double sourceX = in.Take<double>();
    const double sourceY = in.Take<double>();
    const QString x = TakeText(in);
    const QString y = TakeText(in);
    const std::vector<Placed> sourceReadings = TakeReadings(in);
    // A first step merges the series with its own copy.
    const std::vector<Placed> mergedReadings = firstStep ? sourceReadings : TakeReadings(in);

    auto source = Store(sourceX, sourceY, (flags & 4) != 0, sourceReadings);
    auto merged = Store(mergedX, mergedY, firstStep ? (flags & 4) != 0 : (flags & 8) != 0, mergedReadings);

    // A non-empty message means the input was not accepted, and nothing more is checked.
    const CorrMerge::TCheck check = CorrMerge::CheckInput(*merged, *source, unitSystem, x, y, rotation, firstStep);
    if (check.message != StringId{}) {
        return 0;
    }
    const CorrMerge::TTransform &t = check.transform;
    std::vector<Placed> landing;
    source->Lock();
    for (int line = 0; line < source->GetLineTableCount(); ++line) {
        if (const auto *map = source->GetLine(line)) {
            for (const auto &[position, reading] : *map) {
                const CorrMerge::TGridPoint at = t.Apply(position, line);
                const std::int64_t p = at.position + t.ShiftX();
                const std::int64_t l = at.line + t.ShiftY();
                if (l < 0 || l >= CCorrosionData::LineCount || p < 0 || p > CCorrosionData::MaxFillGap) {
                    __builtin_trap();
                }
                landing.push_back({static_cast<int>(p), static_cast<int>(l)});
            }
        }
    }
    source->Unlock();
    // Gap filling makes a wide result slow without telling anything new.
    for (const Placed &p : landing) {
        if (p.position > 4096) {
            return 0;
        }
    }
    // A first step prepares the merged series for the rotation before the grid is built.
    if (firstStep) {
        CorrMerge::PrepareFirstStep(*merged, rotation);
    }
    CorrMerge::BuildMergedGrid(*merged, *source, t, firstStep, policy);
    // Whichever overlap policy was chosen, every landing point must hold a reading once the build
    // is done.
    for (const Placed &p : landing) {
        if (merged->GetReading(p.position, p.line) == nullptr) {
            __builtin_trap();
        }
    }
    return 0;
}
