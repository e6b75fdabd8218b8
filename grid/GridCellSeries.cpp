/*
 * Draws one measurement series as a detail cell: a view with its header and zoom boxes,
 * statistics, spacing and settings panels at the right, a scrollable frame of position and value
 * captions, and device-info and comment panels. Each Draw reads the series from the document's
 * current folder by index. It rebuilds views and caption texts when the unit, document or view
 * changed, measures the panels, then paints them, and re-collects every hot spot and tooltip.
 * Caption layouts and a picture of the caption frame are cached under keys that change with what
 * they depend on. Expanding or collapsing steps the row height once per draw through a queued
 * post-paint. Host and grid are alternatives: a host, when given, supplies the rectangle, repaint
 * and coordinates.
 */
#include "grid/GridCellSeries.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/CoverSettings.h"
#include "data/MeasSeries.h"
#include "data/StatTextBuilder.h"
#include "grid/GridCellGradient.h"
#include "grid/GridCtrl.h"
#include "grid/SeriesCellBitmaps.h"
#include "grid/SeriesPanels.h"
#include "platform/SettingsGlobals.h"
#include "platform/StringTable.h"
#include "platform/draw/FontScale.h"
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "resources/StringIds.h"
#include "views/Kardo6Scheme.h"
#include "views/PanZoom.h"
#include "views/StatisticalView.h"
#include "views/Zoom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int Rnd(double v)
{
    // Rounds halves away from zero: 2.5 gives 3 and −2.5 gives −3.
    return static_cast<int>(std::lround(v));
}

constexpr COLORREF kFrameColour = 0xB4B4B4;

// A hot spot's tooltip: its title and the text under it.
struct Tip
{
    StringId title;
    StringId text;
};
constexpr Tip kTipResetZoom{IdsTipResetZoom, IdsShowsWholeMeasurementAgain};
constexpr Tip kTipRange{IdsTipRange, IdsShowsEitherRangeReadings};
constexpr Tip kTipMerge{IdsTipMerge, IdsPlacesMeasurementBesideMerged};
constexpr Tip kTipUndoMerge{IdsTipUndoMerge, IdsShowsMergedDataAs};
constexpr Tip kTipRedoMerge{IdsTipRedoMerge, IdsShowsMergedDataWith};
constexpr Tip kTipZoomX{IdsTipZoomX, IdsZoomFactorAlongLines};
constexpr Tip kTipZoomY{IdsTipZoomY, IdsZoomFactorValuesClick};

void AddTip(CGridCell &cell, const CRect &area, Tip tip)
{
    // Loads both strings on every call, so the tooltip follows the current string table.
    cell.SetHotRect(&area, LoadResString(tip.title), LoadResString(tip.text));
}

} // namespace

CGridCellSeries::CGridCellSeries(ISeriesCellHost *host, CSeriesViewFactory *factory)
    : m_host(host), m_ownPanels(std::make_unique<CSeriesPanels>()), m_views(factory)
{
    // The cell's own panels are attached at construction, so PanelSize has panels to paint from
    // the first draw.
    m_ownPanels->Attach(*this);
    // The views' texts grow with the user's font, and their panel with them.
    m_viewBottom = ScaledPixels(300);
}

CGridCellSeries::~CGridCellSeries() = default;

void CGridCellSeries::SetSeries(CDeviceDoc *document, int index)
{
    m_document = document;
    m_seriesIndex = index;
}

CDeviceData *CGridCellSeries::Folder() const
{
    // Both accessors return null without a document, folder or valid index, and every caller
    // checks the result.
    return m_document != nullptr ? m_document->GetCurrentFolder() : nullptr;
}

TMeasSeries *CGridCellSeries::Series() const
{
    CDeviceData *folder = Folder();
    // A non-null series implies a non-null folder. Draw, RefreshCaptionLists and LayoutCaptions
    // rely on this.
    return folder != nullptr && m_seriesIndex >= 0 ? folder->GetSeries(m_seriesIndex) : nullptr;
}

Dc &CGridCellSeries::TrialDc()
{
    // Made on first use, when the application (and its fonts) exist.
    static const std::unique_ptr<RecordingDc> dc = [] {
        auto d = std::make_unique<RecordingDc>(RecordingDc::Metric::Font);
        d->SetLimit(0);
        return d;
    }();
    return *dc;
}

// ---- host ----------------------------------------------------------------------

bool CGridCellSeries::GetHostCellRect(CRect *rect) const
{
    // A host takes precedence over the grid. Without either, the call fails and leaves rect
    // untouched.
    if (m_host != nullptr) {
        *rect = m_host->CellRect();
        return true;
    }
    GridCtrl *grid = GetGrid();
    return grid != nullptr && grid->GetCellRect(Row(), Column(), rect);
}

void CGridCellSeries::InvalidateHost()
{
    if (m_host != nullptr) {
        m_host->InvalidateHost();
    } else if (GridCtrl *grid = GetGrid()) {
        // In grid mode the whole viewport is repainted, not just this cell.
        grid->viewport()->update();
    }
}

QPoint CGridCellSeries::HostClientToScreen(QPoint p) const
{
    if (m_host != nullptr) {
        return m_host->HostClientToScreen(p);
    }
    GridCtrl *grid = GetGrid();
    return grid != nullptr ? grid->ClientToScreen(p) : p;
}

QPoint CGridCellSeries::HostScreenToClient(QPoint p) const
{
    if (m_host != nullptr) {
        return m_host->HostScreenToClient(p);
    }
    GridCtrl *grid = GetGrid();
    return grid != nullptr ? grid->ScreenToClient(p) : p;
}

QObject *CGridCellSeries::DialogOwner() const
{
    // The cast gives both branches one type for the conditional operator.
    return m_host != nullptr ? static_cast<QObject *>(m_host->HostWindow()) : static_cast<QObject *>(GetGrid());
}

QObject *CGridCellSeries::LiveValueOwner() const
{
    return m_host != nullptr ? m_host->HostWindow() : nullptr;
}

bool CGridCellSeries::IsRowSelected() const
{
    GridCtrl *grid = GetGrid();
    // Always false in host mode. In grid mode it reports the cell one row above in the same
    // column.
    if (m_host != nullptr || grid == nullptr) {
        return false;
    }
    return grid->IsCellSelected(Row() - 1, Column());
}

int CGridCellSeries::MinimumWidth()
{
    // Draw lays the content out at least this wide, even when the cell rectangle is narrower.
    return ScaledPixels(500);
}

QSize CGridCellSeries::GetCellExtent(Dc *dc) const
{
    // Matches CGridCellGradient::ExtentWithBars with one bar: the width plus one scroll-bar width,
    // and the height at least one scroll-bar height.
    QSize size = CGridCell::GetCellExtent(dc);
    size.setWidth(size.width() + CGridCellGradient::ScrollBarWidth());
    size.setHeight(std::max(size.height(), CGridCellGradient::ScrollBarHeight()));
    return size;
}

bool CGridCellSeries::IsCrossLineView() const
{
    const CViewInfo *entry = CurrentEntry();
    // Views are told apart by comparing their title case-insensitively with the localised name, so
    // a renamed string changes which view matches.
    return entry != nullptr && entry->title.compare(LoadResString(IdsCrossLine), Qt::CaseInsensitive) == 0;
}

bool CGridCellSeries::IsSingleLineView() const
{
    const CViewInfo *entry = CurrentEntry();
    return entry != nullptr && entry->title.compare(LoadResString(IdsSingleLine), Qt::CaseInsensitive) == 0;
}

