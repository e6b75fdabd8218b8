/*
 * Checks and carries out one step of a corrosion merge on two reading stores. CheckInput parses
 * and tests the typed offsets, then builds a TTransform from the source's extents and checks that
 * every reading would fit the grid. ApplyStep runs those checks, asks about overlaps on later
 * steps and hands the same transform to BuildMergedGrid. Every walk over readings goes through
 * ForEachReading, which keeps the store locked for the whole walk, so the build copies readings
 * out first and only then clears and refills the store. Coordinates stay 64-bit until they have
 * been checked against the grid.
 */
#include "grid/CorrMerge.h"

#include "data/CorrosionData.h"
#include "data/CorrosionSettings.h"
#include "platform/TextHelpers.h"
#include "resources/StringIds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace CorrMerge {

namespace {

// Locks the store for its lifetime; copying is deleted so that each Lock meets exactly one Unlock.
class CStoreHold
{
public:
    explicit CStoreHold(const CCorrosionData &store) : m_store(store) { m_store.Lock(); }
    ~CStoreHold() { m_store.Unlock(); }
    CStoreHold(const CStoreHold &) = delete;
    CStoreHold &operator=(const CStoreHold &) = delete;

private:
    const CCorrosionData &m_store;
};

// Calls visit(line, position, reading) for every reading, line by line in
// position order, until it answers false. Nothing may change the store
// meanwhile.
template <typename Visit>
bool ForEachReading(const CCorrosionData &store, Visit &&visit)
{
    CStoreHold hold(store);
    // Lines past either the table's count or LineCount are never visited.
    const int lines = std::min(store.GetLineTableCount(), CCorrosionData::LineCount);
    for (int line = 0; line < lines; ++line) {
        const CCorrosionData::TLine *map = store.GetLine(line);
        // A line without a map holds no readings and is skipped.
        if (map == nullptr) {
            continue;
        }
        for (const auto &[position, reading] : *map) {
            if (!visit(line, position, reading)) {
                // False tells the caller that the walk was stopped early, which HasOverlap relies
                // on.
                return false;
            }
        }
    }
    return true;
}

bool HasValue(const TCorrosionReading &reading)
{
    return reading.potential != TCorrosionReading::NoValue;
}

bool InGrid(std::int64_t position, std::int64_t line)
{
    return line >= 0 && line < CCorrosionData::LineCount && position >= 0 && position <= CCorrosionData::MaxFillGap;
}

// On any failure *value is left as it was.
bool ParseOffset(const QString &text, double *value)
{
    if (!IsNumberText(text)) {
        return false;
    }
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) {
        return false;
    }
    *value = parsed;
    return true;
}

bool NearGridPoint(double cells, double *nearest)
{
    // Rounded half away from zero, as the offsets were always rounded.
    *nearest = std::round(cells);
    // Example: 2.996 cells rounds to 3 and is 0.004 away, so it is on the grid; 2.5 rounds to 3,
    // 0.5 away, and is not. *nearest is written even when the answer is false, and NaN or
    // infinities are refused.
    return std::isfinite(cells) && std::fabs(*nearest - cells) < 0.01;
}

std::pair<double, double> Spacings(const CCorrosionData &store)
{
    double x = 0.0;
    double y = 0.0;
    store.GetGridSpacing(&x, &y);
    return {x, y};
}

} // namespace

TGridPoint TTransform::Apply(int position, int line) const
{
    // Widened before any sum, so offsets up to MaxOffsetCells plus the extents cannot overflow.
    const std::int64_t a = position;
    const std::int64_t b = line;
    const std::int64_t x = ox;
    const std::int64_t y = oy;
    const int quarter = (kr3500 && (rotation == 90 || rotation == 270)) ? 360 - rotation : rotation;
    switch (quarter) {
    case 90: return {x + lastLine - b, y + a - first};
    case 180: return {x + last - a, y + lastLine - b};
    case 270: return {x + b, y + last - a};
    default: return {x + a - first, y + b};
    }
}

