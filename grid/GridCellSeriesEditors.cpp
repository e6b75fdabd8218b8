/*
 * Edits and toggles the cover settings of a series cell, and sets the corrosion palette, all
 * reached through RunSettingEditor's numeric codes. Each value editor finds the cover store with
 * CoverStore, reads the current text and unit through a fresh CCoverSettings (ReadSettings), asks
 * for a new value with the modal dialog in AskValue, writes the result into the store and finishes
 * with CommitSetting. Toggles go through ToggleStore, which hands the flip lambda the settings as
 * read before the change, so each lambda decides from the old state. Nothing is written when there
 * is no store or the dialog is cancelled.
 */
#include "grid/GridCellSeries.h"
#include "resources/StringIds.h"

#include "data/ChangeValueDlg.h"
#include "data/CorrosionData.h"
#include "data/CoverSettings.h"
#include "data/CovermeterData.h"
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "data/MeasSeries.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"

#include <cmath>

namespace {

// The settings of a cover store as the editors read them.
CCoverSettings ReadSettings(const CCovermeterData *store)
{
    // Update is called before the copy is returned, so the getters used by the editors see the
    // store's current values.
    CCoverSettings settings(store, false);
    settings.Update();
    return settings;
}

// A value text that does not start with a number reads as 0.
double ParseValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

// Returns null when there is no series or the series has no cover store; every editor below
// returns early on null.
CCovermeterData *CGridCellSeries::CoverStore() const
{
    TMeasSeries *series = Series();
    return series != nullptr ? series->Cover() : nullptr;
}

// Views of this series are refreshed first, and then the settings are flagged as changed.
void CGridCellSeries::CommitSetting()
{
    if (m_document != nullptr) {
        m_document->UpdateAllViews(nullptr, m_seriesIndex);
    }
    SetSettingsChanged();
}

// Returns nullopt when the dialog hook is empty, no dialog is made, there is no cover store, or
// the user does not confirm with IDOK. In range mode the result is the dialog value truncated;
// otherwise it is the dialog's raw value, unconverted.
std::optional<int> CGridCellSeries::AskValue(int mode, StringId captionId, const QString &value, const QString &unit,
                                             bool range)
{
    const auto create = GetDocumentHooks().createChangeValueDlg;
    std::unique_ptr<CChangeValueDlg> dialog = create ? create(mode, nullptr) : nullptr;
    if (!dialog || CoverStore() == nullptr) {
        return std::nullopt;
    }
    // The dialog is handed the address of this copy, so it must outlive DoModal; it does, since it
    // lives until the return.
    const CCoverSettings settings = ReadSettings(CoverStore());
    // In range mode the caption is the bare string; otherwise it is the string followed by the
    // unit in parentheses.
    const QString caption =
        range ? LoadResString(captionId) : QStringLiteral("%1 (%2)").arg(LoadResString(captionId), unit);
    if (range) {
        dialog->SetRangeValues(caption, ParseValue(value), 1, 190, 1, 1, 0);
    } else {
        dialog->SetCoverSettings(&settings);
        dialog->SetValues(ParseValue(value), settings.GetUnitSystem(), caption);
    }
    if (dialog->DoModal() != IDOK) {
        return std::nullopt;
    }
    // Truncation drops the fraction toward zero, so 12.9 becomes 12.
    return range ? static_cast<int>(std::trunc(dialog->GetValue())) : dialog->GetRawValue();
}

void CGridCellSeries::ShowCalibrationLimitWarning()
{
    ShowMessageBox(LoadPlatformString(IdsCoverCalibratonExceedsUpper), QString(), MB_OK);
}

// The axis is 0 or 1. In calibration mode the value shown comes from the diameter setting, and the
// result goes to the estimation diameter instead of an axis.
void CGridCellSeries::EditRebarDiameter(int axis, bool calibration)
{
    CCovermeterData *store = CoverStore();
    if (store == nullptr) {
        return;
    }
    const CCoverSettings settings = ReadSettings(store);
    QString value;
    QString unit;
    settings.GetRebarDiameter(axis, &value, &unit);
    if (calibration) {
        // This overwrites the axis value and unit read just above, so calibration shows its own
        // setting.
        settings.GetDiameterSetting(&value, &unit);
    }
    const auto chosen = AskValue(0, calibration ? IdsRebarDiameterSetting : IdsRebarDiameter, value, unit, false);
    if (!chosen) {
        return;
    }
    // Stored as an 8-bit value.
    const auto mm = static_cast<std::uint8_t>(*chosen);
    if (calibration) {
        store->SetEstimationDiameter(mm, false);
        // A false return from enabling the estimated diameter is what raises the calibration limit
        // warning.
        if (!store->SetUseEstimatedDiameter(true, true)) {
            ShowCalibrationLimitWarning();
        }
    } else {
        // Store axes are numbered one higher than the menu's, so axis 0 is written as 1.
        store->SetDiameter(axis + 1, mm, true);
    }
    CommitSetting();
}

// Changes either the measured cover or the reference cover. Either change then re-enables the
// estimated diameter, so calibration is recomputed with the new value.
void CGridCellSeries::EditCalibrationCover(bool measured)
{
    CCovermeterData *store = CoverStore();
    if (store == nullptr) {
        return;
    }
    const CCoverSettings settings = ReadSettings(store);
    QString value;
    QString unit;
    if (measured) {
        settings.GetMeasuredCover(&value, &unit);
    } else {
        settings.GetReferenceCover(&value, &unit);
    }
    const auto chosen = AskValue(CChangeValueDlg::ModeCorrosionValue, measured ? IdsMeasuredCover : IdsReferenceCover,
                                 value, unit, true);
    if (!chosen) {
        return;
    }
    const auto mm = static_cast<std::uint8_t>(*chosen);
    if (measured) {
        store->SetMeasuredCover(mm, false);
    } else {
        store->SetKnownCover(mm, false);
    }
    if (!store->SetUseEstimatedDiameter(true, true)) {
        ShowCalibrationLimitWarning();
    }
    CommitSetting();
}

// The read callback fills the value and unit from freshly read settings. The write callback and
// CommitSetting run only when a value was accepted, so a cancel changes nothing and refreshes no
// views.
void CGridCellSeries::EditStoreValue(int mode, StringId captionId,
                                     const std::function<void(const CCoverSettings &, QString *, QString *)> &read,
                                     const std::function<void(CCovermeterData &, int)> &write)
{
    CCovermeterData *store = CoverStore();
    if (store == nullptr) {
        return;
    }
    QString value;
    QString unit;
    read(ReadSettings(store), &value, &unit);
    if (const auto chosen = AskValue(mode, captionId, value, unit, false)) {
        write(*store, *chosen);
        CommitSetting();
    }
}

void CGridCellSeries::EditRebarSpacing(int axis)
{
    // Spacing is written as 16 bits on store axis axis + 1; dialog mode 2 is passed through
    // unchanged.
    EditStoreValue(
        2, IdsRebarSpacing, [axis](const CCoverSettings &s, QString *v, QString *u) { s.GetRebarSpacing(axis, v, u); },
        [axis](CCovermeterData &store, int raw) { store.SetSpacing(axis + 1, static_cast<std::uint16_t>(raw), true); });
}

void CGridCellSeries::EditMinCoverValue()
{
    // Writes the lower limit as 8 bits.
    EditStoreValue(
        3, IdsMinimumCoverValue, [](const CCoverSettings &s, QString *v, QString *u) { s.GetMinCoverValue(v, u); },
        [](CCovermeterData &store, int raw) { store.SetLowerLimit(static_cast<std::uint8_t>(raw), true); });
}

void CGridCellSeries::EditMaxCoverValue()
{
    // Writes the upper limit as 8 bits.
    EditStoreValue(
        4, IdsMaximumCoverValue, [](const CCoverSettings &s, QString *v, QString *u) { s.GetMaxCoverValue(v, u); },
        [](CCovermeterData &store, int raw) { store.SetUpperLimit(static_cast<std::uint8_t>(raw), true); });
}

void CGridCellSeries::EditCoverOffsetValue()
{
    // Writes the cover offset as 8 bits.
    EditStoreValue(
        5, IdsCoverOffsetValue, [](const CCoverSettings &s, QString *v, QString *u) { s.GetCoverOffsetValue(v, u); },
        [](CCovermeterData &store, int raw) { store.SetCoverOffset(static_cast<std::uint8_t>(raw), true); });
}

// ---- toggles ---------------------------------------------------------------------

void CGridCellSeries::ToggleStore(const std::function<void(CCovermeterData &, const CCoverSettings &)> &flip)
{
    // CommitSetting runs after every flip, even one that leaves the store unchanged.
    CCovermeterData *store = CoverStore();
    if (store == nullptr) {
        return;
    }
    flip(*store, ReadSettings(store));
    CommitSetting();
}

void CGridCellSeries::ToggleRebarCorrection()
{
    // Rebar correction and cover calibration exclude each other: the estimated diameter is cleared
    // before neighbour correction is flipped.
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        const bool on = settings.IsRebarCorrectionOn();
        store.SetUseEstimatedDiameter(false, false);
        store.SetNeighbourCorrection(!on, true);
    });
}