void CGridCellSeries::OnClickDown(QPoint point)
{
    // A press stops a running fling before the press is handled, so the view does not keep moving
    // under the pointer.
    if (m_flingTimer) {
        m_flingTimer->stop();
    }
    PressHotSpot(point);
}

void CGridCellSeries::StartFlingTimer()
{
    const CViewInfo *entry = CurrentEntry();
    CPanZoom *panZoom = entry != nullptr && entry->view != nullptr ? entry->view->PanZoom() : nullptr;
    // Draw calls this after every screen draw, so a fling begun by the pan/zoom object is picked
    // up at the next paint.
    if (panZoom == nullptr || !panZoom->IsFlinging()) {
        return;
    }
    // Made at the first fling: a list refill creates thousands of cells
    // that are never flung.
    if (!m_flingTimer) {
        m_flingTimer = std::make_unique<QTimer>();
        // 16 ms is about 60 ticks a second.
        m_flingTimer->setInterval(16);
        QObject::connect(m_flingTimer.get(), &QTimer::timeout, [this] {
            // The entry is looked up again on each tick, because the view may change while the
            // fling runs. A missing view or a finished Advance stops the timer.
            const CViewInfo *current = CurrentEntry();
            CPanZoom *flung = current != nullptr && current->view != nullptr ? current->view->PanZoom() : nullptr;
            if (flung == nullptr || !flung->Advance()) {
                m_flingTimer->stop();
            }
            InvalidateHost();
        });
    }
    if (!m_flingTimer->isActive()) {
        m_flingTimer->start();
    }
}

// ---- zoom, fonts, captions ---------------------------------------------------

void CGridCellSeries::SetupZoomSelectors(bool viewChanged)
{
    CDeviceData *folder = Folder();
    if (folder == nullptr) {
        return;
    }
    // The zoom boxes are made lazily, X along rows and Y along columns, and then select the
    // factors stored in the folder for this series.
    if (!m_zoomX) {
        m_zoomX = std::make_unique<CZoom>(CZoom::DefaultFactors(), CZoom::Row);
    }
    if (!m_zoomY) {
        m_zoomY = std::make_unique<CZoom>(CZoom::DefaultFactors(), CZoom::Column);
    }
    const int zx = folder->GetZoomX(m_seriesIndex);
    const int zy = folder->GetZoomY(m_seriesIndex);
    m_zoomX->Select(zx);
    m_zoomY->Select(zy);
    const CViewInfo *entry = CurrentEntry();
    if (entry == nullptr || entry->view == nullptr) {
        return;
    }
    entry->view->SetZoomX(zx);
    entry->view->SetZoomY(zy);
    // Only after a view change are the boxes limited to the view's maximum zoom. When EnableUpTo
    // returns true, the stored factor and the view's factor are both reset to 1.
    if (viewChanged) {
        int maxX = 1;
        int maxY = 1;
        entry->view->GetMaxZoom(&maxX, &maxY);
        if (m_zoomX->EnableUpTo(maxX)) {
            folder->SetZoomX(m_seriesIndex, 1);
            entry->view->SetZoomX(1);
        }
        if (m_zoomY->EnableUpTo(maxY)) {
            folder->SetZoomY(m_seriesIndex, 1);
            entry->view->SetZoomY(1);
        }
    }
}

void CGridCellSeries::CreateSharedFonts(Dc *dc)
{
    // The fonts come from the DC of the first draw only. Later changes to the DC's font do not
    // reach them.
    if (m_fontsMade) {
        return;
    }
    m_fontsMade = true;
    const DcFont base = dc->GetFont();
    m_fonts.normal = base;
    m_fonts.underlined = base;
    m_fonts.underlined.underline = true;
    m_fonts.bold = base;
    m_fonts.bold.weight = 800;
    m_fonts.boldUnderlined = m_fonts.bold;
    m_fonts.boldUnderlined.underline = true;
    m_fonts.large = m_fonts.bold;
    // The header's large font grows with the user's font, as the base does.
    m_fonts.large.height = ScaledPixels(18);
    m_fonts.largeUnderlined = m_fonts.large;
    m_fonts.largeUnderlined.underline = true;
}

std::uint64_t CGridCellSeries::SeriesRevision() const
{
    const TMeasSeries *series = Series();
    if (series == nullptr) {
        return 0;
    }
    // A cover store takes precedence over a corrosion store. A series with neither has revision 0,
    // as does a missing series.
    if (const CCovermeterData *cover = series->Cover()) {
        return cover->Revision();
    }
    const CCorrosionData *corrosion = series->Corrosion();
    return corrosion != nullptr ? corrosion->Revision() : 0;
}

void CGridCellSeries::RefreshCaptionLists(bool force, bool areaView, bool edited)
{
    TMeasSeries *series = Series();
    // Changed settings or a user unit edit mark the document modified before the captions are
    // compared.
    if ((m_settingsChanged || edited) && m_document != nullptr) {
        m_document->SetModified();
    }
    CDeviceData *folder = Folder();
    // The unit is −1 when there is no series, so losing the series also makes the source compare
    // unequal.
    const CaptionSource source{m_document, m_seriesIndex, SeriesRevision(),
                               folder != nullptr && series != nullptr ? folder->GetUnit(m_seriesIndex) : -1, areaView};
    // The lists follow from the store, the unit system and the view alone:
    // while none of them changed, the texts built last time still hold.
    const bool stale = !(source == m_captionSource) || m_settingsChanged || force;
    // Corrosion lists are rebuilt when stale or never built. Each rebuild bumps m_captionBuilds,
    // which makes LayoutCaptions lay the captions out again.
    if (series != nullptr && series->IsCorrosion()) {
        if (m_captions.positionUnit.isEmpty() || stale) {
            m_captions.FormatLineLabel(*series);
            ++m_captionBuilds;
        }
    } else if (series != nullptr && series->Cover() != nullptr) {
        if (stale) {
            // folder is non-null here because series is.
            m_captions.FormatAxisText(*folder, m_seriesIndex, areaView);
        }
        if (m_captions.rebarHeader.isEmpty() || stale) {
            // The rebar header is built on its own when empty, but the build counter moves only
            // when the source is stale.
            m_captions.FormatRebarLabel(*series->Cover(), folder->GetUnit(m_seriesIndex), DebugInfoFlag != 0);
        }
        if (stale) {
            ++m_captionBuilds;
        }
    }
    // Remembered after building, so the next call compares against what the texts were built from.
    // The settings flag is consumed here.
    m_captionSource = source;
    m_settingsChanged = false;
}

void CGridCellSeries::ResetZoom()
{
    const CViewInfo *entry = CurrentEntry();
    CDeviceData *folder = Folder();
    if (entry == nullptr || entry->view == nullptr || !entry->view->IsZoomable() || folder == nullptr) {
        return;
    }
    // The current view index is stored as a byte before both zoom factors return to 1 and the view
    // redraws.
    folder->SetCurrentView(m_seriesIndex, static_cast<std::uint8_t>(m_currentView));
    folder->SetZoomX(m_seriesIndex, 1);
    folder->SetZoomY(m_seriesIndex, 1);
    entry->view->Invalidate();
}

// ---- drawing ---------------------------------------------------------------------

