#pragma once

#include "data/CorrosionData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace KvTest {

// Corrosion stores for merging: spacings in mm, readings placed by hand.
inline void SetSpacing(CCorrosionData &store, double x, double y)
{
    TCorrosionParams params;
    store.GetSettings(&params);
    params.gridSpacingX = x;
    params.gridSpacingY = y;
    store.SetSettings(params);
}

inline void MarkKR3500(CCorrosionData &store)
{
    CInstrumentInfo info;
    info.Text(4) = QStringLiteral("KR3500");
    info.Text(5) = QStringLiteral("KR3500");
    store.SetLoadedInstrumentInfo(info);
}

inline void Put(CCorrosionData &store, int position, int line, int potential, std::uint16_t comment = 0)
{
    auto reading = std::make_unique<TCorrosionReading>();
    reading->potential = potential;
    reading->commentId = comment;
    store.AddReading(std::move(reading), position, false, line, 0, true, false);
}

inline std::unique_ptr<CCorrosionData> MergeStore(double x = 150.0, double y = 150.0)
{
    auto store = std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
    SetSpacing(*store, x, y);
    return store;
}

// A corrosion series named `name` whose store holds `lines` lines of
// `count` readings from `first` on, potentials -100 - position.
inline std::unique_ptr<TMeasSeries> MergeSeries(const QString &name, int lines, int count, int first = 0,
                                                double spacing = 150.0)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    SetSpacing(*series->Corrosion(), spacing, spacing);
    for (int line = 0; line < lines; ++line) {
        for (int p = first; p < first + count; ++p) {
            Put(*series->Corrosion(), p, line, -100 - p);
        }
    }
    series->name = name;
    return series;
}

// (position, line, potential) of every reading with a value.
inline std::vector<std::tuple<int, int, int>> Readings(const CCorrosionData &store)
{
    std::vector<std::tuple<int, int, int>> out;
    store.Lock();
    for (int line = 0; line < store.GetLineTableCount(); ++line) {
        if (const auto *map = store.GetLine(line)) {
            for (const auto &[position, reading] : *map) {
                if (reading.potential != TCorrosionReading::NoValue) {
                    out.emplace_back(position, line, reading.potential);
                }
            }
        }
    }
    store.Unlock();
    return out;
}

// What the folder tree does when the merged series is saved: the folder
// at `path` exists afterwards; returns its path.
inline QString EnsureFolder(CDeviceDoc &project, const QString &path)
{
    if (project.LookupFolder(path) == nullptr) {
        auto folder = std::make_unique<CDeviceData>();
        folder->SetPath(path);
        folder->SetOwner(&project);
        project.AddFolder(path, folder);
    }
    return path;
}

} // namespace KvTest
