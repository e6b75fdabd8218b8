// The series cell's mouse input: presses, moves, releases and right clicks
// on the hot spots its panels register, drags, and the reading selection.

#include "grid/GridCellSeries.h"

#include "data/CorrosionData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "data/MeasSeries.h"
#include "grid/GridCtrl.h"
#include "views/CorrosionAreaScan.h"
#include "views/PanZoom.h"
#include "views/Zoom.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>

namespace {

// The two hot-spot codes that ClickHotSpot sends to ClickReading; the press and right-click paths
// also filter on them before asking the map for a reading.
bool IsReadingCode(int code)
{
    return code == 38 || code == 39;
}

} // namespace

// A function-local static slot, built on first use, whose default reads the live modifier keys,
// held buttons and screen cursor position from Qt. SetPointerSource replaces it, so every
// Pointer() call reads through whatever source was set last.
HookSlot<CGridCellSeries::PointerSource> &CGridCellSeries::PointerSourceSlot()
{
    static HookSlot<PointerSource> slot([] {
        return PointerState{QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(), QCursor::pos()};
    });
    return slot;
}

void CGridCellSeries::SetPointerSource(PointerSource source)
{
    PointerSourceSlot().Set(std::move(source));
}

// Each call asks the source afresh, so the state is that of the moment of the call rather than of
// the event being handled.
CGridCellSeries::PointerState CGridCellSeries::Pointer()
{
    return PointerSourceSlot().Call();
}

// Turns the pointer's screen position into host client coordinates, then subtracts the cell's
// top-left, which gives the cell-relative frame the hot spots use; e.g. client (250, 130) in a
// cell at (200, 100) gives (50, 30).
QPoint CGridCellSeries::PointerInCell() const
{
    CRect cell;
    GetHostCellRect(&cell);
    return HostScreenToClient(Pointer().screen) - QPoint(cell.left, cell.top);
}

// A drag field whose x is -1 is idle, and a started drag stores a point there. The view holding
// the mouse also counts, so right clicks are ignored until the release ends it.
bool CGridCellSeries::IsDragging() const
{
    return m_sliderDrag[0].x() != -1 || m_sliderDrag[1].x() != -1 || m_thumbDrag.x() != -1 ||
           m_splitterDrag.x() != -1 || m_viewHasMouse;
}

// Null unless the current entry has a view of a potential-map kind whose object really is a
// CorrosionAreaScan; the reading lookups rely on getting null rather than a wrong type.
CorrosionAreaScan *CGridCellSeries::CurrentMap() const
{
    const CViewInfo *entry = CurrentEntry();
    if (entry == nullptr || entry->view == nullptr || !CSeriesViewList::IsPotentialMap(entry->kind)) {
        return nullptr;
    }
    return dynamic_cast<CorrosionAreaScan *>(entry->view);
}

// False with no map or when the map finds no cell at the point; hit is only meaningful when this
// returns true.
bool CGridCellSeries::ReadingAtPoint(QPoint point, TReadingHit *hit)
{
    CorrosionAreaScan *map = CurrentMap();
    return map != nullptr && map->CellAtPoint(point.x(), point.y(), hit);
}

// Takes line then position, but the map receives position first and line second.
bool CGridCellSeries::PointOfReading(int line, int position, TReadingHit *hit)
{
    CorrosionAreaScan *map = CurrentMap();
    return map != nullptr && map->PointOfCell(position, line, hit);
}

// Each of the three map kinds that exists as a CorrosionAreaScan gets a predicate that reads
// m_selection live, so later selection changes show without calling this again; the predicate
// holds this cell's pointer.
void CGridCellSeries::ShowSelectionOnMaps()
{
    for (SeriesViewKind kind :
         {SeriesViewKind::PotentialMap, SeriesViewKind::ChippingMap, SeriesViewKind::AstmChippingMap}) {
        if (auto *map = dynamic_cast<CorrosionAreaScan *>(m_views.View(kind))) {
            map->SetSelection([this](int line, int position) { return m_selection.ContainsAt(line, position); });
        }
    }
}