QSize CGridCellSeries::PanelSize(Panel which, Dc *dc, int x, int y, int width, bool measureOnly)
{
    // Panels are indexed by the enum's value. A missing panel measures and paints as 0×0.
    ISeriesPanel *panel = m_panels[static_cast<std::size_t>(which)];
    return panel != nullptr ? panel->Paint(*this, dc, x, y, width, measureOnly) : QSize(0, 0);
}

bool CGridCellSeries::Draw(Dc *dc, int row, int col, CRect rect, bool, bool print)
{
    // A null DC or an empty rectangle draws nothing and still reports success.
    if (dc == nullptr || rect.top >= rect.bottom) {
        return true;
    }
    CDeviceData *folder = Folder();
    TMeasSeries *series = Series();
    const bool documentChanged = m_document != m_lastDocument;
    // Without a folder a fixed unit of 4 is compared, so a folder appearing later reads as a unit
    // change.
    const int unit = folder != nullptr && m_seriesIndex >= 0 ? folder->GetUnit(m_seriesIndex) : 4;
    const bool unitChanged = unit != m_lastUnit;
    // The first draw only meets the unit; a change after it is the user's.
    const bool unitEdited = unitChanged && m_drawnOnce;
    if (folder != nullptr && m_seriesIndex >= 0) {
        m_statMode = folder->GetStatMode(m_seriesIndex);
    }
    if (series != nullptr) {
        // Build receives the stored view and zoom factors and writes back the view it selected
        // into m_currentView.
        m_views.Build(*series, unitChanged, documentChanged, m_host != nullptr, folder->GetCurrentView(m_seriesIndex),
                      folder->GetZoomX(m_seriesIndex), folder->GetZoomY(m_seriesIndex), &m_currentView);
        ShowSelectionOnMaps();
    }
    // Compared with the view of the previous draw. SetupZoomSelectors limits the boxes only when
    // this is true.
    const bool viewChanged = m_currentView != m_lastDrawnView;
    SetupZoomSelectors(viewChanged);
    const CViewInfo *entry = CurrentEntry();
    // A unit change forces the caption lists to rebuild even when the caption source compares
    // equal.
    RefreshCaptionLists(unitChanged, entry != nullptr && entry->kind == SeriesViewKind::Area, unitEdited);
    // These are stored only after the refreshes above, so each draw compares against the previous
    // one.
    m_lastUnit = unit;
    m_drawnOnce = true;
    m_lastDrawnView = m_currentView;
    m_lastDocument = m_document;

    const int saved = dc->SaveDC();
    const QPoint origin = dc->GetWindowOrg();
    // Moving the window origin by the rectangle's corner lets everything below draw in cell
    // coordinates from (0, 0). RestoreDC(saved) undoes it.
    dc->SetWindowOrg(origin.x() - rect.left, origin.y() - rect.top);
    const int width = std::max(rect.Width(), MinimumWidth());
    // Hot rects and hot spots are rebuilt by each draw, so they always match the last layout
    // drawn.
    ClearHotRects();
    m_hotSpots.RemoveAll();
    if (!dc->IsPrinting()) {
        // Only the screen gets a white fill, and it spans the laid-out width, which may exceed the
        // rectangle.
        dc->FillSolidRect(CRect(0, 0, width, rect.Height()), 0xFFFFFF);
    }
    dc->SetBkMode(TRANSPARENT);
    if (const auto font = GetFontObject()) {
        dc->SelectFont(*font);
    }
    CreateSharedFonts(dc);

    // Measure pass: the panels report their sizes without painting.
    const QSize stats = PanelSize(Panel::Statistics, dc, 0, 0, 0, true);
    const QSize spacing = PanelSize(Panel::Spacing, dc, 0, 0, 0, true);
    const QSize settings = PanelSize(Panel::Settings, dc, 0, 0, 0, true);
    // The right column is as wide as the wider of statistics-plus-spacing and settings. Example:
    // 200 + 40 against 220 gives 240.
    const int right = std::max(stats.width() + spacing.width(), settings.width());
    const int left = width - 2 * m_margin - right;
    const QSize link = PanelSize(Panel::DeviceInfo, dc, 0, 0, left, true);
    const QSize comment = PanelSize(Panel::Comment, dc, 0, 0, left, true);
    const int thumbHeight = SeriesCellBitmap(5009).height();
    // The caption height is whatever the right column's height leaves after the device-info,
    // comment and scroll-band heights, less 2 pixels.
    const int captionHeight = settings.height() + std::max(stats.height(), spacing.height()) - link.height() -
                              comment.height() - thumbHeight - 2;
    const QSize captions = PaintGraphCaptions(dc, 0, 0, captionHeight, true);

    // The overview is painted here, not measured, and its height places everything below it.
    const int viewBottom = PaintOverview(dc, 0, 0, width, false).height();
    const int xR = width - m_margin - right;
    // Statistics sit under the view at xR, spacing to their right, and settings under the
    // statistics.
    const QSize statsDrawn = PanelSize(Panel::Statistics, dc, xR, m_margin + viewBottom, 0, false);
    PanelSize(Panel::Spacing, dc, xR + statsDrawn.width(), m_margin + viewBottom, 0, false);
    const QSize settingsDrawn =
        PanelSize(Panel::Settings, dc, xR, m_margin + viewBottom + statsDrawn.height(), 0, false);

    m_captionFrame = CRect(m_margin, m_margin + viewBottom, xR, m_margin + viewBottom + captions.height());
    // Scrolling is needed only when the laid-out captions are wider than the frame from the margin
    // to xR.
    m_captionsScroll = captions.width() > xR - m_margin;
    {
        const int clip = dc->SaveDC();
        CRect frame = m_captionFrame;
        const int deviceTop = dc->LPtoDP(QPoint(0, frame.top)).y();
        // When the frame's top lands above device row 26, the clip's top moves down to it.
        // Example: a device top of 10 moves frame.top down by 16.
        if (deviceTop < 26) {
            frame.top += 26 - deviceTop;
        }
        dc->IntersectClipRect(frame);
        PaintCaptionFrame(dc, captionHeight);
        dc->RestoreDC(clip);
    }
    // The outline is drawn after the clip is restored, so it is not cut off with the captions.
    dc->SelectPen(DcPen{PS_SOLID, 1, kFrameColour});
    dc->SelectBrush(DcBrush::Null());
    dc->Rectangle(m_captionFrame);
    int nextY = m_captionFrame.bottom;
    if (m_captionsScroll) {
        DrawScrollBand(dc, xR, m_captionFrame.bottom, captions.width());
        nextY += thumbHeight;
    } else {
        // Without a scroll band the offset goes back to 0, so a list that became narrow is not
        // left scrolled.
        m_scrollOffset = 0;
    }
    PanelSize(Panel::DeviceInfo, dc, xR, nextY, left, false);
    PanelSize(Panel::Comment, dc, 0, nextY + link.height(), left, false);

    // The wanted height counts the view and the right column's two panels plus four margins. The
    // caption frame is not counted.
    m_wantedHeight = viewBottom + statsDrawn.height() + settingsDrawn.height() + 4 * m_margin;
    m_fullHeight = m_wantedHeight;
    dc->RestoreDC(saved);
    // A host draws its own border.
    if (m_host == nullptr) {
        DrawBorder(dc, row, col, rect, print);
    }
    // Row animation and fling ticks are driven only by screen draws.
    if (!dc->IsPrinting()) {
        AnimateRowHeight(m_wantedHeight);
        StartFlingTimer();
    }
    return true;
}

