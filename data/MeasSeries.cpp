/*
 * Forwards each operation of a measurement series to the cover-meter store, the corrosion store or
 * both, whichever exist, with fixed results when neither does. Serialize runs the cover block
 * before the corrosion block over one archive and one mode variable. After each block it decides
 * whether that store takes the mode over. A loaded mode outside 0..5 is remembered in unkeptMode,
 * so GetBlockMode can hand it back when the series is stored again. SetTime and SetUnit keep the
 * series' own fields and the stores in step.
 */
#include "data/MeasSeries.h"

#include "platform/OutParam.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "streams/ZVArchive.h"

#include <algorithm>
#include <cmath>

namespace {

// The six texts a new store is built with; index must lie in 0..5, the size of the array.
const QString &DefaultText(int index)
{
    static const QString texts[] = {QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("-"),
                                    QStringLiteral("-"),       QStringLiteral("RA-6VA"),  QStringLiteral("\\")};
    return texts[index];
}

// Modes beyond the known six are not taken over from a block.
bool IsKnownMode(std::int32_t mode)
{
    return mode >= 0 && mode <= 5;
}

// Runs one store's block and keeps the mode as the store's, as the series
// decides it: a load of an unknown mode leaves the mode it had before.
template <typename Store, typename Run, typename GetMode, typename SetMode>
bool SerializeStore(Store &store, std::int32_t &mode, bool loading, Run run, GetMode getMode, SetMode setMode)
{
    // Read before run, because a load sets the store's mode from the block. If the store had mode
    // 3 and the block carries 7, the store is set back to 3.
    const std::int32_t before = getMode(store);
    if (!run(store)) {
        return false;
    }
    // On a store, a known mode is also set on the store. An unknown mode leaves the store's own
    // mode untouched.
    if (IsKnownMode(mode)) {
        setMode(store, mode);
    } else if (loading) {
        setMode(store, before);
    }
    return true;
}

} // namespace

TMeasSeries::TMeasSeries()
{
    Reset();
}

TMeasSeries::TMeasSeries(int kind)
{
    Reset();
    // Any kind is kept (truncated to a byte), but only 1 and 2 create a store.
    this->kind = static_cast<std::uint8_t>(kind);
    if (kind == KindCover) {
        cover = std::make_unique<CCovermeterData>(DefaultText(0), DefaultText(1), DefaultText(2), DefaultText(3),
                                                  DefaultText(4), DefaultText(5));
    } else if (kind == KindCorrosion) {
        corrosion = std::make_unique<CCorrosionData>(DefaultText(0), DefaultText(1), DefaultText(2), DefaultText(3),
                                                     DefaultText(4), DefaultText(5));
    }
}

TMeasSeries::~TMeasSeries() = default;

void TMeasSeries::Reset()
{
    name.clear();
    timeStamp = 0;
    addedValue = -1;
    displayIndex = -1;
    expanded = false;
    selected = false;
    added = false;
    sourceText.clear();
    currentView = 0;
    viewFlag = false;
    zoomX = 1;
    zoomY = 1;
    kind = KindNone;
    flag1 = false;
    flag2 = false;
    statMode = 1;
    mergedDocument = 0;
    unkeptMode = -1;
}

bool TMeasSeries::Serialize(StreamIO::CZVArchive &archive, std::int32_t &mode, bool evaluate)
{
    const bool loading = archive.IsLoading();
    // A stamp of 0 means never stamped, and then each store writes its own time.
    if (!loading && timeStamp != 0) {
        SetTime(timeStamp);
    }
    // The cover block may change mode through the reference (a failure sets -1). The corrosion
    // block is therefore stored with the caller's mode, not with what the cover left.
    const std::int32_t given = mode;
    bool ok = true;
    if (cover) {
        // The call stands before && ok so that every store is serialized even after an earlier one
        // failed.
        ok = SerializeStore(
                 *cover, mode, loading, [&](CCovermeterData &s) { return s.Serialize(archive, mode, evaluate); },
                 [](const CCovermeterData &s) { return s.MeasurementMode(); },
                 [](CCovermeterData &s, std::int32_t m) { s.SetMeasurementMode(m); }) &&
             ok;
    }
    if (corrosion) {
        if (!loading) {
            mode = given;
        }
        ok = SerializeStore(
                 *corrosion, mode, loading, [&](CCorrosionData &s) { return s.Serialize(archive, mode); },
                 [](const CCorrosionData &s) { return s.GetMeasurementMode(); },
                 [](CCorrosionData &s, std::int32_t m) { s.SetMeasurementMode(m); }) &&
             ok;
    }
    if (loading && ok) {
        // Only a successful load updates unkeptMode. A loaded 6 is kept as 6, while a loaded 3 or
        // -1 gives -1. A failed load leaves the previous value.
        unkeptMode = mode >= 0 && !IsKnownMode(mode) ? mode : -1;
    }
    return ok;
}

std::int32_t TMeasSeries::GetBlockMode() const
{
    return unkeptMode >= 0 ? unkeptMode : GetMeasurementMode();
}

void TMeasSeries::Recalculate(bool secondPass, CCoverMemo *memo)
{
    if (cover) {
        cover->Recalculate(secondPass, memo);
    }
}

void TMeasSeries::AlignAllLines()
{
    if (cover) {
        cover->AlignAllLines();
    }
}