// ---- cursor and presses --------------------------------------------------------------

Qt::CursorShape CGridCellSeries::OnSetCursor()
{
    // The hovered code is recomputed on every cursor query, so the highlight follows the pointer
    // even while no button is held.
    const QPoint p = PointerInCell();
    int first = 0;
    int code = 0;
    const bool onSpot = m_hotSpots.HitTest(p.x(), p.y(), &first, &code);
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Only a hot-spot code is remembered as hovered; a pointer off every spot stores 0, and a
    // change of this value repaints the host further down.
    const int hovered = onSpot ? code : 0;
    if (onSpot) {
        // Code 33, the spot a press turns into a splitter drag, shows a vertical resize cursor;
        // every other spot shows a pointing hand.
        shape = code == 33 ? Qt::SizeVerCursor : Qt::PointingHandCursor;
    }
    const CViewInfo *entry = CurrentEntry();
    if (entry != nullptr && entry->view != nullptr) {
        CBaseView *view = entry->view;
        // first indexes the view's balloons only for code 9, and it is checked against the balloon
        // count before use; -1 clears the highlighted balloon.
        const bool onBalloon =
            onSpot && code == 9 && first >= 0 && static_cast<std::size_t>(first) < view->Balloons().size();
        view->highlightedBalloon = onBalloon ? view->Balloons()[static_cast<std::size_t>(first)].number : -1;
        // The zoom controls only exist on zoomable views; over either one the hand cursor replaces
        // whatever the hot spots chose.
        if (view->IsZoomable() &&
            ((m_zoomX && m_zoomX->HitTest(p.x(), p.y())) || (m_zoomY && m_zoomY->HitTest(p.x(), p.y())))) {
            shape = Qt::PointingHandCursor;
        }
    }
    // Repainting only on a change keeps moves within one spot from invalidating the host on every
    // query.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        InvalidateHost();
    }
    return shape;
}