bool CGridCellSeries::PrintCell(Dc *dc, int row, int col, CRect rect)
{
    // print = true reaches DrawBorder, and a printing DC skips the white fill and the caption
    // picture.
    return Draw(dc, row, col, rect, true, true);
}

bool CGridCellSeries::KeepsCaptionPicture(Dc &dc) const
{
    // Only a screen picture of plain pixels: a printer lays the texts out
    // itself, and a finer device than the picture would show it coarser.
    return ShowsPlainPixels(dc);
}

void CGridCellSeries::PaintCaptionFrame(Dc *dc, int captionHeight)
{
    // Scrolling moves the captions left by the offset, and the frame clip hides what falls outside
    // it.
    const int x = m_margin - m_scrollOffset;
    const int y = m_captionFrame.top;
    // An empty frame has nothing to picture, so the captions are drawn straight to the DC.
    if (m_captionFrame.IsRectEmpty() || !KeepsCaptionPicture(*dc)) {
        PaintGraphCaptions(dc, x, y, captionHeight, false);
        return;
    }
    // The frame holds up to hundreds of texts on white; while nothing they
    // depend on changed, the picture of them drawn last time is the same.
    const CaptionPictureKey key{m_layout.generation, m_captionFrame.Width(), m_captionFrame.Height(),
                                m_scrollOffset,      dc->GetTextColor(),     dc->GetFont()};
    if (m_captionPicture.image.isNull() || !(m_captionPicture.key == key)) {
        // Cleared first, so every early return below leaves no stale picture behind.
        m_captionPicture = {};
        QImage image(m_captionFrame.Width(), m_captionFrame.Height(), QImage::Format_RGB32);
        // A null image, for example from a zero-sized frame, falls back to direct drawing.
        if (image.isNull()) {
            PaintGraphCaptions(dc, x, y, captionHeight, false);
            return;
        }
        // The device's resolution keeps the texts measured as on the device.
        const QPaintDevice *device = static_cast<QtDc *>(dc)->Painter().device();
        // Dots per metre are the DPI divided by 0.0254 m per inch: 96 DPI gives qRound(3779.5) =
        // 3780.
        image.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        image.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
        image.fill(Qt::white);
        {
            QtDc picture(image);
            // With the picture's origin at the frame's corner, the same x and y used for the DC
            // land inside the image.
            picture.SetWindowOrg(m_captionFrame.left, m_captionFrame.top);
            picture.SetBkMode(TRANSPARENT);
            picture.SetTextColor(dc->GetTextColor());
            picture.SelectFont(dc->GetFont());
            // This paint runs LayoutCaptions with the picture's font measures. If they differ from
            // the DC's, the layout generation moves past the key's.
            PaintGraphCaptions(&picture, x, y, captionHeight, false);
        }
        if (m_layout.generation != key.layout) {
            // The picture's measures disagree with the device's: the texts
            // are laid out for neither, so draw them where they show.
            PaintGraphCaptions(dc, x, y, captionHeight, false);
            return;
        }
        // Kept only when painted under the layout that the key names.
        m_captionPicture = {key, std::move(image)};
    }
    dc->DrawImage(m_captionFrame.left, m_captionFrame.top, m_captionPicture.image);
}

void CGridCellSeries::DrawScrollBand(Dc *dc, int xR, int frameBottom, int captionWidth)
{
    const QImage &thumb = SeriesCellBitmap(5009);
    const int w = thumb.width();
    const int t = thumb.height();
    dc->SelectPen(DcPen{PS_SOLID, 1, kFrameColour});
    dc->SelectBrush(DcBrush{0xF0F0F0, false});
    dc->Rectangle(m_margin, frameBottom - 1, xR, frameBottom + t + 2);
    const int minX = m_margin + 2;
    const int maxX = xR - w - 2;
    // The track is at least 1, so the divisions below never divide by zero when the band is
    // narrower than the thumb.
    const int track = std::max(maxX - minX, 1);
    // The track geometry is kept in members together with the thumb position.
    m_thumbTrack = track;
    m_thumbLeft = minX;
    m_thumbWidth = w;
    // The range is how many pixels the captions overflow the frame, never negative.
    const int range = std::max(captionWidth + m_margin - xR, 0);
    int thumbX = 0;
    // With no drag and the position unchanged since the last draw, the thumb follows the scroll
    // offset. Example: offset 100, track 200 and range 400 give position 50.
    if (m_thumbPosition == m_lastThumbPosition && m_thumbDrag.x() == -1) {
        m_thumbPosition = range > 0 ? Rnd(static_cast<double>(m_scrollOffset) * track / range) : 0;
        thumbX = minX + m_thumbPosition;
    } else if (m_thumbDrag.x() != -1) {
        // While dragging, the thumb follows the pointer minus the grab offset within the thumb.
        thumbX = m_thumbDrag.x() - m_thumbGrab + minX;
    } else {
        thumbX = minX + m_thumbPosition;
    }
    // The thumb is clamped to the track, and the stored position follows the clamped pixel.
    if (thumbX > maxX) {
        thumbX = maxX;
        m_thumbPosition = track;
    } else if (thumbX < minX) {
        thumbX = minX;
        m_thumbPosition = 0;
    } else {
        m_thumbPosition = thumbX - minX;
    }
    // The offset is derived back from the thumb. Example: thumb 50 px along a track of 200 with
    // range 400 gives offset 100, so dragging the thumb scrolls the captions.
    m_scrollOffset = Rnd(static_cast<double>(thumbX - minX) * range / track);
    m_lastThumbPosition = m_thumbPosition;
    // The thumb bitmap is stretched one pixel taller than its height.
    dc->StretchImage(CRect(thumbX, frameBottom, thumbX + w, frameBottom + t + 1), thumb, CRect(0, 0, w, t));
    // Three hot spots: the thumb (code 28), and the track left of it (29) and right of it (30).
    m_hotSpots.Add(CRect(thumbX, frameBottom, thumbX + w, frameBottom + t), 0, 0, 28, nullptr, true);
    m_hotSpots.Add(CRect(m_margin, frameBottom, thumbX, frameBottom + t), 0, 0, 29, nullptr, true);
    m_hotSpots.Add(CRect(thumbX + w, frameBottom, xR, frameBottom + t), 0, 0, 30, nullptr, true);
}

int CGridCellSeries::HeaderItem(Dc *dc, int x, int top, const QString &label, const QString &link, int code)
{
    dc->SelectFont(m_fonts.large);
    const QString labelText = label + QStringLiteral(": ");
    dc->TextOut(x, top, labelText);
    x += dc->GetTextExtent(labelText).width();
    // The hot spot is measured in the large font before any underline is selected, so hovering
    // does not change its area.
    const CRect area = m_hotSpots.AddText(dc, x, top, link, 0, 0, code, nullptr, true);
    if (m_hovered == code) {
        dc->SelectFont(m_fonts.largeUnderlined);
    }
    const COLORREF previous = dc->SetTextColor(m_linkColour);
    dc->TextOut(x, top, link);
    dc->SetTextColor(previous);
    // Returns the x just past the link, where the next header item starts.
    return x + area.Width();
}

