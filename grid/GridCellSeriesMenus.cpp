// The series cell's popup menus: what the view area shows, and the context
// menus of readings, rebars and fields.

#include "grid/GridCellSeries.h"
#include "resources/StringIds.h"

#include "data/ChangeValueDlg.h"
#include "data/CorrosionData.h"
#include "data/CorrosionReading.h"
#include "data/CoverSettings.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "data/MeasSeries.h"
#include "grid/GridCtrl.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "views/AreaScanView.h"
#include "views/CorrosionAreaScan.h"

#include <cmath>

namespace {

// Line indices are split by axis: X lines start at 0 and Y lines at 62, so the current line minus
// 62 times the axis gives the index within that axis.
constexpr int kLinesPerAxis = 62;

} // namespace

// Returns 0 without showing anything when there are no items. Placement follows the same 150-width
// rule as the palette menu, and current marks the preselected item.
int CGridCellSeries::PopupMenu(const std::vector<std::pair<int, QString>> &items, int x, int left, int right, int y,
                               int current)
{
    if (items.empty()) {
        return 0;
    }
    const int at = right - left > 150 ? x : (left + right) / 2;
    return DocumentUi::ChoiceMenu(DialogOwner(), items, at, y, true, current);
}

// Updates every view of this series index, then invalidates the hosting grid cell.
void CGridCellSeries::RefreshViews()
{
    if (m_document != nullptr) {
        m_document->UpdateAllViews(nullptr, m_seriesIndex);
    }
    InvalidateHost();
}

// Used after view and reading changes; it also sets the settings-changed flag directly.
void CGridCellSeries::CommitViewChoice()
{
    RefreshViews();
    m_settingsChanged = true;
}

// Items are numbered from 1 in entry order. Nothing changes when the menu is dismissed, the
// current view is picked again, or there is no folder. A new view index is stored in the folder as
// 8 bits and resets the zoom.
void CGridCellSeries::ShowViewMenu(int x, int left, int right, int y)
{
    std::vector<std::pair<int, QString>> items;
    const auto &entries = m_views.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        items.emplace_back(static_cast<int>(i) + 1, entries[i].title);
    }
    const int chosen = PopupMenu(items, x, left, right, y, m_currentView + 1);
    CDeviceData *folder = Folder();
    if (chosen < 1 || chosen > static_cast<int>(entries.size()) || chosen == m_currentView + 1 || folder == nullptr) {
        return;
    }
    m_currentView = chosen - 1;
    folder->SetCurrentView(m_seriesIndex, static_cast<std::uint8_t>(m_currentView));
    ResetZoom();
    CommitViewChoice();
}

// Both counts are zeroed first, so callers see 0 lines when there is no cover store; the direction
// value is discarded.
CCovermeterData *CGridCellSeries::LineLayout(int *xLines, int *yLines) const
{
    TMeasSeries *series = Series();
    CCovermeterData *cover = series != nullptr ? series->Cover() : nullptr;
    *xLines = 0;
    *yLines = 0;
    if (cover != nullptr) {
        int direction = 0;
        cover->GetLineLayout(xLines, yLines, &direction);
    }
    return cover;
}

void CGridCellSeries::ShowLineMenu(int x, int left, int right, int y)
{
    int xLines = 0;
    int yLines = 0;
    CCovermeterData *cover = LineLayout(&xLines, &yLines);
    if (cover == nullptr) {
        return;
    }
    // Axis 1 lists the Y lines; any other axis lists the X lines.
    const int count = m_scanAxis == 1 ? yLines : xLines;
    std::vector<std::pair<int, QString>> items;
    for (int k = 1; k <= count; ++k) {
        items.emplace_back(k, QString::number(k));
    }
    const int chosen = PopupMenu(items, x, left, right, y, cover->GetCurrentLine() - kLinesPerAxis * m_scanAxis + 1);
    if (chosen < 1 || chosen > count) {
        return;
    }
    // This reverses the mapping above: item 3 on axis 1 gives 2 + 62 = 64.
    const int line = chosen - 1 + kLinesPerAxis * m_scanAxis;
    if (line == cover->GetCurrentLine()) {
        return;
    }
    cover->SetCurrentLine(line, true, true, true);
    ResetZoom();
    RefreshViews();
}