// Handles a left press at a cell-relative point by starting the drag, page repeat, range selection
// or view press that matches the spot under it. The hovered code is reset to 0 at the end, except
// when paging finds no left button held or a Ctrl+Shift press misses every reading.
void CGridCellSeries::PressHotSpot(QPoint point)
{
    int code = 0;
    if (!m_hotSpots.HitTest(point.x(), point.y(), nullptr, &code)) {
        return;
    }
    const PointerState pointer = Pointer();
    const bool ctrl = (pointer.modifiers & Qt::ControlModifier) != 0;
    const bool shift = (pointer.modifiers & Qt::ShiftModifier) != 0;
    bool keepHovered = false;
    switch (code) {
    case 26:
    case 27: {
        const int slider = code == 26 ? OffsetSlider : GainSlider;
        // The stored offset is the press's y minus the thumb's current position, so the drag moves
        // the slider by the pointer's travel instead of jumping the thumb to the pointer; e.g. a
        // press at y 140 on a thumb at 132 stores 8.
        SetSliderDrag(slider, point, point.y() - SliderThumb(slider));
        InvalidateHost();
        if (m_document != nullptr) {
            // The document is marked modified as soon as a slider press starts, before any value
            // has moved.
            m_document->SetModified();
        }
        break;
    }
    case 28:
        m_thumbDrag = point;
        // m_thumbGrab is where within the thumb the press landed, measured from m_thumbPosition,
        // so later moves keep that grip.
        m_thumbGrab = point.x() - m_thumbPosition;
        InvalidateHost();
        break;
    case 29:
    case 30:
        // Paging cancels any thumb drag still recorded.
        m_thumbDrag = QPoint(-1, -1);
        // Without the left button held there is nothing to repeat, and the hovered code is kept
        // for the repaint.
        if ((pointer.buttons & Qt::LeftButton) == 0) {
            keepHovered = true;
            break;
        }
        // A timer repeats the step while the button is held: re-sending the
        // press would spin and, once the thumb is under the pointer, start
        // a drag nobody asked for.
        m_pageCode = code;
        PageStepOnce();
        // The timer is created once and reused. Its timeout calls PageStepOnce, which stops it
        // when the button is up, when the thumb hits an end or when it reaches the pointer.
        if (!m_pageTimer) {
            m_pageTimer = std::make_unique<QTimer>();
            m_pageTimer->setInterval(PageRepeatMs);
            QObject::connect(m_pageTimer.get(), &QTimer::timeout, [this] { PageStepOnce(); });
        }
        m_pageTimer->start();
        break;
    case 33:
        m_splitterDrag = point;
        InvalidateHost();
        break;
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39: {
        // Ctrl+Shift on a reading over a map starts a range selection: the selection is replaced
        // by this one reading, which becomes the anchor that later moves extend from. A press
        // while a range selection is already running leaves both anchor and selection as they are.
        if (ctrl && shift && IsReadingCode(code) && CurrentMap() != nullptr) {
            TReadingHit hit;
            if (!ReadingAtPoint(point, &hit)) {
                return; // hovered code kept
            }
            if (!m_rangeSelecting) {
                m_selection.Clear();
                m_selection.Insert(hit);
                m_rangeAnchor = hit;
                m_rangeSelecting = true;
            }
        }
        const CViewInfo *entry = CurrentEntry();
        CDeviceData *folder = Folder();
        // The view gets the press itself only when the series is zoomed and neither Ctrl nor Shift
        // is held. m_viewHasMouse then routes moves and the release to the view until OnClick
        // clears it.
        if (entry != nullptr && entry->view != nullptr && folder != nullptr && folder->IsZoomed(m_seriesIndex) &&
            !ctrl && !shift) {
            m_viewHasMouse = true;
            // The view receives the pointer's current position, not the press point passed in.
            const QPoint at = PointerInCell();
            entry->view->OnMouseDown(at.x(), at.y());
        }
        InvalidateHost();
        break;
    }
    default: break;
    }
    if (!keepHovered) {
        m_hovered = 0;
    }
}

void CGridCellSeries::PageStepOnce()
{
    // Code 29 pages left; any other stored code pages right.
    const bool left = m_pageCode == 29;
    const auto stop = [this] {
        if (m_pageTimer) {
            m_pageTimer->stop();
        }
    };
    // The repeat stops when the button is up or when the thumb already sits at the end it moves
    // toward: 0 on the left, m_thumbTrack on the right.
    if ((Pointer().buttons & Qt::LeftButton) == 0 || (left ? m_thumbPosition <= 0 : m_thumbPosition >= m_thumbTrack)) {
        stop();
        return;
    }
    // Once the thumb reaches the pointer the paging ends.
    const int x = PointerInCell().x();
    // The thumb covers m_thumbWidth pixels from m_thumbLeft + m_thumbPosition; e.g. left 20,
    // position 100 and width 30 span x 120 to 150.
    const int thumbX = m_thumbLeft + m_thumbPosition;
    if (x >= thumbX && x <= thumbX + m_thumbWidth) {
        stop();
        return;
    }
    // Each step moves by PageStep and is clamped to 0..m_thumbTrack, so the last step may be
    // shorter.
    m_thumbPosition =
        left ? std::max(m_thumbPosition - PageStep, 0) : std::min(m_thumbPosition + PageStep, m_thumbTrack);
    m_thumbDrag = QPoint(-1, -1);
    InvalidateHost();
}

// ---- moves -------------------------------------------------------------------------------