QSize CGridCellSeries::PaintOverview(Dc *dc, int x, int y, int width, bool measureOnly)
{
    // A splitter drag in progress overrides the stored bottom.
    int bottom = m_splitterDrag.y() != -1 ? m_splitterDrag.y() : m_viewBottom;
    // The bottom is capped at 3/5 of the width, then raised to at least ScaledPixels(240). The
    // minimum applies last and wins: a width of 500 caps it at 300, while a width of 300 caps it
    // at 180 and the minimum lifts that to 240.
    bottom = std::max(std::min(bottom, Rnd(width * 3.0 / 5.0)), ScaledPixels(240));
    // Stored back, so a drag's last position persists after the drag ends.
    m_viewBottom = bottom;
    if (measureOnly) {
        return QSize(width, bottom);
    }
    const COLORREF previous = dc->SetTextColor(0);
    const CViewInfo *entry = CurrentEntry();
    CBaseView *view = entry != nullptr ? entry->view : nullptr;
    TMeasSeries *series = Series();
    const bool corrosion = series != nullptr && series->IsCorrosion();
    if (view != nullptr) {
        // Balloons are cleared before the view redraws, so PaintOverviewView registers only the
        // current ones.
        view->ClearBalloons();
    }
    const int top = y + m_margin;
    int reserve = 0;
    // The zoom boxes keep their width from the header and the view only when both exist and the
    // view is zoomable.
    if (view != nullptr && view->IsZoomable() && m_zoomX && m_zoomY) {
        reserve = PaintOverviewZoom(dc, top, width);
    }
    if (entry != nullptr) {
        PaintOverviewHeader(dc, x + m_margin, top, width - reserve - m_margin, *entry, view, series);
    }
    dc->SelectFont(m_fonts.large);
    // The view starts one large-font line below the header, plus 5 pixels.
    const int viewTop = top + dc->GetTextExtent(QStringLiteral("XX")).height() + 5;
    dc->SelectFont(m_fonts.normal);

    if (entry != nullptr && entry->kind == SeriesViewKind::Statistics) {
        // Refreshed before the statistics view paints, so it draws the freshly computed results.
        RefreshStatistics();
    }
    if (view != nullptr) {
        PaintOverviewView(dc, x + m_margin, viewTop, width - reserve - m_margin, bottom, *entry, *view, corrosion);
    }
    dc->SetTextColor(previous);
    return QSize(width, bottom);
}

// The zoom boxes and their reset button at the right of the overview; returns
// the width they keep from the view.
int CGridCellSeries::PaintOverviewZoom(Dc *dc, int top, int width)
{
    dc->SelectFont(m_fonts.bold);
    // The offsets grow with the boxes and the reset button.
    const int zxTop = top + ScaledPixels(4);
    const int zyTop = top + ScaledPixels(24);
    // Each box is measured first with a draw-only-size call, then drawn at the position derived
    // from that size.
    const QSize zx = m_zoomX->Draw(dc, 0, 0, true);
    const int zxLeft = width - zx.width() - m_margin - ScaledPixels(22);
    m_zoomX->Draw(dc, zxLeft, zxTop, false);
    const QSize zy = m_zoomY->Draw(dc, 0, 0, true);
    // The Y box is centred on yx, half its width plus half a margin in from the right edge.
    const int yx = width - Rnd(zy.width() / 2.0) - Rnd(m_margin / 2.0);
    m_zoomY->Draw(dc, yx, zyTop, false);
    CDeviceData *folder = Folder();
    const bool zoomed =
        folder != nullptr && (folder->GetZoomX(m_seriesIndex) > 1 || folder->GetZoomY(m_seriesIndex) > 1);
    // The bitmap depends on whether either stored factor exceeds 1. Only then is the reset button
    // clickable, but its tooltip is always set.
    const QImage &reset = SeriesCellBitmap(zoomed ? 5018 : 5019);
    const int resetLeft = yx - reset.width() / 2 - 1;
    const int resetTop = top + ScaledPixels(2);
    dc->DrawImage(resetLeft, resetTop, reset);
    const CRect resetRect(resetLeft, resetTop, resetLeft + reset.width(), resetTop + reset.height());
    if (zoomed) {
        m_hotSpots.Add(resetRect, 0, 0, 47, nullptr, true);
    }
    // The reset button first: it lies inside the Y boxes' column.
    AddTip(*this, resetRect, kTipResetZoom);
    AddTip(*this, CRect(zxLeft, zxTop, zxLeft + zx.width(), zxTop + zx.height()), kTipZoomX);
    const int zyLeft = yx - Rnd(zy.width() / 2.0);
    AddTip(*this, CRect(zyLeft, zyTop, zyLeft + zy.width(), zyTop + zy.height()), kTipZoomY);
    // The width reserved from the view is the Y box width plus a quarter margin.
    return zy.width() + Rnd(m_margin / 4.0);
}

// The header row above the view from cx on: the view's name, then a
// corrosion series' merge and range buttons (the range one right-aligned
// to `right`) or a cover series' items.
void CGridCellSeries::PaintOverviewHeader(Dc *dc, int cx, int top, int right, const CViewInfo &entry, CBaseView *view,
                                          TMeasSeries *series)
{
    // The view's name is always the first item. Cover series and series-less cells then take the
    // cover path.
    cx = HeaderItem(dc, cx, top, LoadResString(IdsView), entry.title, 2);
    if (series == nullptr || !series->IsCorrosion()) {
        PaintCoverHeaderItems(dc, cx, top, entry, view, series);
        return;
    }
    auto button = [&](unsigned id, int bx, int code, Tip tip) {
        const QImage &image = SeriesCellBitmap(id);
        dc->DrawImage(bx, top, image);
        const CRect area(bx, top, bx + image.width(), top + image.height());
        m_hotSpots.Add(area, 0, 0, code, nullptr, true);
        AddTip(*this, area, tip);
    };
    // Each optional button sits 30 pixels after the previous item.
    if (entry.showMergeStep) {
        cx += 30;
        button(5021, cx, 45, kTipMerge);
    }
    if (entry.showMergedBuffer) {
        cx += 30;
        // The bitmap and tooltip depend on whether a merged document is set.
        button(series->mergedDocument != 0 ? 5033 : 5035, cx, 46,
               series->mergedDocument != 0 ? kTipUndoMerge : kTipRedoMerge);
    }
    if (entry.hasRangeToggle) {
        // The range button aligns its right edge to `right`, independent of cx.
        button(SeriesCellRangeBitmap, right - SeriesCellBitmap(SeriesCellRangeBitmap).width(), 48, kTipRange);
    }
}