// Only axes that have lines are listed. Picking the other axis jumps to that axis's first line,
// which is 0 for X and 62 for Y.
void CGridCellSeries::ShowAxisMenu(int x, int left, int right, int y)
{
    int xLines = 0;
    int yLines = 0;
    CCovermeterData *cover = LineLayout(&xLines, &yLines);
    if (cover == nullptr) {
        return;
    }
    std::vector<std::pair<int, QString>> items;
    if (xLines > 0) {
        items.emplace_back(1, QStringLiteral("X"));
    }
    if (yLines > 0) {
        items.emplace_back(2, QStringLiteral("Y"));
    }
    const int chosen = PopupMenu(items, x, left, right, y, m_scanAxis + 1);
    // Item 2 appears only when there are Y lines, so a result of 2 means Y.
    if (chosen < 1 || chosen > 2 || chosen - 1 == m_scanAxis) {
        return;
    }
    m_scanAxis = chosen - 1;
    cover->SetCurrentLine(kLinesPerAxis * m_scanAxis, true, true, true);
    ResetZoom();
    RefreshViews();
}

// The current display mode is preselected as mode + 1, or 0 when there is no view.
void CGridCellSeries::ShowViewModeMenu(int x, int left, int right, int y)
{
    const CViewInfo *entry = CurrentEntry();
    const int current = entry != nullptr && entry->view != nullptr ? entry->view->GetDisplayMode() + 1 : 0;
    const int chosen = PopupMenu(
        {{1, LoadResString(IdsCover)}, {2, LoadResString(IdsDiameter)}, {3, LoadResString(IdsSignalStrength)}}, x, left,
        right, y, current);
    if (chosen < 1 || chosen > 3) {
        return;
    }
    // The new mode is applied only to views titled as multi-line or cross-line, compared
    // case-insensitively; the views are refreshed either way.
    if (entry != nullptr && entry->view != nullptr &&
        (entry->title.compare(LoadResString(IdsMultiLine), Qt::CaseInsensitive) == 0 ||
         entry->title.compare(LoadResString(IdsCrossLine), Qt::CaseInsensitive) == 0)) {
        entry->view->SetDisplayMode(chosen - 1);
    }
    RefreshViews();
}

void CGridCellSeries::ShowDisplayModeMenu(int x, int left, int right, int y)
{
    const CViewInfo *entry = CurrentEntry();
    CSeriesViewFactory *factory = m_views.Factory();
    const int current =
        entry != nullptr && entry->view != nullptr && factory != nullptr ? factory->GetCurveMode(*entry->view) + 1 : 0;
    const int chosen =
        PopupMenu({{1, LoadResString(IdsNone)}, {2, LoadResString(IdsCover)}, {3, LoadResString(IdsSignalStrength)}}, x,
                  left, right, y, current);
    if (chosen < 1 || chosen > 3 || entry == nullptr || entry->view == nullptr || factory == nullptr) {
        return;
    }
    // Items map to curves 0 to 2 in list order, so item 3 gives curve 2, signal strength.
    const int curve = chosen - 1;
    const int previous = factory->GetCurveMode(*entry->view);
    if (curve == previous) {
        return;
    }
    // Signal strength has a scale of its own: the zoom of the other curves
    // means nothing there.
    if (curve == 2 || previous == 2) {
        ResetZoom();
    }
    factory->SetCurveMode(*entry->view, curve);
    CommitViewChoice();
}

