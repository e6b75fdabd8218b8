/*
 * Applies a live corrosion slider's value to one series' corrosion store. The distribution
 * resolution is set directly; the other messages read all the settings, change one field and write
 * them all back.
 */
#include "grid/LiveCorrosionValue.h"

#include "data/CorrosionData.h"
#include "data/CorrosionParams.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "platform/AppMessages.h"

bool WriteLiveCorrosionValue(CDeviceDoc *document, unsigned message, int index, std::int64_t value)
{
    const TMeasSeries *series = document != nullptr && index >= 0 ? document->GetSeries(index) : nullptr;
    CCorrosionData *store = series != nullptr ? series->Corrosion() : nullptr;
    if (store == nullptr) {
        return false;
    }
    if (message == UM_DIST_RESOLUTION) {
        store->SetDistributionResolution(static_cast<int>(value));
        return true;
    }
    // Reading the settings first keeps the fields the message does not name at their stored
    // values.
    TCorrosionParams params;
    store->GetSettings(&params);
    switch (message) {
    case UM_POTENTIAL_MIN: params.lowestThreshold = static_cast<double>(value); break;
    case UM_POTENTIAL_MAX: params.highestThreshold = static_cast<double>(value); break;
    case UM_MIN_PASSIVE_LIMIT: params.minPassiveLimit = static_cast<double>(value); break;
    case UM_MAX_ACTIVE_LIMIT: params.maxActiveLimit = static_cast<double>(value); break;
    // Only the low byte is kept, e.g. 0x1F4 (500) becomes 0xF4 (244).
    case UM_COARSE_GRID: params.coarseGridFactor = static_cast<std::uint8_t>(value & 0xFF); break;
    default: return false;
    }
    store->SetSettings(params);
    return true;
}