// The cover series' header items: scan direction, line, display mode and
// curve, each as the view asks.
void CGridCellSeries::PaintCoverHeaderItems(Dc *dc, int cx, int top, const CViewInfo &entry, CBaseView *view,
                                            const TMeasSeries *series)
{
    const CCovermeterData *cover = series != nullptr ? series->Cover() : nullptr;
    std::int16_t lines = 0;
    if (series != nullptr) {
        series->GetLineStats(&lines, nullptr);
    }
    // The scan item needs a positive line count and a cover store, besides the view's request.
    const bool scanShown = entry.showScanDirection && lines > 0 && cover != nullptr;
    if (scanShown) {
        cx += 30;
        // m_scanAxis keeps its last value when the scan item is not shown, and RefreshStatistics
        // reads it.
        m_scanAxis = cover->GetCurrentLine() >= 62 ? 1 : 0;
        cx = HeaderItem(dc, cx, top, LoadResString(IdsScan),
                        m_scanAxis == 1 ? QStringLiteral("Y") : QStringLiteral("X"), 4);
    }
    if (entry.showLine && lines > 0 && cover != nullptr) {
        // The line item follows the scan item after only 5 pixels, otherwise after the usual 30.
        cx += scanShown ? 5 : 30;
        int line = cover->GetCurrentLine() + 1;
        if (scanShown && m_scanAxis == 1) {
            line -= 62;
        }
        cx = HeaderItem(dc, cx, top, LoadResString(IdsLine), QString::number(line), 3);
    }
    if (entry.showDisplayMeasurement && view != nullptr) {
        cx += 30;
        cx = HeaderItem(dc, cx, top, LoadResString(IdsDisplayMeasurement), DisplayModeName(view->GetDisplayMode()), 5);
    }
    if (entry.showCurve && view != nullptr && m_views.Factory() != nullptr) {
        cx += 30;
        const int curve = m_views.Factory()->GetCurveMode(*view);
        // Curve modes other than 0, 1 and 2 show "---".
        const QString link = curve == 1   ? LoadResString(IdsCover)
                             : curve == 2 ? LoadResString(IdsSignalStrength)
                             : curve == 0 ? LoadResString(IdsNone)
                                          : QStringLiteral("---");
        HeaderItem(dc, cx, top, LoadResString(IdsCurve), link, 6);
    }
}

// The view itself between left and right, with the splitter below it and the
// hot spots of its plot, signal controls and balloons.
void CGridCellSeries::PaintOverviewView(Dc *dc, int left, int top, int right, int bottom, const CViewInfo &entry,
                                        CBaseView &view, bool corrosion)
{
    view.Draw(dc, left, top, right, bottom);
    // An 8-pixel band across the view's bottom edge holds the splitter hot spot (code 33).
    m_hotSpots.Add(CRect(left, bottom - 4, right, bottom + 4), 0, 0, 33, nullptr, true);
    CRect plot;
    view.GetPlotRect(&plot);
    if (!plot.IsRectEmpty()) {
        // The plot's hot-spot code depends on the view kind. Area adds a second spot with 10 as
        // its second argument, and kinds not listed get none.
        switch (entry.kind) {
        case SeriesViewKind::Signal: m_hotSpots.Add(plot, 0, 0, 37, nullptr, true); break;
        case SeriesViewKind::Line: m_hotSpots.Add(plot, 0, 0, 36, nullptr, true); break;
        case SeriesViewKind::Cross: m_hotSpots.Add(plot, 0, 0, 35, nullptr, true); break;
        case SeriesViewKind::Area:
            m_hotSpots.Add(plot, 0, 0, 34, nullptr, true);
            m_hotSpots.Add(plot, 10, 0, 34, nullptr, true);
            break;
        case SeriesViewKind::PotentialMap: m_hotSpots.Add(plot, 0, 0, 38, nullptr, true); break;
        case SeriesViewKind::ChippingMap: m_hotSpots.Add(plot, 0, 0, 39, nullptr, true); break;
        default: break;
        }
    }
    // The signal controls appear only for cover series whose view displays mode 2.
    if (!corrosion && entry.showDisplayMeasurement && view.GetDisplayMode() == 2) {
        PaintSignalControls(dc, &view);
    }
    if (entry.kind == SeriesViewKind::Signal) {
        const auto &balloons = view.Balloons();
        for (std::size_t i = 0; i < balloons.size(); ++i) {
            SetHotRect(&balloons[i].marker, balloons[i].title, balloons[i].text);
            // Each balloon gets a tooltip and a hot spot carrying its index, so a hit identifies
            // the balloon.
            m_hotSpots.Add(balloons[i].marker, 10, static_cast<int>(i), 9, nullptr, true);
        }
    }
}

void CGridCellSeries::RefreshStatistics()
{
    // The texts are not shown here: computing them leaves the store's kept
    // results (and its DBV cut) as the statistics view draws them.
    const int selector = m_scanAxis == 0 ? -3 : -4;
    if (auto *statistics = dynamic_cast<CStatisticalView *>(m_views.View(SeriesViewKind::Statistics))) {
        statistics->SetLineSelection(selector);
    }
    TMeasSeries *series = Series();
    CDeviceData *folder = Folder();
    if (series == nullptr || folder == nullptr || series->Cover() == nullptr) {
        return;
    }
    // The text objects are local and dropped when the call returns.
    const CStatTextBuilder builder(series->Cover(), series->Corrosion());
    const int unit = folder->GetUnit(m_seriesIndex);
    if (m_statMode == 1) {
        CCorrosionStatText texts;
        builder.GetCoverStats(unit, selector, texts);
    } else {
        CCoverStatText texts;
        builder.GetDbvStats(unit, selector, texts);
    }
}

void CGridCellSeries::PaintSignalControls(Dc *dc, CBaseView *view)
{
    CRect legend;
    view->GetLegendRect(&legend);
    TMeasSeries *series = Series();
    if (legend.IsRectEmpty() || series == nullptr || series->Cover() == nullptr) {
        return;
    }
    const QImage &offsetThumb = SeriesCellBitmap(5011);
    // The legend is widened to at least three thumb widths, so both tracks have room.
    legend.right = std::max(legend.right, legend.left + 3 * offsetThumb.width());

    CCoverSettings settings(series->Cover(), true);
    settings.Update();
    QString mark;
    const bool sharpen = settings.GetSharpening(&mark);
    view->SetSharpening(sharpen);
    const CKardo6Scheme &scheme = *GetColorScheme();
    dc->SelectFont(m_fonts.normal);
    const QString label = LoadResString(IdsSharpen);
    // The sharpening mark sits two normal-font lines plus 4 pixels above the legend.
    const int markY = legend.top - (2 * dc->GetTextExtent(label).height() + 4);
    const bool hovered = m_hovered == 31;
    dc->SelectFont(hovered ? m_fonts.largeUnderlined : scheme.LegendTitleFont());
    const COLORREF previous = dc->SetTextColor(hovered ? RGB(0, 255, 80) : scheme.legendTextColor);
    // The hot spot is measured before the text is drawn, and the label follows the mark's width
    // plus 2 pixels.
    const CRect markArea = m_hotSpots.AddText(dc, legend.left, markY, mark, 0, 0, 31, nullptr, true);
    dc->TextOut(legend.left, markY, mark);
    dc->SelectFont(scheme.LegendTitleFont());
    dc->SetTextColor(scheme.legendTextColor);
    dc->TextOut(legend.left + markArea.Width() + 2, markY, label);
    dc->SetTextColor(previous);

    const int legendWidth = legend.Width();
    const int trackTop = legend.top + 15;
    const int trackBottom = legend.bottom - 15;
    constexpr int trackWidth = 6;
    // The tracks sit near a quarter and three quarters of the legend width. Example: width 100
    // puts them at left + 25 and left + 69.
    const std::array<int, 2> trackLeft = {
        legend.left - static_cast<int>(3 - 0.25 * legendWidth) + 3,
        legend.left - static_cast<int>(3 - 0.75 * legendWidth) - 3,
    };
    dc->SelectPen(DcPen{PS_SOLID, 1, RGB(170, 170, 170)});
    dc->SelectBrush(DcBrush{RGB(240, 240, 240), false});
    for (int left : trackLeft) {
        dc->Rectangle(left, trackTop, left + trackWidth, trackBottom);
    }
    // OffsetSlider selects which of the two sliders is the offset one. The other is the gain.
    for (std::size_t i = 0; i < 2; ++i) {
        const QImage &thumb = SeriesCellBitmap(i == OffsetSlider ? 5011 : 5010);
        const int travelTop = trackTop + Rnd(thumb.height() / 2.0);
        const int travel = std::max(trackBottom - trackTop, 0);
        int p = 0;
        // Without a drag the thumb follows the view: value 1 sits at the top and 0 at the bottom.
        // Example: value 0.75 on a travel of 100 gives p = 25.
        if (m_sliderDrag[i] == QPoint(-1, -1)) {
            const double value = i == OffsetSlider ? view->GetSignalOffset() : view->GetSignalGain();
            p = Rnd((1 - value) * travel);
        } else {
            // While dragging, the clamped pixel is written back as a value: p = 25 on a travel of
            // 100 gives 0.75. A zero travel gives 1.
            p = std::clamp(m_sliderDrag[i].y() - m_sliderGrab[i], 0, travel);
            const double value = travel > 0 ? 1 - static_cast<double>(p) / travel : 1.0;
            if (i == OffsetSlider) {
                view->SetSignalOffset(value);
            } else {
                view->SetSignalGain(value);
            }
        }
        // The thumb offset within its travel is kept in m_sliderThumb.
        m_sliderThumb[i] = p;
        const int tx = Rnd(trackLeft[i] + trackWidth / 2.0 - Rnd(thumb.width() / 2.0));
        const int ty = travelTop + p;
        dc->StretchImage(CRect(tx, ty, tx + thumb.width(), ty + thumb.height() + 1), thumb,
                         CRect(0, 0, thumb.width(), thumb.height()));
        m_hotSpots.Add(CRect(tx, ty, tx + offsetThumb.width(), ty + offsetThumb.height()), 0, 0,
                       i == OffsetSlider ? 26 : 27, nullptr, true);
    }
}

