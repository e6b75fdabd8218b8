// Stores built from arbitrary readings (positions, covers, flags, kinds,
// link offsets, signals that are not numbers or infinite, odd settings),
// drawn by every cover-meter view on a recording Dc at arbitrary sizes and
// zoom factors, with mouse scripts in between.
#include "FuzzBytes.h"
#include "OffscreenApp.h"

#include "platform/draw/RecordingDc.h"
#include "views/AreaScanView.h"
#include "views/CoverStore.h"
#include "views/CrossScanView.h"
#include "views/LineScanView.h"
#include "views/SignalView.h"
#include "views/SnapshotStatView.h"
#include "views/SnapshotView.h"
#include "views/StatisticalView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The first byte % 8 picks the result: 0 gives NaN, 1 gives +infinity, 2 gives -infinity, and 3 to
// 7 give a float read from the next bytes, which can itself be NaN or infinite.
float OddFloat(FuzzBytes &in)
{
    switch (in.Take<std::uint8_t>() % 8) {
    case 0: return std::nanf("");
    case 1: return INFINITY;
    case 2: return -INFINITY;
    default: return in.Take<float>();
    }
}

// The store is an ICoverStore whose state sits in public fields that the entry point fills
// directly. Its getters return those fields, and its setters and MarkLinkedReadings do nothing, so
// the views see exactly the fuzzed state.
class FuzzStore : public ICoverStore
{
public:
    // Entries of lines pair a position with a reading, and entries of bars pair a position with a
    // snapshot. Within one run the positions increase, but a later run on the same line can append
    // lower positions.
    std::array<std::vector<TReadingEntry>, CoverLineCount> lines;
    std::array<std::vector<TSnapshotEntry>, CoverLineCount> bars;
    std::array<std::int32_t, CoverLineCount> offsets{};
    TCoverViewSettings settings;
    double scale = 2.749;
    int autoMax = 0;
    int currentLine = 0;
    std::int32_t currentPosition = 0;
    float largestSignal = 1;

    double PositionScale() const override { return scale; }
    TCoverViewSettings Settings() const override { return settings; }
    int AutoScaleMax() const override { return autoMax; }
    int CurrentLine() const override { return currentLine; }
    std::int32_t CurrentPosition() const override { return currentPosition; }
    // The first and last values are the positions of the first and last entries, not their minimum
    // and maximum. Smallest and largest are cover / 10 over readings with a cover value, so covers
    // 123 and 45 give 4 and 12. An empty or out-of-range line yields 0, 0, 255 and 0.
    void LineRange(int line, std::int32_t *first, std::int32_t *last, int *smallest, int *largest) const override
    {
        *first = *last = 0;
        int small = 255, large = 0;
        if (line >= 0 && line < CoverLineCount && !lines[line].empty()) {
            *first = lines[line].front().first;
            *last = lines[line].back().first;
            for (const auto &[p, r] : lines[line]) {
                if (IsCoverValue(r.cover)) {
                    small = std::min(small, r.cover / 10);
                    large = std::max(large, r.cover / 10);
                }
            }
        }
        // Smallest and largest may be null and are then skipped, while first and last are always
        // written.
        if (smallest) {
            *smallest = small;
        }
        if (largest) {
            *largest = large;
        }
    }
    // A line outside 0..CoverLineCount-1 reads as offset 0 instead of indexing past the array.
    std::int32_t LineOffset(int line) const override { return line >= 0 && line < CoverLineCount ? offsets[line] : 0; }
    float LargestSignal(int) const override { return largestSignal; }
    // An out-of-range line gets an empty walk. Any other line walks its readings and bars, with a
    // null third member.
    TCoverLineWalk Walk(int line) const override
    {
        if (line < 0 || line >= CoverLineCount) {
            return {};
        }
        return {lines[line], bars[line], nullptr};
    }
    int FormatDiameter(int diameter, QString *unitText) const override
    {
        if (unitText) {
            *unitText = QStringLiteral("mm");
        }
        return diameter;
    }
    // Counts the bars that have a cover value over all lines, with largestCover as the highest
    // cover / 10, or 0 when there are none. largestCover is written without a null check.
    int SnapshotCount(int *largestCover) const override
    {
        int count = 0, largest = 0;
        for (const auto &line : bars) {
            for (const auto &[p, s] : line) {
                if (IsCoverValue(s.cover)) {
                    ++count;
                    largest = std::max(largest, s.cover / 10);
                }
            }
        }
        *largestCover = largest;
        return count;
    }
    // Appends until covers holds maxCount entries, growing diameters in step. The vectors are not
    // cleared first, so the result counts entries the caller already had.
    bool BarRecords(std::vector<std::uint8_t> *covers, std::vector<std::uint8_t> *diameters,
                    int maxCount) const override
    {
        for (const auto &line : bars) {
            for (const auto &[p, s] : line) {
                if (IsCoverValue(s.cover) && static_cast<int>(covers->size()) < maxCount) {
                    covers->push_back(static_cast<std::uint8_t>(s.cover / 10));
                    diameters->push_back(s.diameter);
                }
            }
        }
        return !covers->empty();
    }
    // Smallest is taken only from covers of 10 or more, so class 0 never lowers it. For example,
    // covers 5 and 37 count classes 0 and 3 and give largest 3 and smallest 3; with only covers
    // below 10, smallest stays 255.
    bool SnapshotStatistics(TSnapshotStatistics *out) const override
    {
        *out = TSnapshotStatistics{};
        out->smallest = 255;
        for (const auto &line : bars) {
            for (const auto &[p, s] : line) {
                if (IsCoverValue(s.cover)) {
                    ++out->count;
                    ++out->counts[s.cover / 10];
                    out->largest = std::max(out->largest, s.cover / 10);
                    if (s.cover >= 10) {
                        out->smallest = std::min(out->smallest, s.cover / 10);
                    }
                }
            }
        }
        return out->count > 0;
    }
    // Ignores both ints and hands back the statistics the entry point filled in; statisticsOk
    // alone decides the result.
    bool CoverStatistics(int, int, TCoverStatistics *out) override
    {
        *out = statistics;
        return statisticsOk;
    }
    void SetSignalGain(double) override {}
    void SetSignalOffset(double) override {}
    void SetSharpening(bool) override {}
    void MarkLinkedReadings(std::int32_t, std::int32_t, int) override {}