TTransform MakeTransform(const CCorrosionData &source, int rotation, int ox, int oy)
{
    TTransform transform;
    transform.rotation = rotation;
    transform.ox = ox;
    transform.oy = oy;
    transform.kr3500 = source.IsKR3500();
    // The extents over the lines that hold readings: a line 0 without any
    // must not pull the first position to 0.
    bool any = false;
    ForEachReading(source, [&](int line, int position, const TCorrosionReading &) {
        // The first reading sets both extents and later ones widen them; with no readings at all,
        // first and last stay 0 and lastLine stays -1.
        transform.first = any ? std::min(transform.first, position) : position;
        transform.last = any ? std::max(transform.last, position) : position;
        transform.lastLine = std::max(transform.lastLine, line);
        any = true;
        return true;
    });
    return transform;
}

bool AreOffsetsNumbers(const QString &x, const QString &y, double *valueX, double *valueY)
{
    // When x is not a number, y is not parsed.
    return ParseOffset(x, valueX) && ParseOffset(y, valueY);
}

bool AreOffsetsOnGrid(const CCorrosionData &merged, int unitSystem, double x, double y, double *cellsX, double *cellsY)
{
    CCorrosionSettings settings(&merged, 0);
    settings.SetUnitSystem(unitSystem);
    double spacingX = settings.GetGridSpacing(0);
    double spacingY = settings.GetGridSpacing(1);
    // Unit system 2 divides both spacings by 12, and unit system 0 multiplies the offsets by 1000;
    // other systems use both as given. Example: unit system 0, x 0.5 and spacing 250 give 500 /
    // 250 = 2 cells.
    if (unitSystem == 2) {
        spacingX /= 12.0;
        spacingY /= 12.0;
    }
    if (unitSystem == 0) {
        x *= 1000.0;
        y *= 1000.0;
    }
    // Both axes are computed before they are combined, so cellsX and cellsY are always written.
    const bool onX = NearGridPoint(x / spacingX, cellsX);
    const bool onY = NearGridPoint(y / spacingY, cellsY);
    return onX && onY;
}

bool IsSameSpacing(const CCorrosionData &merged, const CCorrosionData &source, int rotation)
{
    const auto [mergedX, mergedY] = Spacings(merged);
    auto [sourceX, sourceY] = Spacings(source);
    if (rotation == 90 || rotation == 270) {
        std::swap(sourceX, sourceY);
    }
    // Spacings are compared exactly, with no tolerance.
    return mergedX == sourceX && mergedY == sourceY;
}

bool HasOverlap(const CCorrosionData &merged, const CCorrosionData &source, const TTransform &transform)
{
    // The walk stops at the first overlap, so ForEachReading answers false exactly when one was
    // found.
    return !ForEachReading(source, [&](int line, int position, const TCorrosionReading &reading) {
        if (!HasValue(reading)) {
            return true;
        }
        const TGridPoint at = transform.Apply(position, line);
        // Points the store cannot address are not looked up; whether they fit is checked by
        // FitsGrid.
        if (at.position < 0 || at.line < 0 || at.position > INT_MAX || at.line >= CCorrosionData::LineCount) {
            return true;
        }
        const TCorrosionReading *there = merged.GetReading(static_cast<int>(at.position), static_cast<int>(at.line));
        // A missing reading, or one without a value, is no overlap, and the walk goes on.
        return there == nullptr || !HasValue(*there);
    });
}