void CGridCellSeries::LayoutCaptions(Dc *dc, int height)
{
    dc->SelectFont(m_fonts.normal);
    const QString probe = QStringLiteral("[0.123456789  LXY:]");
    const QSize pitchSize = dc->GetTextExtent(QStringLiteral("XX"));
    // The layout depends on the line pitch and a probe's width in the three fonts, so a font
    // change is caught without comparing fonts.
    std::array<int, 4> metrics{pitchSize.height(), dc->GetTextExtent(probe).width(), 0, 0};
    dc->SelectFont(m_fonts.bold);
    metrics[2] = dc->GetTextExtent(probe).width();
    dc->SelectFont(m_fonts.boldUnderlined);
    metrics[3] = dc->GetTextExtent(probe).width();
    // Unchanged builds, height and metrics keep the previous layout, including its generation.
    if (m_layout.valid && m_layout.builds == m_captionBuilds && m_layout.height == height &&
        m_layout.metrics == metrics) {
        return;
    }
    CaptionLayout layout;
    // Every fresh layout gets a new generation, which invalidates the cached caption picture.
    layout.generation = ++m_layoutGenerations;
    layout.builds = m_captionBuilds;
    layout.height = height;
    layout.metrics = metrics;
    layout.valid = true;
    const int pitch = metrics[0];
    const int left = m_margin;
    const int top = m_margin;
    int lowest = top;

    // Rows flowed into columns of the given height.
    auto flow = [&](int blockX, int firstRow, int count, auto &&fontOf, auto &&textOf, std::vector<CaptionRow> &rows) {
        rows.reserve(static_cast<std::size_t>(count));
        int cx = blockX;
        int cy = firstRow;
        int widest = 0;
        for (int i = 0; i < count; ++i) {
            // A new column starts when the next row plus a margin would pass the height, but every
            // column takes at least one row. Example: first row 30, pitch 15, margin 5 and height
            // 100 give rows at 30, 45, 60 and 75, and the row at 90 moves to a new column.
            if (cy + pitch + m_margin > height && cy > firstRow) {
                cx += widest + m_margin;
                cy = firstRow;
                widest = 0;
            }
            dc->SelectFont(fontOf(i));
            const int w = dc->GetTextExtent(textOf(i)).width();
            // Columns only move right, so rows stay sorted by x, as the lower_bound in
            // PaintGraphCaptions needs.
            rows.push_back(CaptionRow{cx, cy, w});
            widest = std::max(widest, w);
            layout.widest = std::max(layout.widest, w);
            cy += pitch;
            lowest = std::max(lowest, cy);
        }
        // Returns the right edge of the last column.
        return cx + widest;
    };

    TMeasSeries *series = Series();
    const bool corrosion = series != nullptr && series->IsCorrosion();
    int blockX = left;
    // Cover series get a rebar-label block first. Corrosion series and series-less cells get only
    // the positions block.
    if (series != nullptr && !corrosion) {
        dc->SelectFont(m_fonts.bold);
        const QSize titleSize = dc->GetTextExtent(LoadResString(IdsSnapshots));
        const QSize headerSize = dc->GetTextExtent(m_captions.rebarHeader);
        layout.titleRow = top + static_cast<int>(1.2 * titleSize.height());
        const int firstRow = layout.titleRow + static_cast<int>(1.2 * headerSize.height());
        lowest = std::max(lowest, firstRow);
        const auto &labels = m_captions.rebarLabels;
        const int end = flow(
            left, firstRow, static_cast<int>(labels.size()),
            [&](int i) { return IsLineCaption(labels[i]) ? m_fonts.boldUnderlined : m_fonts.normal; },
            [&](int i) { return labels[i]; }, layout.labels);
        // The positions block starts two margins after the wider of the first block's titles and
        // its columns.
        blockX = std::max(left + std::max(titleSize.width(), headerSize.width()), end) + 2 * m_margin;
    }
    layout.blockX = blockX;
    dc->SelectFont(m_fonts.bold);
    const QSize titleSize = dc->GetTextExtent(CaptionTitle(corrosion));
    const int firstRow = top + static_cast<int>(1.2 * titleSize.height());
    lowest = std::max(lowest, firstRow);
    const auto &positions = m_captions.positions;
    const int end = flow(
        blockX, firstRow, static_cast<int>(positions.size()),
        [&](int i) { return IsLineCaption(positions[i]) ? m_fonts.boldUnderlined : m_fonts.normal; },
        [&](int i) { return CaptionRowText(i); }, layout.rows);
    const int rightmost = std::max(blockX + titleSize.width(), end);
    // The size reaches the rightmost text and the lowest row, plus one margin each.
    layout.size = QSize(rightmost + m_margin, lowest + m_margin);
    m_layout = std::move(layout);
}

QString CGridCellSeries::CaptionTitle(bool corrosion) const
{
    return QStringLiteral("[ %1(%2)  %3(%4) ]")
        .arg(LoadResString(IdsDistance), m_captions.positionUnit,
             corrosion ? LoadResString(IdsPotential) : LoadResString(IdsCover),
             corrosion ? QStringLiteral("mV") : m_captions.valueUnit);
}

bool CGridCellSeries::IsLineCaption(const QString &text)
{
    // Any text starting with 'L' counts as a line caption, both in layout and in painting.
    return text.startsWith(QLatin1Char('L'));
}

QString CGridCellSeries::CaptionRowText(int i) const
{
    const QString &position = m_captions.positions[i];
    if (IsLineCaption(position)) {
        return position;
    }
    // A position without a matching value shows an empty value.
    return QStringLiteral("[%1  %2]").arg(position, i < m_captions.values.size() ? m_captions.values[i] : QString());
}