    TCoverStatistics statistics;
    bool statisticsOk = false;
};

// One case in four takes a full int32. The others take an int16 % 2000, which lies in -1999..1999.
std::int32_t Position(FuzzBytes &in)
{
    switch (in.Take<std::uint8_t>() % 4) {
    case 0: return in.Take<std::int32_t>();
    default: return in.Take<std::int16_t>() % 2000;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096) {
        return 0;
    }
    EnsureOffscreenApp();
    FuzzBytes in(data, size);
    FuzzStore store;
    store.settings.lowerLimit = in.Take<std::uint8_t>();
    // The upper limit is at least the lower limit + 10, so lower 250 with upper 3 gives 260, above
    // any byte value.
    store.settings.upperLimit = std::max<int>(in.Take<std::uint8_t>(), store.settings.lowerLimit + 10);
    store.settings.lineSpacing = in.Take<std::uint16_t>() % 3000;
    store.settings.fieldSpacing = in.Take<std::uint16_t>() % 3000;
    store.settings.diameterX = in.Take<std::uint8_t>();
    store.settings.diameterY = in.Take<std::uint8_t>();
    store.settings.probeMode = in.Take<std::uint8_t>() % 6;
    store.settings.sharpening = in.Take<std::uint8_t>() & 1;
    store.settings.signalGain = OddFloat(in);
    store.settings.signalOffset = OddFloat(in);
    const std::uint8_t scaleCode = in.Take<std::uint8_t>();
    // A scale code that is a multiple of 5 (0, 5, ..., 255) takes an odd float that may be NaN or
    // infinite; any other code keeps 2.749.
    store.scale = scaleCode % 5 == 0 ? OddFloat(in) : 2.749;
    store.autoMax = in.Take<std::uint8_t>();
    store.currentLine = in.Take<std::uint8_t>() % CoverLineCount;
    store.currentPosition = Position(in);
    store.largestSignal = OddFloat(in);
    store.statisticsOk = in.Take<std::uint8_t>() & 1;
    store.statistics.dbv = in.Take<std::uint8_t>();
    store.statistics.smallestClass = in.Take<std::uint8_t>();
    store.statistics.largestClass = in.Take<std::uint8_t>();
    store.statistics.largestPerMille = in.Take<std::uint16_t>() % 1001;
    // Each visited entry is either 0 or 0..1000. The loop continues only when the next byte % 8 is
    // 0, so later entries usually keep the values they already had.
    for (int &v : store.statistics.perMille) {
        v = in.Take<std::uint8_t>() % 2 ? in.Take<std::uint16_t>() % 1001 : 0;
        if (in.Take<std::uint8_t>() % 8 != 0) {
            break;
        }
    }

    // Readings: runs of positions on a few lines.
    const int runs = in.Take<std::uint8_t>() % 8;
    for (int k = 0; k < runs; ++k) {
        const int line = in.Take<std::uint8_t>() % CoverLineCount;
        // The offset is -128..127, and a later run on the same line overwrites it.
        store.offsets[line] = in.Take<std::int8_t>();
        std::int32_t p = Position(in);
        const int count = in.Take<std::uint8_t>();
        for (int i = 0; i < count && !in.Empty(); ++i) {
            TCoverReading r;
            r.marks = in.Take<std::uint8_t>();
            // About half the readings get CoverNoValue; the rest get 0..2699.
            r.cover = in.Take<std::uint8_t>() % 2 ? CoverNoValue : in.Take<std::uint16_t>() % 2700;
            r.barState = in.Take<std::uint8_t>() % 3 == 0 ? BarStatePeak : BarStateNone;
            r.link = in.Take<std::uint8_t>();
            r.ownDiameter = in.Take<std::uint8_t>();
            r.signal1 = OddFloat(in);
            r.signal2 = r.signal1;
            store.lines[line].emplace_back(p, r);
            // Only peak readings can add a bar, at the reading's own position and with its cover
            // and diameter, so every bar position is also a reading position on that line.
            if (r.barState == BarStatePeak && in.Take<std::uint8_t>() % 2) {
                TSnapshotReading s;
                s.cover = r.cover;
                s.diameter = r.ownDiameter;
                store.bars[line].emplace_back(p, s);
            }
            // The sum is computed in 64 bits, so p advances by 1 to 6 and the run ends instead of
            // wrapping. For example, p = INT32_MAX gives INT32_MAX + 1, which stops the run.
            const std::int64_t next = static_cast<std::int64_t>(p) + 1 + in.Take<std::uint8_t>() % 6;
            if (next > INT32_MAX) {
                break;
            }
            p = static_cast<std::int32_t>(next);
        }
    }

    // The order matters because the dynamic_cast below expects the signal view at index 3.
    std::vector<std::unique_ptr<CBaseView>> views;
    views.push_back(std::make_unique<CAreaScanView>(&store));
    views.push_back(std::make_unique<CLineScanView>(&store));
    views.push_back(std::make_unique<CCrossScanView>(&store));
    views.push_back(std::make_unique<CSignalView>(&store));
    views.push_back(std::make_unique<CSnapshotView>(&store));
    views.push_back(std::make_unique<CSnapshotStatView>(&store));
    views.push_back(std::make_unique<CStatisticalView>(&store));
    RecordingDc dc;
    dc.SetLimit(64);
    for (auto &view : views) {
        view->SetZoomable(true);
        view->SetLimitToData(in.Take<std::uint8_t>() & 1);
        view->SetDisplayMode(in.Take<std::uint8_t>() % 3);
        view->Invalidate();
    }
    if (auto *signal = dynamic_cast<CSignalView *>(views[3].get())) {
        signal->SetCurveMode(in.Take<std::uint8_t>() % 3, true);
    }
    int steps = 0;
    // At most 24 steps run. Each picks a view by byte % 7, then a size below 1200 by 800, then an
    // action.
    while (!in.Empty() && steps++ < 24) {
        CBaseView *view = views[in.Take<std::uint8_t>() % views.size()].get();
        const int w = in.Take<std::uint16_t>() % 1200;
        const int h = in.Take<std::uint16_t>() % 800;
        // Cases 4 and 5 only redraw, and case 3 acts only when the chosen view is the area scan
        // view.
        switch (in.Take<std::uint8_t>() % 6) {
        case 0:
            view->SetZoomX(in.Take<std::uint8_t>() % 40);
            view->SetZoomY(in.Take<std::uint8_t>() % 40);
            break;
        case 1:
            view->OnMouseDown(in.Take<std::int16_t>(), in.Take<std::int16_t>());
            view->OnMouseMove(in.Take<std::int16_t>(), in.Take<std::int16_t>());
            view->OnMouseUp(0, 0, in.Take<std::int16_t>(), in.Take<std::int16_t>());
            break;
        case 2: view->Invalidate(); break;
        case 3:
            if (auto *area = dynamic_cast<CAreaScanView *>(view)) {
                area->ToggleFieldMask(in.Take<std::int16_t>(), in.Take<std::int16_t>());
            }
            break;
        default: break;
        }
        // Clearing first means each draw records into an empty Dc.
        dc.Clear();
        view->Draw(&dc, 0, 0, w, h);
        int mx = 0, my = 0;
        view->GetMaxZoom(&mx, &my);
    }
    return 0;
}