void CGridCellSeries::ShowStatisticsModeMenu(int x, int left, int right, int y)
{
    // Menu item 1 stands for stat mode 1; item 2 stands for any other mode and is written back as
    // 0.
    const int chosen = PopupMenu({{1, LoadResString(IdsNormal)}, {2, LoadResString(IdsDBV)}}, x, left, right, y,
                                 m_statMode == 1 ? 1 : 2);
    CDeviceData *folder = Folder();
    if ((chosen != 1 && chosen != 2) || folder == nullptr) {
        return;
    }
    m_statMode = chosen == 1 ? 1 : 0;
    folder->SetStatMode(m_seriesIndex, static_cast<std::uint8_t>(m_statMode));
    CommitViewChoice();
}

void CGridCellSeries::ToggleViewRange()
{
    const CViewInfo *entry = CurrentEntry();
    // Only views that offer a range toggle react.
    if (entry != nullptr && entry->hasRangeToggle && entry->view != nullptr) {
        entry->view->ToggleRange(true);
    }
}

// The menu opens only over a reading. Its actions apply to every reading in m_selection. After any
// action the selection is cleared and the change committed; a dismissed menu leaves the selection
// alone.
void CGridCellSeries::ShowCorrosionReadingMenu(int x, int left, int right, int y, QPoint point)
{
    TMeasSeries *series = Series();
    CCorrosionData *store = series != nullptr ? series->Corrosion() : nullptr;
    TReadingHit hit;
    if (store == nullptr || !ReadingAtPoint(point, &hit)) {
        return;
    }
    const int chosen = PopupMenu({{1, LoadResString(IdsEditValue)},
                                  {2, LoadResString(IdsDeleteValue)},
                                  {3, LoadResString(IdsEditAnnotation)},
                                  {4, LoadResString(IdsDeleteAnnotation)}},
                                 x, left, right, y);
    switch (chosen) {
    case 1: {
        const auto create = GetDocumentHooks().createChangeValueDlg;
        std::unique_ptr<CChangeValueDlg> dialog =
            create ? create(CChangeValueDlg::ModeCorrosionValue, DialogOwner()) : nullptr;
        if (dialog) {
            const QString caption = LoadResString(IdsEditValue);
            dialog->SetRangeValues(caption == QLatin1String("???") ? QString() : caption,
                                   m_selection.FirstValue(*store), -1000, 1000, 1, 1, 1);
            dialog->SetValueEditable(true);
            if (dialog->DoModal() == IDOK) {
                // The value is truncated toward zero, so -3.7 becomes -3.
                m_selection.SetValueAll(*store, static_cast<int>(std::trunc(dialog->GetValue())));
            }
        }
        break;
    }
    // Deleting writes NoValue into every selected reading.
    case 2: m_selection.SetValueAll(*store, TCorrosionReading::NoValue); break;
    case 3: {
        TReadingHit under;
        // The reading is looked up again. If there is none, the method returns without clearing
        // the selection or committing.
        if (!ReadingAtPoint(point, &under) || under.reading == nullptr) {
            return;
        }
        const QString text =
            under.reading->commentId != 0 ? store->GetCommentText(under.reading->commentId) : QString();
        const auto edit = GetDocumentHooks().editComment;
        const std::optional<QString> accepted = edit ? edit(DialogOwner(), text) : std::nullopt;
        // A cancelled or empty edit leaves the annotations as they were, but still clears the
        // selection and commits.
        if (accepted && !accepted->isEmpty()) {
            // The next comment id is written back before the comment is added and filled, and that
            // same id is then set on every selected reading.
            const std::uint16_t id = store->GetNextCommentId();
            store->SetNextCommentId(id);
            store->AddComment();
            store->SetCommentText(*accepted);
            m_selection.SetAll(*store, id);
        }
        break;
    }
    // Removing an annotation sets the comment id of every selected reading to 0.
    case 4: m_selection.SetAll(*store, 0); break;
    default: return;
    }
    m_selection.Clear();
    CommitViewChoice();
}

