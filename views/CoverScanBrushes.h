#pragma once

#include "platform/draw/DcTypes.h"

#include <vector>

// The colour tables of the cover-meter scans, copies of the scheme's tables
// refreshed (line scan, area scan, cross scan) at the end of every
// BuildColorSchemeBrushes.
extern std::vector<COLORREF> LineScanCoverBrushes;
extern std::vector<COLORREF> LineScanDiameterBrushes;
// 512 signal levels, white at the bottom in the light look.
extern std::vector<COLORREF> LineScanSignalBrushes;
extern std::vector<COLORREF> AreaScanClassBrushes;
extern std::vector<COLORREF> CrossScanCoverBrushes;
extern std::vector<COLORREF> CrossScanDiameterBrushes;

// Copies the scheme's tables into the tables above.
void RefreshCoverScanBrushes();
// Builds the scheme's tables when nothing has built them yet.
void EnsureCoverScanBrushes();
// Entry `index` of a table clamped into it; `fallback` for an empty table.
COLORREF TableColour(const std::vector<COLORREF> &table, long long index, COLORREF fallback);
