/*
 * Builds and runs modal value editors for one series' corrosion settings, plus a popup menu for
 * choosing a unit system. Each Edit method finds the series' store, fills a TEditor with caption,
 * unit, notify message, start value, range and step, binds write and read callbacks to one stored
 * parameter, and hands it to RunEditor. RunEditor creates the dialog through the document hooks,
 * writes back the accepted value or the start value, marks the document modified only when the
 * stored value changed, and refreshes the views of that series. No Edit method opens a dialog when
 * the series has no corrosion store.
 */
#include "data/DeviceDoc.h"

#include "platform/OutParam.h"

#include "data/ChangeValueDlg.h"
#include "data/CorrosionData.h"
#include "data/CorrosionSettings.h"
#include "data/DocumentHooks.h"
#include "data/UnitHelpers.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <functional>

namespace {

// One editor: what the dialog shows and allows, and how a value gets into
// the store and is read back from it.
struct TEditor
{
    // Shown together with the unit as "caption (unit)".
    StringId captionId{};
    QString unit;
    // Given to the dialog with the series index, so its live notifications name the series being
    // edited.
    unsigned message = 0;
    // The value the dialog starts at; RunEditor also writes it back when the user cancels.
    double current = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    // One unit per step by default; EditCorrosionLimit replaces it with the distribution
    // resolution.
    double step = 1.0;
    // RunEditor calls read before and after write to decide whether the document changed.
    std::function<void(double)> write;
    std::function<double()> read;
};

// Writes a field of the parameter record and reads it back.
template <typename Field>
void BindParam(TEditor &editor, CCorrosionData &store, Field TCorrosionParams::*field)
{
    // The store is captured by reference, so the editor must be run while the store still exists.
    // A NaN or infinite value leaves the store untouched.
    editor.write = [&store, field](double value) {
        if (!std::isfinite(value)) {
            return;
        }
        // The whole record is read and written back, so every other field keeps its value.
        TCorrosionParams params;
        store.GetSettings(&params);
        // For an 8-bit unsigned field, 300 is stored as 255 and -3 as 0 instead of wrapping.
        if constexpr (std::is_integral_v<Field>) {
            // A dialog gone wrong must not wrap the byte.
            value =
                std::clamp(value, double(std::numeric_limits<Field>::min()), double(std::numeric_limits<Field>::max()));
        }
        // Floating-point fields take the value as it is, with no clamping.
        params.*field = static_cast<Field>(value);
        store.SetSettings(params);
    };
    editor.read = [&store, field] {
        TCorrosionParams params;
        store.GetSettings(&params);
        return static_cast<double>(params.*field);
    };
}

// The live messages carry the value truncated to an integer; the final
// write does the same.
double AsMessageValue(double value)
{
    // Toward zero: 7.9 gives 7 and -7.9 gives -7.
    return std::trunc(value);
}

} // namespace

CCorrosionData *CDeviceDoc::EditedStore(int i) const
{
    // A negative index never reaches GetSeries; a missing series and a series without corrosion
    // data both give null.
    const TMeasSeries *series = i >= 0 ? GetSeries(i) : nullptr;
    return series != nullptr ? series->corrosion.get() : nullptr;
}

QObject *CDeviceDoc::EditorOwner(QObject *owner) const
{
    // An explicit owner wins; otherwise the hook's default owner is used, or null when no hook is
    // installed.
    if (owner != nullptr) {
        return owner;
    }
    const auto hook = GetDocumentHooks().defaultEditorOwner;
    return hook ? hook() : nullptr;
}

namespace {

bool RunEditor(CDeviceDoc &doc, QObject *owner, int i, const TEditor &editor)
{
    const auto create = GetDocumentHooks().createChangeValueDlg;
    // With no hook, or a hook that returns no dialog, nothing is written and no view is refreshed.
    std::unique_ptr<CChangeValueDlg> dialog = create ? create(CChangeValueDlg::ModeCorrosionValue, owner) : nullptr;
    if (!dialog) {
        return false;
    }
    // Taken before the dialog runs, so changes made while it is open are compared against the
    // stored value at the start.
    const double start = editor.read();
    dialog->SetNotify(editor.message, i);
    dialog->SetRangeValues(QStringLiteral("%1 (%2)").arg(LoadResString(editor.captionId), editor.unit), editor.current,
                           editor.minimum, editor.maximum, editor.step, 1.0, 0);
    const bool accepted = dialog->DoModal() == IDOK;
    editor.write(accepted ? AsMessageValue(dialog->GetValue()) : editor.current);
    // Accepting the same value leaves the document unmodified; Cancel never marks it modified.
    if (accepted && editor.read() != start) {
        doc.SetModified();
    }
    // The views showed the slider's values as they came; now they show the
    // value kept, also the one put back by Cancel.
    doc.UpdateAllViews(nullptr, i);
    // True for OK even when the value did not change.
    return accepted;
}

} // namespace

bool CDeviceDoc::EditCoarseGridFactor(QObject *owner, int i)
{
    CCorrosionData *store = EditedStore(i);
    if (store == nullptr) {
        return false;
    }
    const CCorrosionSettings settings(store, 0);
    TEditor editor;
    editor.captionId = IdsCoarseGridFactor;
    editor.unit = QStringLiteral("x");
    editor.message = UM_COARSE_GRID;
    editor.current = settings.GetCoarseGridFactor();
    // With the default step of 1 the dialog offers the whole factors from 1 to 20.
    editor.minimum = 1;
    editor.maximum = 20;
    BindParam(editor, *store, &TCorrosionParams::coarseGridFactor);
    return RunEditor(*this, EditorOwner(owner), i, editor);
}