bool FitsGrid(const CCorrosionData &merged, const CCorrosionData &source, const TTransform &transform, bool firstStep)
{
    // Offsets beyond the limit are refused before either store is walked.
    if (std::llabs(transform.ox) > MaxOffsetCells || std::llabs(transform.oy) > MaxOffsetCells) {
        return false;
    }
    const std::int64_t shiftX = transform.ShiftX();
    const std::int64_t shiftY = transform.ShiftY();
    const bool sourceFits = ForEachReading(source, [&](int line, int position, const TCorrosionReading &) {
        const TGridPoint at = transform.Apply(position, line);
        // Source readings are tested with the same shift that BuildMergedGrid applies to them.
        return InGrid(at.position + shiftX, at.line + shiftY);
    });
    if (!sourceFits) {
        return false;
    }
    // In the first step the merged store holds the source itself: a turned
    // copy is cleared before the build, an unturned one moves to position 0.
    if (firstStep && transform.rotation != 0) {
        return true;
    }
    // Example: in an unturned first step with first 3, a merged reading at position 3 is checked
    // at 0, as BuildMergedGrid will place it.
    const std::int64_t mergedShiftX = firstStep ? -std::int64_t{transform.first} : shiftX;
    const std::int64_t mergedShiftY = firstStep ? 0 : shiftY;
    return ForEachReading(merged, [&](int line, int position, const TCorrosionReading &) {
        return InGrid(std::int64_t{position} + mergedShiftX, std::int64_t{line} + mergedShiftY);
    });
}

void PrepareFirstStep(CCorrosionData &merged, int rotation)
{
    if (rotation == 0) {
        return;
    }
    int lastLine = -1;
    merged.GetLastLine(&lastLine);
    // Every line up to the last one is cleared, so the build starts from an empty grid.
    for (int line = 0; line <= lastLine; ++line) {
        merged.ClearLine(line);
    }
    if (rotation == 90 || rotation == 270) {
        TCorrosionParams params;
        merged.GetSettings(&params);
        // A quarter turn swaps the axes, so the merged store's spacings are swapped to match the
        // turned readings.
        std::swap(params.gridSpacingX, params.gridSpacingY);
        merged.SetSettings(params);
    }
}

void BuildMergedGrid(CCorrosionData &merged, CCorrosionData &source, const TTransform &transform, bool firstStep,
                     EOverlapPolicy policy)
{
    // Source comment ids are offset by the merged store's next id minus one, so that they come
    // after the merged ones; with no merged comments they are kept as they are.
    if (!merged.GetComments().empty()) {
        source.OffsetCommentIds(merged.GetNextCommentId() - 1);
    }

    struct TPlaced
    {
        int line;
        int position;
        TCorrosionReading reading;
    };
    // Readings are copied out while ForEachReading holds the lock, and the store is changed only
    // after that walk has ended.
    std::vector<TPlaced> kept;
    kept.reserve(static_cast<std::size_t>(merged.GetReadingCount(CCorrosionData::AllLines)));
    ForEachReading(merged, [&](int line, int position, const TCorrosionReading &reading) {
        kept.push_back({line, position, reading});
        return true;
    });
    int lastLine = -1;
    merged.GetLastLine(&lastLine);
    for (int line = 0; line <= lastLine; ++line) {
        merged.ClearLine(line);
    }

    // The first step moves the merged copy by -first, as FitsGrid assumed. Later steps use the
    // transform's non-negative shifts: with oy -3, every merged line moves down by 3, and so does
    // each source reading after Apply.
    const std::int64_t shiftX = firstStep ? -std::int64_t{transform.first} : transform.ShiftX();
    const std::int64_t shiftY = firstStep ? 0 : transform.ShiftY();
    for (TPlaced &entry : kept) {
        merged.AddReading(std::make_unique<TCorrosionReading>(std::move(entry.reading)),
                          static_cast<int>(entry.position + shiftX), false, static_cast<int>(entry.line + shiftY), 0,
                          true, false);
    }
    // The vector is reused for the source's readings.
    kept.clear();

    ForEachReading(source, [&](int line, int position, const TCorrosionReading &reading) {
        const TGridPoint at = transform.Apply(position, line);
        // TPlaced holds the line before the position, so the line comes first here.
        kept.push_back({static_cast<int>(at.line + transform.ShiftY()),
                        static_cast<int>(at.position + transform.ShiftX()), reading});
        return true;
    });
    for (TPlaced &entry : kept) {
        if (const TCorrosionReading *there = merged.GetReading(entry.position, entry.line)) {
            if (HasValue(*there)) {
                // A merged reading with a value stays when the incoming one has none or the policy
                // keeps existing readings; otherwise it is deleted before the new one is added.
                if (!HasValue(entry.reading) || policy == EOverlapPolicy::KeepExisting) {
                    continue;
                }
                merged.DeleteReading(entry.position, entry.line);
            }
        }
        merged.AddReading(std::make_unique<TCorrosionReading>(std::move(entry.reading)), entry.position, false,
                          entry.line, 0, true, false);
    }

    // Comments are inserted after the readings, with the ids already raised above.
    for (const auto &[key, comment] : source.GetComments()) {
        merged.InsertComment(comment);
    }
}