bool TMeasSeries::SetCurrentLine(int line, bool yAxis, bool force, bool lock)
{
    bool ok = true;
    if (cover) {
        ok = cover->SetCurrentLine(line, yAxis, force, lock) && ok;
    }
    if (corrosion) {
        // For corrosion, yAxis, force and lock are not passed on; it always gets 0, false and
        // true.
        ok = corrosion->SetCurrentLine(line, 0, false, true) && ok;
    }
    return ok;
}

void TMeasSeries::GetLineStats(std::int16_t *lines, double *length) const
{
    if (cover) {
        int count = 0;
        std::int64_t mm = 0;
        // The count passes through std::int8_t on its way to the int16 output, so 200 scanned
        // lines report as -56.
        cover->GetScannedLineStats(&count, &mm);
        if (lines != nullptr) {
            *lines = static_cast<std::int8_t>(count);
        }
        if (length != nullptr) {
            *length = static_cast<double>(mm);
        }
    }
    if (corrosion) {
        int count = 0;
        double measured = 0.0;
        // Corrosion runs after cover, so when both stores exist its count is the one left in
        // lines.
        corrosion->GetMeasuredLineStats(&count, &measured);
        if (lines != nullptr) {
            *lines = static_cast<std::int16_t>(count);
        }
        SetOut(length, measured);
    }
}

void TMeasSeries::GetLineInfo(int selector, int *snapshots, std::uint16_t *coverValue, std::uint8_t *largestSnapshot,
                              std::uint8_t *diameter) const
{
    if (cover) {
        cover->GetLineInfo(selector, snapshots, coverValue, largestSnapshot, diameter);
    }
}

void TMeasSeries::CountReadings(int *count, int *percentage, int selector, bool force)
{
    if (cover) {
        cover->CountReadings(count, percentage, selector, force);
    }
}

QString TMeasSeries::GetFileComment() const
{
    // When both stores exist, the cover comment wins.
    if (cover) {
        return cover->Comment();
    }
    if (corrosion) {
        return corrosion->GetComment();
    }
    return QStringLiteral("No file comment");
}

void TMeasSeries::SetFileComment(const QString &text)
{
    if (cover) {
        cover->SetComment(text);
    }
    if (corrosion) {
        corrosion->SetComment(text);
    }
}

int TMeasSeries::GetPredominantReadingType() const
{
    if (cover) {
        return cover->GetPredominantReadingType();
    }
    if (corrosion) {
        return corrosion->GetPredominantReadingType();
    }
    return -1;
}

int TMeasSeries::GetMeasurementMode() const
{
    if (cover) {
        return cover->MeasurementMode();
    }
    if (corrosion) {
        return corrosion->GetMeasurementMode();
    }
    return -1;
}

std::uint64_t TMeasSeries::GetTime() const
{
    // Compared as signed, as the stamps always were.
    const auto coverTime = static_cast<std::int64_t>(cover ? cover->TimeStamp() : 0);
    const auto corrosionTime = static_cast<std::int64_t>(corrosion ? corrosion->GetTimeStamp() : 0);
    // A stamp with its top bit set compares as negative: 0 against 2^63 returns 0.
    return static_cast<std::uint64_t>(std::max(coverTime, corrosionTime));
}

void TMeasSeries::SetTime(std::uint64_t seconds)
{
    timeStamp = seconds;
    // Only a real change counts as one for the stores' revisions.
    if (cover && cover->TimeStamp() != seconds) {
        cover->SetTimeStamp(seconds);
    }
    if (corrosion && corrosion->GetTimeStamp() != seconds) {
        corrosion->SetTimeStamp(seconds);
    }
}

int TMeasSeries::GetUnit() const
{
    if (cover) {
        return cover->GetUnitSystem();
    }
    if (corrosion) {
        return corrosion->GetUnitSystem();
    }
    return 4;
}

void TMeasSeries::SetUnit(int unitSystem)
{
    // Nothing happens for an unchanged system. The settings are copied before SetUnitSystem, so
    // the diameters converted are the ones held under the old system.
    if (cover && unitSystem != cover->GetUnitSystem()) {
        const TCoverEvalSettings settings = cover->GetSettings();
        cover->SetUnitSystem(unitSystem);
        const bool barNumbers = unitSystem == 2 || unitSystem == 3;
        const struct
        {
            int axis;
            int diameter;
        } axes[] = {{1, settings.diameterX}, {0, settings.diameterY}};
        for (const auto &a : axes) {
            // For example, 4 in bar systems 2 or 3 becomes round(4 × 3.175) = round(12.7) = 13.
            double value = cover->FormatDiameter(a.diameter, nullptr);
            if (barNumbers) {
                // A bar number counts eighths of an inch (3.175 mm each).
                value = std::round(value * 3.175);
            }
            cover->SetDiameter(a.axis, static_cast<int>(value), false);
        }
        // One recalculation follows after both axes are set.
        cover->Recalculate();
    }
    if (corrosion) {
        // The corrosion store is set even when its unit already matches.
        corrosion->SetUnitSystem(unitSystem);
    }
}

void TMeasSeries::AdoptInstrumentInfo()
{
    if (cover) {
        cover->SetInstrumentInfo(cover->InstrumentInfo().texts);
    }
    if (corrosion) {
        corrosion->SetInstrumentInfo(corrosion->GetInstrumentInfo());
    }
}

void TMeasSeries::SetSerialNumber(int number)
{
    if (cover) {
        cover->SetSerialNumber(number);
    }
    if (corrosion) {
        corrosion->SetSerialNumber(number);
    }
}