void CGridCellSeries::OnMouseOver()
{
    // The first active drag takes the move, checked in a fixed order: thumb, splitter, view, range
    // selection, then sliders. Drag fields hold the latest pointer point, not a delta.
    const QPoint move = PointerInCell();
    if (m_thumbDrag.x() != -1) {
        m_thumbDrag = move;
        InvalidateHost();
        return;
    }
    if (m_splitterDrag.x() != -1) {
        m_splitterDrag = move;
        InvalidateHost();
        return;
    }
    const CViewInfo *entry = CurrentEntry();
    if (m_viewHasMouse && entry != nullptr && entry->view != nullptr) {
        entry->view->OnMouseMove(move.x(), move.y());
        InvalidateHost();
        return;
    }
    // Letting go of either Ctrl or Shift ends the range selection for good. A move off every
    // reading leaves the selection as it was.
    if (m_rangeSelecting) {
        const PointerState pointer = Pointer();
        const bool both =
            (pointer.modifiers & Qt::ControlModifier) != 0 && (pointer.modifiers & Qt::ShiftModifier) != 0;
        TReadingHit hit;
        if (!both) {
            m_rangeSelecting = false;
        } else if (ReadingAtPoint(move, &hit)) {
            SelectReadingRange(hit);
            InvalidateHost();
        }
    }
    // The range-selection step does not return, so a slider drag still receives the same move.
    for (int slider : {OffsetSlider, GainSlider}) {
        if (m_sliderDrag[static_cast<std::size_t>(slider)].x() != -1) {
            m_sliderDrag[static_cast<std::size_t>(slider)] = move;
            InvalidateHost();
            return;
        }
    }
}

// ---- releases ------------------------------------------------------------------------------

void CGridCellSeries::OnClick(QPoint point)
{
    // Every release ends page repeating, whatever else it does.
    if (m_pageTimer) {
        m_pageTimer->stop();
    }
    const CViewInfo *entry = CurrentEntry();
    CDeviceData *folder = Folder();
    if (entry != nullptr && entry->view != nullptr) {
        CBaseView *view = entry->view;
        int factor = 0;
        // The zoom controls come first. A click either control takes writes the factor into the
        // folder for this series, then the view is set from the folder's values, so view and
        // folder agree.
        if (view->IsZoomable() && folder != nullptr && m_zoomX && m_zoomY) {
            bool taken = false;
            if (m_zoomX->OnClick(point.x(), point.y(), &factor)) {
                folder->SetZoomX(m_seriesIndex, static_cast<std::uint16_t>(factor));
                taken = true;
            } else if (m_zoomY->OnClick(point.x(), point.y(), &factor)) {
                folder->SetZoomY(m_seriesIndex, static_cast<std::uint16_t>(factor));
                taken = true;
            }
            if (taken) {
                view->SetZoomX(folder->GetZoomX(m_seriesIndex));
                view->SetZoomY(folder->GetZoomY(m_seriesIndex));
                m_hovered = 0;
                InvalidateHost();
                return;
            }
        }
        if (m_viewHasMouse) {
            // A start far off makes the view take the release as the end of
            // a drag.
            view->OnMouseUp(point.x() + 1000, point.y() + 1000, point.x(), point.y());
            // Clearing the flag hands later moves and releases back to the cell's own drags and
            // hot spots.
            m_viewHasMouse = false;
            InvalidateHost();
            return;
        }
    }
    // One drag ends per release, and it triggers no hot spot.
    if (m_splitterDrag.x() != -1) {
        m_splitterDrag = QPoint(-1, -1);
        return;
    }
    if (m_thumbDrag.x() != -1) {
        m_thumbDrag = QPoint(-1, -1);
        return;
    }
    for (int slider : {OffsetSlider, GainSlider}) {
        if (m_sliderDrag[static_cast<std::size_t>(slider)].x() != -1) {
            // Slider drags end through SetSliderDrag with an idle point and zero offset, the same
            // call that starts them.
            SetSliderDrag(slider, QPoint(-1, -1), 0);
            return;
        }
    }
    CRect area;
    int code = 0;
    // Only a release that ends no drag reaches the hot spots; area receives the hit spot's
    // rectangle, which anchors any menu.
    if (!m_hotSpots.HitTest(point.x(), point.y(), nullptr, &code, nullptr, &area)) {
        return;
    }
    ClickHotSpot(code, point, area);
    m_hovered = 0;
}