QSize CGridCellSeries::PaintGraphCaptions(Dc *dc, int x, int y, int height, bool measureOnly)
{
    // The layout is refreshed before measuring or painting, so both use this DC's measures.
    LayoutCaptions(dc, height);
    if (measureOnly) {
        return m_layout.size;
    }
    TMeasSeries *series = Series();
    const bool corrosion = series != nullptr && series->IsCorrosion();
    // Rows wholly outside the caption frame are not drawn: the frame clips
    // them anyway, and a long series has hundreds of thousands.
    int visibleLeft = std::numeric_limits<int>::min();
    int visibleRight = std::numeric_limits<int>::max();
    if (!m_captionFrame.IsRectEmpty()) {
        // A column starting up to the widest caption width left of the frame can still reach into
        // it, so the left bound is pulled back by that width.
        visibleLeft = m_captionFrame.left - x - m_layout.widest;
        visibleRight = m_captionFrame.right - x;
    }
    auto paintRows = [&](const std::vector<CaptionRow> &rows, auto &&paintRow) {
        // lower_bound finds the first row of the first column that can reach the frame, and the
        // loop stops at the first column past the frame's right edge.
        auto first =
            std::lower_bound(rows.begin(), rows.end(), visibleLeft, [](const CaptionRow &r, int v) { return r.x < v; });
        for (auto it = first; it != rows.end() && it->x <= visibleRight; ++it) {
            paintRow(static_cast<int>(it - rows.begin()), x + it->x, y + it->y);
        }
    };
    int selected = -1; // a font change costs more than the text it draws
    // Line captions stand out in both blocks; flagged readings are greyed.
    auto paintRow = [&](const QString &text, int px, int py, bool flagged) {
        const bool lineCaption = IsLineCaption(text);
        // selected is −1 while the DC's font is not known to be normal (0) or bold-underlined (1).
        if (selected != int(lineCaption)) {
            dc->SelectFont(lineCaption ? m_fonts.boldUnderlined : m_fonts.normal);
            selected = int(lineCaption);
        }
        const COLORREF previous = dc->SetTextColor(flagged ? RGB(180, 180, 180) : COLORREF(0));
        if (lineCaption) {
            // Line captions get an opaque highlight. Transparency and the previous background
            // colour are restored right after.
            const COLORREF back = dc->SetBkColor(RGB(204, 236, 255));
            dc->SetBkMode(OPAQUE);
            dc->TextOut(px, py, text);
            dc->SetBkMode(TRANSPARENT);
            dc->SetBkColor(back);
        } else {
            dc->TextOut(px, py, text);
        }
        dc->SetTextColor(previous);
    };
    if (series != nullptr && !corrosion) {
        dc->SelectFont(m_fonts.bold);
        dc->TextOut(x + m_margin, y + m_margin, LoadResString(IdsSnapshots));
        dc->TextOut(x + m_margin, y + m_layout.titleRow, m_captions.rebarHeader);
        paintRows(m_layout.labels, [&](int i, int px, int py) { paintRow(m_captions.rebarLabels[i], px, py, false); });
    }
    dc->SelectFont(m_fonts.bold);
    // The bold title changed the font, so the tracked font is forgotten.
    selected = -1;
    dc->TextOut(x + m_layout.blockX, y + m_margin, CaptionTitle(corrosion));
    const auto &flags = m_captions.flags;
    paintRows(m_layout.rows, [&](int i, int px, int py) {
        // Only cover readings can be flagged, and rows beyond the flag list count as unflagged.
        const bool flagged =
            !corrosion && static_cast<std::size_t>(i) < flags.size() && flags[static_cast<std::size_t>(i)] != 0;
        paintRow(CaptionRowText(i), px, py, flagged);
    });
    return QSize(m_layout.size.width(), m_layout.size.height());
}

// ---- the row ---------------------------------------------------------------------

void CGridCellSeries::AnimateRowHeight(int wanted)
{
    GridCtrl *grid = GetGrid();
    // In grid mode the height change waits for the grid's post-paint. A host gets it at once.
    auto queue = [&] {
        if (grid != nullptr && m_host == nullptr) {
            grid->QueuePostPaint(this);
        } else {
            OnPostPaint();
        }
    };
    if (m_expanding) {
        // Each draw moves the height one RowStep. The post-paint sets the row height and repaints,
        // and that paint triggers the next step.
        m_rowHeight += RowStep;
        if (m_rowHeight >= wanted) {
            m_rowHeight = wanted;
            m_expanding = false;
            m_expanded = true;
        }
        queue();
    } else if (m_collapsing) {
        m_rowHeight -= RowStep;
        // Heights of 2 or less end the collapse at 0, so a step that overshoots below 0 never
        // reaches the grid.
        if (m_rowHeight <= 2) {
            m_rowHeight = 0;
            m_expanded = false;
            m_collapsing = false;
            m_captionPicture = {}; // a closed row shows no captions
        }
        queue();
    } else if (m_expanded && wanted != m_rowHeight) {
        m_rowHeight = wanted;
        queue();
    }
}

bool CGridCellSeries::OnPostPaint()
{
    if (m_host == nullptr) {
        if (GridCtrl *grid = GetGrid()) {
            grid->SetRowHeight(Row(), m_rowHeight);
        }
    }
    InvalidateHost();
    return true;
}

void CGridCellSeries::ExpandRow(bool immediately)
{
    const int before = m_rowHeight;
    m_collapsing = false;
    m_expanding = true;
    // Only a closed row (height under 2) restarts from 2. An open or collapsing row just reverses
    // direction from its current height.
    if (before < 2) {
        m_rowHeight = 2;
        if (immediately) {
            // A height from a previous full draw is reused. Otherwise one trial draw into the
            // shared DC, 100 pixels tall, computes it.
            if (m_fullHeight != -1) {
                m_wantedHeight = m_fullHeight;
            } else {
                CRect cell;
                GetHostCellRect(&cell);
                Dc &trial = TrialDc();
                const bool expanding = m_expanding;
                // Cleared so that AnimateRowHeight, which runs only for screen draws, cannot step
                // the row during the trial draw.
                m_expanding = false; // a trial draw does not step the row
                Draw(&trial, Row(), Column(), CRect(cell.left, 0, cell.right, 100), true, false);
                m_expanding = expanding;
            }
            // m_fullHeight is set by every Draw, so after a trial draw it holds that draw's
            // height.
            m_rowHeight = m_fullHeight != -1 ? m_fullHeight : m_wantedHeight;
            m_expanding = false;
            m_expanded = true;
            if (m_host == nullptr) {
                if (GridCtrl *grid = GetGrid()) {
                    grid->SetRowHeight(Row(), m_rowHeight);
                }
            }
        } else if (GridCtrl *grid = GetGrid(); grid != nullptr && m_host == nullptr) {
            // The queued post-paint gives the row its 2-pixel start height. Later draws then step
            // it open.
            grid->QueuePostPaint(this);
        }
    }
    InvalidateHost();
}

void CGridCellSeries::CollapseRow(bool immediately)
{
    m_collapsing = true;
    m_expanding = false;
    // An immediate collapse skips the animation and drops the caption picture, as a finished
    // animated collapse does.
    if (immediately) {
        m_rowHeight = 0;
        m_collapsing = false;
        m_expanded = false;
        m_captionPicture = {};
        if (m_host == nullptr) {
            if (GridCtrl *grid = GetGrid()) {
                grid->SetRowHeight(Row(), 0);
            }
        }
    }
    InvalidateHost();
}