bool CDeviceDoc::EditPotentialThreshold(QObject *owner, int i, bool highest)
{
    CCorrosionData *store = EditedStore(i);
    if (store == nullptr) {
        return false;
    }
    const CCorrosionSettings settings(store, 0);
    TEditor editor;
    const double lowest = settings.GetMinThreshold();
    const double high = settings.GetMaxThreshold();
    // The two thresholds stay at least 1 apart: with a lowest threshold of -200 the highest cannot
    // go below -199, and the lowest cannot rise above the highest minus 1.
    if (highest) {
        editor.captionId = IdsPotentialMaxThresholdHighest;
        editor.message = UM_POTENTIAL_MAX;
        editor.current = settings.GetMaxThreshold(nullptr, &editor.unit);
        editor.minimum = lowest + 1;
        editor.maximum = 1000;
        BindParam(editor, *store, &TCorrosionParams::highestThreshold);
    } else {
        editor.captionId = IdsPotentialMinThresholdLowest;
        editor.message = UM_POTENTIAL_MIN;
        editor.current = settings.GetMinThreshold(nullptr, &editor.unit);
        editor.minimum = -1000;
        editor.maximum = high - 1;
        BindParam(editor, *store, &TCorrosionParams::lowestThreshold);
    }
    return RunEditor(*this, EditorOwner(owner), i, editor);
}

bool CDeviceDoc::EditCorrosionLimit(QObject *owner, int i, int which)
{
    CCorrosionData *store = EditedStore(i);
    // Only 0 (maximum active) and 2 (minimum passive) are handled; any other value returns false.
    if (store == nullptr || (which != 0 && which != 2)) {
        return false;
    }
    const CCorrosionSettings settings(store, 0);
    // Both limits move on the distribution's class grid.
    const double r = store->GetDistributionResolution();
    TEditor editor;
    editor.step = r;
    if (which == 2) {
        editor.captionId = IdsMinimumPassiveLimit;
        editor.message = UM_MIN_PASSIVE_LIMIT;
        editor.current = settings.GetMinPassiveLimit(nullptr, &editor.unit);
        // At least one grid step above the active limit: active 100 with resolution 5 gives a
        // minimum of 105.
        editor.minimum = settings.GetMaxActiveLimit() + r;
        editor.maximum = 1000;
        BindParam(editor, *store, &TCorrosionParams::minPassiveLimit);
    } else {
        editor.captionId = IdsMaximumActiveLimit;
        editor.message = UM_MAX_ACTIVE_LIMIT;
        editor.current = settings.GetMaxActiveLimit(nullptr, &editor.unit);
        editor.minimum = -1000;
        // The last grid value strictly below the minimum passive limit.
        const double below = settings.GetMinPassiveLimit() - editor.minimum;
        // With passive 103 and resolution 5: below is 1103, ceil(220.6) - 1 = 220, so the maximum
        // is -1000 + 1100 = 100. With passive exactly 105 the same steps also give 100, keeping
        // the limit strictly below.
        const double steps = std::ceil(below / r) - 1;
        editor.maximum = editor.minimum + steps * r;
        BindParam(editor, *store, &TCorrosionParams::maxActiveLimit);
    }
    return RunEditor(*this, EditorOwner(owner), i, editor);
}

bool CDeviceDoc::EditDistributionResolution(QObject *owner, int i)
{
    CCorrosionData *store = EditedStore(i);
    if (store == nullptr) {
        return false;
    }
    const CCorrosionSettings settings(store, 0);
    TEditor editor;
    editor.captionId = IdsDistributionResolution;
    editor.message = UM_DIST_RESOLUTION;
    editor.current = settings.GetDistributionResolution(nullptr, &editor.unit);
    editor.minimum = 1;
    editor.maximum = 20;
    // Through the store's setter, which takes whole millivolts: a start
    // value with a fraction comes back rounded half away from zero.
    editor.write = [store](double value) { store->SetDistributionResolution(static_cast<int>(std::lround(value))); };
    editor.read = [store] {
        TCorrosionParams params;
        store->GetSettings(&params);
        return params.distributionResolution;
    };
    return RunEditor(*this, EditorOwner(owner), i, editor);
}

bool CDeviceDoc::ChooseUnitSystem(QObject *owner, int x, int left, int right, int y, int *unitSystem, bool restricted)
{
    std::vector<std::pair<int, QString>> items;
    // Restricted offers units 0 and 2 only. Menu ids are the unit number plus 1, so that id 0 can
    // mean nothing was chosen.
    for (const int unit : restricted ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2, 3}) {
        items.emplace_back(unit + 1, GetUnitText(unit));
    }
    // A span under 151 centres the menu on its midpoint: left 100 and right 200 place it at 150;
    // wider spans place it at x.
    const bool centred = right - left < 151;
    const int at = centred ? (left + right) / 2 : x;
    // Without an out-parameter no item is marked as the current one.
    const int current = unitSystem != nullptr ? *unitSystem + 1 : 0;
    const int chosen = DocumentUi::ChoiceMenu(owner, items, at, y, centred, current);
    // A dismissed menu (0), or an id that was not offered, returns false and leaves *unitSystem as
    // it was.
    const bool offered =
        std::any_of(items.begin(), items.end(), [chosen](const auto &item) { return item.first == chosen; });
    if (!offered) {
        return false;
    }
    // Turns the menu id back into the unit number.
    SetOut(unitSystem, chosen - 1);
    return true;
}