// Menus are anchored at the spot's bottom-left, moved into client space by the cell's origin and
// then to the screen, and span the cell's width from there; they also get the pointer's screen x.
// E.g. a spot with left 10 and bottom 40 in a cell at (200, 100) anchors at client (210, 140).
void CGridCellSeries::ClickHotSpot(int code, QPoint point, const CRect &area)
{
    CRect cell;
    GetHostCellRect(&cell);
    const QPoint anchor = HostClientToScreen(QPoint(area.left + cell.left, area.bottom + cell.top));
    const int x = Pointer().screen.x();
    const int left = anchor.x();
    const int right = anchor.x() + cell.Width();
    const int y = anchor.y();
    CDeviceDoc *doc = m_document;
    // Each document edit below is skipped when the cell has no document.
    QObject *owner = LiveValueOwner();
    switch (code) {
    case 1: EditComment(); break;
    case 2: ShowViewMenu(x, left, right, y); break;
    case 3: ShowLineMenu(x, left, right, y); break;
    case 4: ShowAxisMenu(x, left, right, y); break;
    case 5: ShowViewModeMenu(x, left, right, y); break;
    case 6: ShowDisplayModeMenu(x, left, right, y); break;
    case 8: ShowStatisticsModeMenu(x, left, right, y); break;
    case 38:
    case 39: ClickReading(point); break;
    case 40:
        if (doc) {
            doc->EditDistributionResolution(owner, m_seriesIndex);
        }
        break;
    case 41:
    case 42:
        if (doc) {
            doc->EditPotentialThreshold(owner, m_seriesIndex, code == 41);
        }
        break;
    case 43:
    case 44:
        if (doc) {
            doc->EditCorrosionLimit(owner, m_seriesIndex, code == 43 ? 2 : 0);
        }
        break;
    case 45:
        if (doc) {
            doc->MergeCorrosion(m_seriesIndex);
        }
        break;
    case 46:
        if (doc) {
            doc->ShowMergedSeries(m_seriesIndex);
        }
        break;
    case 47:
        // Both view toggles are followed by CommitViewChoice.
        ResetZoom();
        CommitViewChoice();
        break;
    case 48:
        ToggleViewRange();
        CommitViewChoice();
        break;
    case 49:
        if (doc) {
            doc->EditCoarseGridFactor(owner, m_seriesIndex);
        }
        break;
    // Any code not listed goes to the setting editor, which gets the same anchor values as the
    // menus.
    default: RunSettingEditor(code, x, left, right, y); break;
    }
}

void CGridCellSeries::ClickReading(QPoint point)
{
    // The release that ends a Ctrl+Shift range selection does nothing else, so the range stays
    // selected.
    if (m_rangeSelecting) {
        m_rangeSelecting = false;
        return;
    }
    TReadingHit hit;
    if (!ReadingAtPoint(point, &hit)) {
        return;
    }
    const Qt::KeyboardModifiers keys = Pointer().modifiers;
    const bool ctrl = (keys & Qt::ControlModifier) != 0;
    const bool shift = (keys & Qt::ShiftModifier) != 0;
    // Shift alone toggles the reading and fills runs toward readings already selected on its line
    // and position; Ctrl alone toggles only this reading; no modifier, or both, replaces the
    // selection with this reading.
    if (shift && !ctrl) {
        ToggleReadingSelection(hit);
    } else if (ctrl && !shift) {
        m_selection.Toggle(hit);
    } else {
        CDeviceData *folder = Folder();
        if (folder != nullptr && folder->IsZoomed(m_seriesIndex)) {
            return; // the click belongs to panning
        }
        // After the clear, Toggle adds the reading.
        m_selection.Clear();
        m_selection.Toggle(hit);
    }
    InvalidateHost();
}