TCheck CheckInput(const CCorrosionData &merged, const CCorrosionData &source, int unitSystem, const QString &x,
                  const QString &y, int rotation, bool firstStep)
{
    // Checks stop at the first failure, so the message names the first rule broken, in the order
    // listed in the header.
    TCheck check;
    double valueX = 0.0;
    double valueY = 0.0;
    if (!AreOffsetsNumbers(x, y, &valueX, &valueY)) {
        check.message = IdsNotNumbers;
        return check;
    }
    if (merged.IsKR3500() != source.IsKR3500()) {
        check.message = IdsIncompatible;
        return check;
    }
    double cellsX = 0.0;
    double cellsY = 0.0;
    if (!AreOffsetsOnGrid(merged, unitSystem, valueX, valueY, &cellsX, &cellsY)) {
        check.message = IdsOffGrid;
        return check;
    }
    if (!firstStep && !IsSameSpacing(merged, source, rotation)) {
        check.message = IdsSpacingDiffers;
        return check;
    }
    // Within this limit the cell counts fit an int, so the casts below cannot overflow.
    const auto limit = static_cast<double>(MaxOffsetCells);
    if (std::fabs(cellsX) > limit || std::fabs(cellsY) > limit) {
        check.message = IdsOutsideGrid;
        return check;
    }
    check.transform = MakeTransform(source, rotation, static_cast<int>(cellsX), static_cast<int>(cellsY));
    // A range failure still returns the transform, but callers go by the message.
    if (!FitsGrid(merged, source, check.transform, firstStep)) {
        check.message = IdsOutsideGrid;
    }
    return check;
}

TStepResult ApplyStep(CCorrosionData &merged, CCorrosionData &source, const TStepInput &input,
                      const std::function<int()> &askOverlap)
{
    const TCheck check =
        CheckInput(merged, source, input.unitSystem, input.x, input.y, input.rotation, input.firstStep);
    // The default StringId means that no check failed.
    if (check.message != StringId{}) {
        return {EStepOutcome::Refused, check.message};
    }
    EOverlapPolicy policy = EOverlapPolicy::Overwrite;
    if (!input.firstStep && HasOverlap(merged, source, check.transform)) {
        // Without a callback the answer is 2, so the step returns to the dialog and nothing
        // changes.
        const int answer = askOverlap ? askOverlap() : 2;
        if (answer != 0 && answer != 1) {
            return {EStepOutcome::Returned, {}};
        }
        // Answers 0 and 1 match KeepExisting and Overwrite. The first step never asks and always
        // overwrites.
        policy = static_cast<EOverlapPolicy>(answer);
    }
    if (input.firstStep) {
        // Must come before the build, because FitsGrid assumed that a turned copy is already
        // cleared.
        PrepareFirstStep(merged, input.rotation);
    }
    BuildMergedGrid(merged, source, check.transform, input.firstStep, policy);
    return {EStepOutcome::Built, {}};
}

} // namespace CorrMerge