void CGridCellSeries::ToggleCoverCalibration()
{
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        const bool on = settings.IsCoverCalibrationOn();
        store.SetNeighbourCorrection(false, false);
        // The warning appears only when switching calibration on fails; a failed switch-off is
        // ignored.
        if (!store.SetUseEstimatedDiameter(!on, true) && !on) {
            ShowCalibrationLimitWarning();
        }
    });
}

void CGridCellSeries::ToggleMinCover()
{
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        // Switching off writes 0; switching on writes 10 as the lower limit.
        store.SetLowerLimit(settings.IsMinCoverOn() ? 0 : 10, true);
    });
}

void CGridCellSeries::ToggleMaxCover()
{
    // Switching off writes 255; switching on writes 20.
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        // The store keeps the maximum at least 10 above the minimum.
        store.SetUpperLimit(settings.IsMaxCoverOn() ? 255 : 20, true);
    });
}

void CGridCellSeries::ToggleCoverOffset()
{
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        // Switching off writes 0; switching on writes 1.
        store.SetCoverOffset(settings.IsCoverOffsetOn() ? 0 : 1, true);
    });
}

void CGridCellSeries::ToggleSizeCorrection()
{
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        // Any non-zero cover calculation counts as on, so it writes 0; otherwise it writes 1.
        store.SetSizeCorrection(settings.GetCoverCalculation() != 0 ? 0 : 1, true);
    });
}

