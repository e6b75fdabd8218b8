/*
 * Keeps global copies of the scheme's palettes for the scans. RefreshCoverScanBrushes fills them,
 * EnsureCoverScanBrushes asks for a scheme rebuild when they look unbuilt, and TableColour reads
 * any of them with clamping.
 */
#include "views/CoverScanBrushes.h"

#include "data/RainbowPalette.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>

std::vector<COLORREF> LineScanCoverBrushes;
std::vector<COLORREF> LineScanDiameterBrushes;
std::vector<COLORREF> LineScanSignalBrushes;
std::vector<COLORREF> AreaScanClassBrushes;
std::vector<COLORREF> CrossScanCoverBrushes;
std::vector<COLORREF> CrossScanDiameterBrushes;

void RefreshCoverScanBrushes()
{
    LineScanCoverBrushes = SchemePalette7Brushes;
    LineScanDiameterBrushes = SchemePalette8Brushes;
    // The signal table is a 512-entry rainbow whose direction follows whether the scheme is dark.
    const auto signal = MakeRainbowPalette(512, !GetColorScheme()->IsDark());
    LineScanSignalBrushes.assign(signal.begin(), signal.end());
    AreaScanClassBrushes = SchemePalette7Brushes;
    CrossScanCoverBrushes = SchemePalette7Brushes;
    CrossScanDiameterBrushes = SchemePalette8Brushes;
}

void EnsureCoverScanBrushes()
{
    // An empty scheme palette or a signal table of the wrong length counts as not built yet.
    if (SchemePalette7Brushes.empty() || LineScanSignalBrushes.size() != 512) {
        BuildColorSchemeBrushes();
    }
}

COLORREF TableColour(const std::vector<COLORREF> &table, long long index, COLORREF fallback)
{
    if (table.empty()) {
        return fallback;
    }
    // Out-of-range indexes take the nearest end: -3 reads entry 0, and 600 reads entry 511 of a
    // 512-entry table.
    return table[static_cast<std::size_t>(std::clamp<long long>(index, 0, static_cast<long long>(table.size()) - 1))];
}