void CGridCellSeries::EditComment()
{
    // Nothing happens without a registered comment hook, a folder or a document. A dismissed
    // dialog returns no value and changes nothing; an accepted one stores its text, even if
    // unchanged, and updates all views for this series.
    const auto edit = GetDocumentHooks().editComment;
    CDeviceData *folder = Folder();
    if (!edit || folder == nullptr || m_document == nullptr) {
        return;
    }
    const std::optional<QString> text = edit(DialogOwner(), folder->GetComment(m_seriesIndex));
    if (text) {
        folder->SetComment(m_seriesIndex, *text);
        m_document->UpdateAllViews(nullptr, m_seriesIndex);
    }
}

// ---- right clicks ------------------------------------------------------------------------------

void CGridCellSeries::OnRClickDown(QPoint point)
{
    // A right press on a reading, while no drag runs, selects that reading only when nothing is
    // selected yet, so the menu that the release opens has something to act on; an existing
    // selection is left as it is.
    int code = 0;
    TReadingHit hit;
    if (IsDragging() || !m_hotSpots.HitTest(point.x(), point.y(), nullptr, &code) || !IsReadingCode(code) ||
        !ReadingAtPoint(point, &hit)) {
        return;
    }
    if (m_selection.IsEmpty()) {
        m_selection.Insert(hit);
        InvalidateHost();
    }
}

void CGridCellSeries::OnRClick(QPoint point)
{
    if (IsDragging()) {
        return;
    }
    CRect cell;
    GetHostCellRect(&cell);
    const int x = Pointer().screen.x();
    CRect area;
    int first = 0;
    int code = 0;
    // The spots HitTestId finds for 10 take the right click first: a balloon (code 9) opens the
    // rebar menu, code 34 the field menu, and any other code there only resets the hover.
    if (m_hotSpots.HitTestId(10, point.x(), point.y(), &first, &code, nullptr, &area)) {
        QPoint anchor(area.left + cell.left, area.bottom + cell.top);
        if (code == 34) {
            // For code 34 the menu is placed 5 pixels below the pointer rather than below the
            // spot.
            anchor.setY(cell.top + point.y() + 5);
        }
        anchor = HostClientToScreen(anchor);
        const CViewInfo *entry = CurrentEntry();
        if (code == 9 && entry != nullptr && entry->view != nullptr && first >= 0 &&
            static_cast<std::size_t>(first) < entry->view->Balloons().size()) {
            const CMeasBalloon &balloon = entry->view->Balloons()[static_cast<std::size_t>(first)];
            // The last argument is true when the view's display mode is 2.
            ShowRebarMenu(x, anchor.x(), anchor.x() + cell.Width(), anchor.y(), balloon.position, balloon.line,
                          balloon.flag, entry->view->GetDisplayMode() == 2);
        } else if (code == 34) {
            ShowFieldMenu(x, anchor.x(), anchor.x() + cell.Width(), anchor.y(), point);
        }
        m_hovered = 0;
        return;
    }
    TReadingHit hit;
    if (!m_hotSpots.HitTest(point.x(), point.y(), nullptr, &code) || !IsReadingCode(code) ||
        !ReadingAtPoint(point, &hit)) {
        return;
    }
    // A right click outside the selection replaces it with the clicked reading; one inside keeps
    // the whole selection for the menu.
    if (!m_selection.Contains(hit)) {
        m_selection.Clear();
        m_selection.Insert(hit);
    }
    // This menu is anchored 20 pixels below the pointer in client space.
    const QPoint anchor = HostClientToScreen(QPoint(cell.left + point.x(), cell.top + point.y() + 20));
    ShowCorrosionReadingMenu(x, anchor.x(), anchor.x() + cell.Width(), anchor.y(), point);
    // The selection is cleared as soon as the menu call returns.
    m_selection.Clear();
    InvalidateHost();
}

// ---- range selections -----------------------------------------------------------------------------