void CGridCellSeries::ShowRebarMenu(int x, int left, int right, int y, int position, int line, int diameter,
                                    bool signalStrength)
{
    TMeasSeries *series = Series();
    CCovermeterData *cover = series != nullptr ? series->Cover() : nullptr;
    if (cover == nullptr) {
        return;
    }
    // The reading is taken at the given position on the current line. It counts as masked only
    // when the mask mark is set and its reserved field is 0.
    const TCoverReading *reading = cover->GetReading(cover->GetCurrentLine(), position);
    const bool masked = reading != nullptr && (reading->marks & MarkMasked) != 0 && reading->reserved == 0;
    std::vector<std::pair<int, QString>> items{{1, LoadResString(IdsMaskUnmaskRebar)}};
    // A diameter change is offered only in non-signal-strength views and for readings that are not
    // masked.
    if (!signalStrength && !masked) {
        items.emplace_back(2, LoadResString(IdsChangeDiameter));
    }
    const int chosen = PopupMenu(items, x, left, right, y);
    if (chosen == 1) {
        // The given position is passed as both bounds, so marking starts from this single reading.
        cover->MarkLinkedReadings(position, position, line);
        // Snapped readings take their masks from their sources.
        series->Recalculate(false);
        CommitViewChoice();
    } else if (chosen == 2 && items.size() == 2) {
        EditSingleBarDiameter(position, diameter);
    }
}

// The menu has a single item. It acts only when the current view is an area scan view; any other
// view is left untouched.
void CGridCellSeries::ShowFieldMenu(int x, int left, int right, int y, QPoint point)
{
    const QStringList texts{LoadResString(IdsMaskUnmaskField)};
    std::vector<std::pair<int, QString>> items;
    for (int i = 0; i < texts.size(); ++i) {
        items.emplace_back(i + 1, texts[i]);
    }
    const CViewInfo *entry = CurrentEntry();
    auto *area = entry != nullptr ? dynamic_cast<CAreaScanView *>(entry->view) : nullptr;
    if (PopupMenu(items, x, left, right, y) != 1 || area == nullptr) {
        return;
    }
    area->ToggleFieldMask(point.x(), point.y());
    if (TMeasSeries *series = Series()) {
        series->Recalculate(false);
    }
    CommitViewChoice();
}

// The dialog opens in mode 1 when the reading already has its own diameter, and in mode 0
// otherwise. The dialog's value is then stored on the reading, and the series is recalculated so
// the change shows.
void CGridCellSeries::EditSingleBarDiameter(int position, int diameter)
{
    TMeasSeries *series = Series();
    CCovermeterData *cover = series != nullptr ? series->Cover() : nullptr;
    TCoverReading *reading = cover != nullptr ? cover->GetReading(cover->GetCurrentLine(), position) : nullptr;
    const auto create = GetDocumentHooks().createChangeValueDlg;
    if (reading == nullptr || !create) {
        return;
    }
    const int mode = (reading->marks & MarkOwnDiameter) != 0 ? 1 : 0;
    std::unique_ptr<CChangeValueDlg> dialog = create(mode, DialogOwner());
    if (!dialog) {
        return;
    }
    CCoverSettings settings(cover, false);
    settings.Update();
    dialog->SetCoverSettings(&settings);
    dialog->SetValues(diameter, settings.GetUnitSystem(),
                      QStringLiteral("%1 (%2)").arg(LoadResString(IdsRebarDiameter), settings.GetDiameterUnit().text));
    if (dialog->DoModal() != IDOK) {
        return;
    }
    const int chosen = dialog->GetRawValue();
    reading->ownDiameter = static_cast<std::uint8_t>(chosen);
    // A non-zero result sets the own-diameter mark, and 0 clears it. For example, 16 stores
    // diameter 16 with the mark set, while 0 reverts the reading to the line's diameter.
    reading->marks = static_cast<std::uint8_t>(chosen != 0 ? (reading->marks | MarkOwnDiameter)
                                                           : (reading->marks & ~MarkOwnDiameter));
    series->Recalculate(false);
    CommitViewChoice();
}