void CGridCellSeries::ToggleSharpening()
{
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        store.SetSharpening(!settings.GetSharpening());
    });
}

void CGridCellSeries::ToggleAlignRebarPositions()
{
    ToggleStore([&](CCovermeterData &store, const CCoverSettings &settings) {
        // The current state depends on the series' measurement mode, and the zoom is reset after
        // each flip.
        store.SetLineAlignment(!settings.GetAlignRebarPositions(Series()->GetMeasurementMode()));
        ResetZoom();
    });
}

// The items are numbered 1 to 4, and the current palette shows as palette + 1. A cell wider than
// 150 opens the menu at the click x; otherwise it opens at the cell's centre, so with left 100 and
// right 200 it opens at 150.
void CGridCellSeries::ShowPaletteMenu(int x, int left, int right, int y)
{
    TMeasSeries *series = Series();
    CCorrosionData *store = series != nullptr ? series->Corrosion() : nullptr;
    if (store == nullptr) {
        return;
    }
    const std::vector<std::pair<int, QString>> items = {{1, LoadResString(IdsMulticolorDefault)},
                                                        {2, LoadResString(IdsBlue)},
                                                        {3, LoadResString(IdsGray)},
                                                        {4, LoadResString(IdsRed)}};
    TCorrosionParams params;
    store->GetSettings(&params);
    const int menuX = right - left > 150 ? x : (left + right) / 2;
    const int chosen = DocumentUi::ChoiceMenu(DialogOwner(), items, menuX, y, true, params.palette + 1);
    // Any result outside 1 to 4 leaves the corrosion settings untouched.
    if (chosen < 1 || chosen > 4) {
        return;
    }
    params.palette = chosen - 1;
    store->SetSettings(params);
    CommitSetting();
}

// Returns true when the code was handled and false for any other code. For example, code 15 edits
// the calibration diameter, while codes 26 to 30 and 33 to 49 fall to the default case. The
// position arguments are used only by code 50.
bool CGridCellSeries::RunSettingEditor(int code, int x, int left, int right, int y)
{
    switch (code) {
    case 10: EditRebarDiameter(0, false); break;
    case 11: EditRebarDiameter(1, false); break;
    case 12: ToggleRebarCorrection(); break;
    case 13: ToggleCoverCalibration(); break;
    case 14: EditCalibrationCover(true); break;
    case 15: EditRebarDiameter(0, true); break;
    case 16: EditCalibrationCover(false); break;
    case 17: EditRebarSpacing(0); break;
    case 18: EditRebarSpacing(1); break;
    case 19: ToggleMinCover(); break;
    case 20: EditMinCoverValue(); break;
    case 21: ToggleMaxCover(); break;
    case 22: EditMaxCoverValue(); break;
    case 23: ToggleCoverOffset(); break;
    case 24: EditCoverOffsetValue(); break;
    case 25: ToggleSizeCorrection(); break;
    case 31: ToggleSharpening(); break;
    case 32: ToggleAlignRebarPositions(); break;
    case 50: ShowPaletteMenu(x, left, right, y); break;
    default: return false;
    }
    return true;
}