void CGridCellSeries::SelectReadingRange(const TReadingHit &hit)
{
    // Nothing changes without an anchor or while the pointer is still on the anchor reading.
    if (m_rangeAnchor.found == 0 || (hit.position == m_rangeAnchor.position && hit.line == m_rangeAnchor.line)) {
        return;
    }
    TMeasSeries *series = Series();
    const CCorrosionData *store = series != nullptr ? series->Corrosion() : nullptr;
    // The selection is rebuilt from the anchor on every move, so shrinking the rectangle deselects
    // readings again.
    m_selection.Clear();
    m_selection.Insert(m_rangeAnchor);
    int lastLine = -1;
    // Without a store or a last line only the anchor stays selected.
    if (store == nullptr || !store->GetLastLine(&lastLine)) {
        return;
    }
    // Only readings that exist are visited: a damaged file's lines may lie
    // far apart or hold readings far apart.
    const int firstLine = std::max(std::min(hit.line, m_rangeAnchor.line), 0);
    const int endLine = std::min(std::max(hit.line, m_rangeAnchor.line), lastLine);
    const int firstPosition = std::min(hit.position, m_rangeAnchor.position);
    const int lastPosition = std::max(hit.position, m_rangeAnchor.position);
    for (int line = firstLine; line <= endLine; ++line) {
        for (const int position : store->GetPositionsInRange(line, firstPosition, lastPosition)) {
            TReadingHit at;
            // Readings the map cannot place are skipped, and ones already selected are not added
            // twice.
            if (!m_selection.ContainsAt(line, position) && PointOfReading(line, position, &at)) {
                m_selection.Insert(at);
            }
        }
    }
}

// Toggles the reading, then fills the runs between it and the farthest selected reading in each of
// the four directions: left and right on its line, up and down at its position.
void CGridCellSeries::ToggleReadingSelection(const TReadingHit &hit)
{
    TMeasSeries *series = Series();
    CCorrosionData *store = series != nullptr ? series->Corrosion() : nullptr;
    if (store == nullptr) {
        return;
    }
    m_selection.Toggle(hit);
    const int L = hit.line;
    const int I = hit.position;
    // fill adds a reading only when it is not yet selected and the map can place it.
    auto fill = [this](int line, int position) {
        TReadingHit at;
        if (!m_selection.ContainsAt(line, position) && PointOfReading(line, position, &at)) {
            m_selection.Insert(at);
        }
    };
    // The scan starts at 0, so it finds the farthest selected reading to the left, and everything
    // from there up to just before this one is filled; e.g. selections at 2 and 5 with I = 8 fill
    // 2 to 7.
    for (int i = 0; i < I; ++i) {
        if (m_selection.ContainsAt(L, i)) {
            for (int k = i; k < I; ++k) {
                fill(L, k);
            }
            break;
        }
    }
    // Fillers count, so the last reading's position is at least the count
    // minus one; with gaps in the line it lies further on.
    int firstPosition = 0;
    int lastPosition = 0;
    store->GetLineRange(&firstPosition, &lastPosition, nullptr, nullptr, L);
    // Scanning down from the larger of count-1 and the line's last position finds the farthest
    // selected reading to the right.
    for (int j = std::max(store->GetReadingCount(L) - 1, lastPosition); j > I; --j) {
        if (m_selection.ContainsAt(L, j)) {
            for (int k = I + 1; k < j; ++k) {
                fill(L, k);
            }
            break;
        }
    }
    // Earlier lines at the same position, filled from the farthest selected one down to the line
    // just above this one.
    for (int k = 0; k < L; ++k) {
        if (m_selection.ContainsAt(k, I)) {
            for (int line = k; line < L; ++line) {
                fill(line, I);
            }
            break;
        }
    }
    int last = -1;
    store->GetLastLine(&last);
    // Later lines, scanned back from the store's last line; with no last line (-1) this loop does
    // not run.
    for (int m = last; m > L; --m) {
        if (m_selection.ContainsAt(m, I)) {
            for (int line = L + 1; line < m; ++line) {
                fill(line, I);
            }
            break;
        }
    }
}
