/*
 * Shared fixtures: Project builds a document with one folder at the root path, holding the given
 * series, and makes it current so Folder() and Series() reach it. Cover() makes an empty cover
 * series in the given measurement mode.
 */
#pragma once

#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"

#include <memory>

// A document whose current folder holds one series.
struct Project
{
    explicit Project(std::unique_ptr<TMeasSeries> series)
    {
        auto folder = std::make_unique<CDeviceData>();
        folder->AppendSeries(std::move(series));
        CDeviceData *raw = folder.get();
        doc.AddFolder(QStringLiteral("\\"), folder);
        doc.SetCurrentFolder(raw, QStringLiteral("\\"), true);
    }
    CDeviceData &Folder() { return *doc.GetCurrentFolder(); }
    TMeasSeries &Series() { return *doc.GetSeries(0); }
    CDeviceDoc doc;
};

// An empty cover series of a measurement mode.
inline std::unique_ptr<TMeasSeries> Cover(int mode)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    series->Cover()->SetMeasurementMode(mode);
    return series;
}
