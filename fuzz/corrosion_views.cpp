// A corrosion series of arbitrary readings and settings through the three
// maps, both distributions and the maps' hit tests, on a recording Dc.
#include "CorrosionFuzzStore.h"
#include "OffscreenApp.h"

#include "data/CorrosionData.h"
#include "platform/draw/RecordingDc.h"
#include "views/CorrCumulativeDistView.h"
#include "views/CorrDistributionView.h"
#include "views/CorrosionAreaScan.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Inputs over 4096 bytes are dropped before any work, which keeps each run short.
    if (size > 4096) {
        return 0;
    }
    EnsureOffscreenApp();
    FuzzBytes in(data, size);
    CCorrosionData store({}, {}, {}, {}, {}, {});
    TCorrosionParams settings;
    TakeCorrosionSettings(in, settings);
    store.SetSettings(settings);
    // Each bit of mode switches one path: bit 0 loads instrument info, bit 1 is the last argument
    // of AddReading, bit 2 picks font metrics, bit 3 limits the map to the data, bit 4 drives the
    // histogram's range toggle, and bit 5 draws the map a second time with width and height
    // swapped.
    const auto mode = in.Take<std::uint8_t>();
    if (mode & 1) {
        CInstrumentInfo info;
        info.Text(4) = info.Text(5) = QStringLiteral("KR3500");
        store.SetLoadedInstrumentInfo(info);
    }
    // Only comment id 1 is added here, while readings take commentId from 0 to 2. So some readings
    // refer to this comment and others to ids this target never adds.
    store.SetNextCommentId(1);
    store.AddComment();
    store.SetCommentText(QStringLiteral("c"));
    store.SetStoreCurrentLine(in.Take<std::uint16_t>() % CCorrosionData::LineCount);
    const int zoomX = in.Take<std::uint8_t>();
    const int zoomY = in.Take<std::uint8_t>();
    const int width = in.Take<std::uint16_t>() % 1600;
    const int height = in.Take<std::uint16_t>() % 1000;
    for (int i = 0; i < 200 && !in.Empty(); ++i) {
        auto r = std::make_unique<TCorrosionReading>();
        const int line = in.Take<std::uint16_t>() % 64;
        // Gaps are filled reading by reading; keep a store within what a
        // run can draw many times a second.
        const int position = in.Take<std::int16_t>() % 512;
        r->potential = in.Take<std::int16_t>();
        r->flags = in.Take<std::uint16_t>();
        r->status = in.Take<std::uint8_t>();
        r->alternatePotential = in.Take<std::int16_t>();
        r->commentId = in.Take<std::uint8_t>() % 3;
        store.AddReading(std::move(r), position, false, line, 0, true, mode & 2);
    }

    RecordingDc dc((mode & 4) ? RecordingDc::Metric::Font : RecordingDc::Metric::Fixed);
    dc.SetLimit(200);
    // Pass 0 draws unclassified, pass 1 classified, and pass 2 classified with fixed limits. Each
    // pass builds a fresh map, so no layout carries over from the previous one.
    for (int colouring = 0; colouring < 3; ++colouring) {
        CorrosionAreaScan map(&store);
        map.SetClassified(colouring > 0);
        map.SetFixedLimits(colouring == 2);
        map.SetLimitToData(mode & 8);
        map.SetZoomable(true);
        map.SetZoomX(zoomX);
        map.SetZoomY(zoomY);
        map.SetSelection([](int line, int position) { return ((line + position) & 3) == 0; });
        map.Draw(&dc, 0, 0, width, height);
        if (mode & 32) {
            map.Draw(&dc, 0, 0, height, width); // laid out again
        }
        int mx = 0, my = 0;
        map.GetMaxZoom(&mx, &my);
        TReadingHit hit;
        // The y values step by 97 from 40 above the area to under 40 past its bottom. They probe
        // along the vertical centre line and, with x and y swapped, along the horizontal one, so
        // points outside the drawn area are tried too. With height 0 only y = -40 is probed.
        for (int y = -40; y < height + 40; y += 97) {
            map.CellAtPoint(width / 2, y, &hit);
            map.CellAtPoint(y, height / 2, &hit);
        }
        map.PointOfCell(0, 0, &hit);
    }
    CCorrDistributionView histogram(&store);
    CCorrCumulativeDistView cumulative(&store);
    // Each view is drawn once before and once after its ToggleRange call.
    for (int round = 0; round < 2; ++round) {
        histogram.Draw(&dc, 0, 0, width, height);
        cumulative.Draw(&dc, 0, 0, width, height);
        histogram.ToggleRange(mode & 16);
        cumulative.ToggleRange(true);
    }
    return 0;
}
