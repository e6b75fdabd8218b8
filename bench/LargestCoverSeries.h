/*
 * Builds the biggest cover series for benchmarks, filling all 124 lines with 3,600 peak readings
 * each, and supplies a view factory whose views only fill their rectangle with one colour.
 */
#pragma once

// The largest cover series the instrument records (124 lines of 3,600
// readings, every one a bar) and stand-in views that only fill their
// rectangle, for the series cell's benchmarks.
#include "data/CovermeterData.h"
#include "data/MeasSeries.h"
#include "grid/SeriesViewList.h"
#include "platform/draw/Dc.h"
#include "views/BaseView.h"

#include <memory>
#include <utility>
#include <vector>

constexpr int LargestSeriesLines = 124;
constexpr int LargestSeriesReadingsPerLine = 3600;

inline std::unique_ptr<TMeasSeries> LargestCoverSeries()
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(4);
    // One buffer serves all lines; each line overwrites every entry before InsertReadings.
    std::vector<std::pair<std::int32_t, TCoverReading>> run(LargestSeriesReadingsPerLine);
    for (int line = 0; line < LargestSeriesLines; ++line) {
        for (int i = 0; i < LargestSeriesReadingsPerLine; ++i) {
            TCoverReading reading;
            reading.barState = BarStatePeak;
            // Covers run from 150 to 649 and shift by one per line; positions step by 25, from 0
            // to 89,975.
            reading.cover = static_cast<std::uint16_t>(150 + (i * 7 + line) % 500);
            run[static_cast<std::size_t>(i)] = {i * 25, reading};
        }
        cover->InsertReadings(line, run);
    }
    return series;
}

class FilledView : public CBaseView
{
public:
    void Draw(Dc *dc, int left, int top, int right, int bottom) override
    {
        dc->FillSolidRect(CRect(left, top, right, bottom), RGB(230, 240, 255));
    }
};

class FilledViews : public CSeriesViewFactory
{
public:
    // Every kind and series gets the same filled view.
    std::unique_ptr<CBaseView> Create(SeriesViewKind, TMeasSeries &) override { return std::make_unique<FilledView>(); }
};
