#pragma once

#include "grid/GridCell.h"
#include "grid/ReadingSelection.h"
#include "grid/SeriesCaptions.h"
#include "grid/SeriesCellHost.h"
#include "grid/SeriesViewList.h"
#include "platform/HookSlot.h"
#include "platform/draw/SensitiveArea.h"
#include "resources/StringIds.h"

#include <QImage>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CCoverSettings;
class CCovermeterData;
class CDeviceData;
class CorrosionAreaScan;
struct CSeriesPanels;
class CDeviceDoc;
class CZoom;
class TMeasSeries;

// A whole measurement series shown in place in a detail row: the view area
// with its header band and the current view, the caption lists in a
// scrolling frame, and the panels beside them. Its row opens and closes in
// steps of 400 pixels, one step per paint.
class CGridCellSeries : public CGridCell
{
public:
    enum class Panel { Statistics, Spacing, Settings, Comment, DeviceInfo, Count };
    static constexpr int RowStep = 400;
    // The narrowest the cell draws itself: at that width its panels and the
    // buttons of its view area all show. Made for the default font, as the
    // list's column widths are, and grown with the user's.
    static int MinimumWidth();

    explicit CGridCellSeries(ISeriesCellHost *host = nullptr,
                             CSeriesViewFactory *factory = CSeriesViewFactory::Installed());
    ~CGridCellSeries() override;

    void SetSeries(CDeviceDoc *document, int index);
    CDeviceDoc *Document() const { return m_document; }
    int SeriesIndex() const { return m_seriesIndex; }
    // The cell starts with its own panels; others set here are not owned.
    void SetPanel(Panel which, ISeriesPanel *panel) { m_panels[static_cast<std::size_t>(which)] = panel; }

    bool Draw(Dc *dc, int row, int col, CRect rect, bool erase = true, bool print = false) override;
    bool PrintCell(Dc *dc, int row, int col, CRect rect) override;
    bool OnPostPaint() override;
    QSize GetCellExtent(Dc *dc) const override;
    void OnClickDown(QPoint point) override;
    void OnMouseOver() override;
    void OnClick(QPoint point) override;
    void OnRClickDown(QPoint point) override;
    void OnRClick(QPoint point) override;
    Qt::CursorShape OnSetCursor() override;
    virtual bool IsRowSelected() const;

    // Opening and closing the detail row.
    void ExpandRow(bool immediately);
    void CollapseRow(bool immediately);
    void AnimateRowHeight(int wanted);
    int RowHeight() const { return m_rowHeight; }
    bool IsExpanded() const { return m_expanded; }
    int WantedHeight() const { return m_wantedHeight; }
    int FullHeight() const { return m_fullHeight; }

    void ResetZoom();
    // `edited`: a change the user made, which marks the project modified.
    void RefreshCaptionLists(bool force, bool areaView, bool edited);
    const CSeriesCaptions &Captions() const { return m_captions; }
    void SetSettingsChanged() { m_settingsChanged = true; }

    // The view area: header band and current view; returns (width, view
    // bottom).
    QSize PaintOverview(Dc *dc, int x, int y, int width, bool measureOnly);
    // The caption lists flowed in columns of `height`; returns their size.
    virtual QSize PaintGraphCaptions(Dc *dc, int x, int y, int height, bool measureOnly);

    // In-place editors of the settings links. A value editor opens the
    // "Change Value" dialog, a toggle flips its setting at once; every
    // accepted change is written to the store, the document's views are
    // told (hint: the series index) and the caption lists rebuilt.
    // Runs the editor of a hot-spot code; false for a code without one.
    // The palette menu opens at x when the clicked span (left to right) is
    // wider than 150 pixels, else at its middle; at y in either case.
    bool RunSettingEditor(int code, int x, int left, int right, int y);
    void EditRebarDiameter(int axis, bool calibration);
    void EditCalibrationCover(bool measured);
    void EditRebarSpacing(int axis);
    void EditMinCoverValue();
    void EditMaxCoverValue();
    void EditCoverOffsetValue();
    void ToggleRebarCorrection();
    void ToggleCoverCalibration();
    void ToggleMinCover();
    void ToggleMaxCover();
    void ToggleCoverOffset();
    void ToggleSizeCorrection();
    void ToggleSharpening();
    void ToggleAlignRebarPositions();
    void ShowPaletteMenu(int x, int left, int right, int y);
    static void ShowCalibrationLimitWarning();

    const CSeriesViewList &Views() const { return m_views; }
    int CurrentView() const { return m_currentView; }
    // Null when the list has no current entry.
    const CViewInfo *CurrentEntry() const { return m_views.Entry(m_currentView); }
    // Whether the current view is the cross-line or the single-line view.
    bool IsCrossLineView() const;
    bool IsSingleLineView() const;
    CZoom *ZoomX() const { return m_zoomX.get(); }
    CZoom *ZoomY() const { return m_zoomY.get(); }
    const CSensitiveArea &HotSpots() const { return m_hotSpots; }
    CSensitiveArea &HotSpots() { return m_hotSpots; }
    int HoveredCode() const { return m_hovered; }
    int Margin() const { return m_margin; }
    COLORREF LinkColour() const { return m_linkColour; }
    int ViewBottom() const { return m_viewBottom; }
    void SetViewBottom(int y) { m_viewBottom = y; }
    int ScanAxis() const { return m_scanAxis; }
    bool CaptionsScroll() const { return m_captionsScroll; }
    CRect CaptionFrame() const { return m_captionFrame; }

    // The signal-strength sliders of the view area, 0 offset and 1 gain:
    // the pointer of a drag ((-1, -1) none) with the pointer's distance
    // from the thumb's top when it started, and the thumb's offset in its
    // travel as last drawn.
    enum { OffsetSlider = 0, GainSlider = 1 };
    void SetSliderDrag(int slider, QPoint point, int grab)
    {
        m_sliderDrag[static_cast<std::size_t>(slider)] = point;
        m_sliderGrab[static_cast<std::size_t>(slider)] = grab;
    }
    int SliderThumb(int slider) const { return m_sliderThumb[static_cast<std::size_t>(slider)]; }

    // The shared fonts, made from the cell's font at the first draw.
    struct Fonts
    {
        DcFont normal, underlined, bold, boldUnderlined, large, largeUnderlined;
    };
    const Fonts &SharedFonts() const { return m_fonts; }

    // Host services: the merge window when there is one, else the grid.
    bool GetHostCellRect(CRect *rect) const;
    void InvalidateHost();
    QPoint HostClientToScreen(QPoint p) const;
    QPoint HostScreenToClient(QPoint p) const;
    // The owner of the cell's dialogs and menus.
    QObject *DialogOwner() const;
    // Where the corrosion editors post their live values: the hosting
    // window, which changes only the series it shows. Null in the list: the
    // document then sends them to the right pane, which writes them into
    // the series of the index they carry.
    QObject *LiveValueOwner() const;

    // The Dc the trial draws measure with (text metrics, no pixels).
    static Dc &TrialDc();

    // Mouse input ---------------------------------------------------------------
    // What the mouse operations read besides their point: the keys held,
    // the buttons held and the pointer on the screen. Tests script it; an
    // empty source reads the application's.
    struct PointerState
    {
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons buttons;
        QPoint screen;
    };
    using PointerSource = std::function<PointerState()>;
    static void SetPointerSource(PointerSource source);
    static HookSlot<PointerSource> &PointerSourceSlot();
    static PointerState Pointer();
    // The pointer in cell coordinates.
    QPoint PointerInCell() const;
    // The page step's repeat while the button is held on a page area.
    static constexpr int PageStep = 20;
    static constexpr int PageRepeatMs = 60;
    bool IsPaging() const { return m_pageTimer && m_pageTimer->isActive(); }
    int ThumbPosition() const { return m_thumbPosition; }
    bool IsDragging() const;

    // The selected potential readings, and the map's lookups by point and
    // by (line, position) on the current potential map.
    const CReadingSelection &ReadingSelection() const { return m_selection; }
    bool ReadingAtPoint(QPoint point, TReadingHit *hit);
    bool PointOfReading(int line, int position, TReadingHit *hit);
    void SelectReadingRange(const TReadingHit &hit);
    void ToggleReadingSelection(const TReadingHit &hit);

    // View and reading menus: (x, span left..right, y) in screen
    // coordinates; a choice takes effect at once.
    void ShowViewMenu(int x, int left, int right, int y);
    void ShowLineMenu(int x, int left, int right, int y);
    void ShowAxisMenu(int x, int left, int right, int y);
    void ShowViewModeMenu(int x, int left, int right, int y);
    void ShowDisplayModeMenu(int x, int left, int right, int y);
    void ShowStatisticsModeMenu(int x, int left, int right, int y);
    void ToggleViewRange();
    // `point` in cell coordinates.
    void ShowCorrosionReadingMenu(int x, int left, int right, int y, QPoint point);
    void ShowRebarMenu(int x, int left, int right, int y, int position, int line, int diameter, bool signalStrength);
    void ShowFieldMenu(int x, int left, int right, int y, QPoint point);
    void EditSingleBarDiameter(int position, int diameter);

protected:
    // Whether the caption frame on `dc` is drawn from a picture kept while
    // its texts stay the same.
    virtual bool KeepsCaptionPicture(Dc &dc) const;

private:
    CDeviceData *Folder() const;
    CCovermeterData *CoverStore() const;
    // The end of every editor that changed something.
    void CommitSetting();
    // The value editors' common run: the dialog in `mode` over the value
    // text and unit; the chosen raw value, or nothing when cancelled.
    // Reads the settings, lets `flip` write the store, and commits.
    void ToggleStore(const std::function<void(CCovermeterData &, const CCoverSettings &)> &flip);
    void EditStoreValue(int mode, StringId captionId,
                        const std::function<void(const CCoverSettings &, QString *, QString *)> &read,
                        const std::function<void(CCovermeterData &, int)> &write);
    std::optional<int> AskValue(int mode, StringId captionId, const QString &value, const QString &unit, bool range);
    TMeasSeries *Series() const;
    // A menu below the header item between left and right; `current`, when
    // not 0, is the id of the choice in force, shown marked.
    int PopupMenu(const std::vector<std::pair<int, QString>> &items, int x, int left, int right, int y,
                  int current = 0);
    void CommitViewChoice();
    void RefreshViews();
    CorrosionAreaScan *CurrentMap() const;
    void PressHotSpot(QPoint point);
    // The cover store (null without one) and its numbers of X and Y lines.
    CCovermeterData *LineLayout(int *xLines, int *yLines) const;
    void ClickHotSpot(int code, QPoint point, const CRect &area);
    void ClickReading(QPoint point);
    void PageStepOnce();
    void EditComment();
    void ShowSelectionOnMaps();
    void SetupZoomSelectors(bool viewChanged);
    void CreateSharedFonts(Dc *dc);
    QSize PanelSize(Panel which, Dc *dc, int x, int y, int width, bool measureOnly);
    void PaintCaptionFrame(Dc *dc, int captionHeight);
    void DrawScrollBand(Dc *dc, int xR, int frameBottom, int captionWidth);
    int HeaderItem(Dc *dc, int x, int top, const QString &label, const QString &link, int code);
    void RefreshStatistics();
    void PaintSignalControls(Dc *dc, CBaseView *view);
    // The parts of the overview, in the order PaintOverview draws them.
    int PaintOverviewZoom(Dc *dc, int top, int width);
    void PaintOverviewHeader(Dc *dc, int cx, int top, int right, const CViewInfo &entry, CBaseView *view,
                             TMeasSeries *series);
    void PaintCoverHeaderItems(Dc *dc, int cx, int top, const CViewInfo &entry, CBaseView *view,
                               const TMeasSeries *series);
    void PaintOverviewView(Dc *dc, int left, int top, int right, int bottom, const CViewInfo &entry, CBaseView &view,
                           bool corrosion);
    void StartFlingTimer();
    // The revision of the series' store: advanced by every change of it.
    std::uint64_t SeriesRevision() const;
    // Places every caption row for columns of `height`, once per build of the
    // lists and set of font metrics.
    void LayoutCaptions(Dc *dc, int height);
    QString CaptionTitle(bool corrosion) const;
    QString CaptionRowText(int i) const;
    static bool IsLineCaption(const QString &text);

    CDeviceDoc *m_document = nullptr;
    int m_seriesIndex = -1;
    ISeriesCellHost *m_host;
    std::unique_ptr<CSeriesPanels> m_ownPanels;
    std::array<ISeriesPanel *, static_cast<std::size_t>(Panel::Count)> m_panels{};
    int m_rowHeight = 0;
    bool m_expanded = false;
    bool m_collapsing = false;
    bool m_expanding = false;
    int m_wantedHeight = 0;
    COLORREF m_linkColour = 0x7F6F00;
    int m_margin = 10;
    CSensitiveArea m_hotSpots;
    std::unique_ptr<CZoom> m_zoomX;
    std::unique_ptr<CZoom> m_zoomY;
    int m_hovered = 0;
    CSeriesViewList m_views;
    int m_currentView = -1;
    int m_lastDrawnView = -2;
    int m_fullHeight = -1;
    int m_statMode = 1;
    int m_scanAxis = 0;
    int m_thumbPosition = 0;
    int m_lastThumbPosition = 0;
    QPoint m_thumbDrag{-1, -1};
    int m_thumbGrab = 0;
    int m_scrollOffset = 0;
    QPoint m_splitterDrag{-1, -1};
    std::array<QPoint, 2> m_sliderDrag{QPoint(-1, -1), QPoint(-1, -1)};
    std::array<int, 2> m_sliderGrab{};
    std::array<int, 2> m_sliderThumb{};
    int m_viewBottom = 300;
    CDeviceDoc *m_lastDocument = nullptr;
    int m_lastUnit = 4;
    bool m_drawnOnce = false;
    bool m_settingsChanged = false;
    CSeriesCaptions m_captions;
    // What the caption lists were built from; a draw with the same source
    // keeps them.
    struct CaptionSource
    {
        const CDeviceDoc *document = nullptr;
        int series = -1;
        std::uint64_t revision = 0;
        int unit = -1;
        bool areaView = false;
        friend bool operator==(const CaptionSource &, const CaptionSource &) = default;
    };
    CaptionSource m_captionSource;
    std::uint64_t m_captionBuilds = 0;
    // Where the rows of the caption lists go, relative to the lists' origin.
    struct CaptionRow
    {
        int x = 0;
        int y = 0;
        int width = 0;
    };
    struct CaptionLayout
    {
        std::uint64_t generation = 0; // advanced by every layout
        std::uint64_t builds = 0;
        int height = 0;
        std::array<int, 4> metrics{};
        bool valid = false;
        QSize size;
        int titleRow = 0; // y of the rebar-label header
        int blockX = 0;   // x of the second block
        std::vector<CaptionRow> labels;
        std::vector<CaptionRow> rows;
        int widest = 0;
    };
    CaptionLayout m_layout;
    std::uint64_t m_layoutGenerations = 0;
    // The caption frame's contents as last drawn on a screen, and what they
    // were drawn from.
    struct CaptionPictureKey
    {
        std::uint64_t layout = 0;
        int width = 0;
        int height = 0;
        int scrollOffset = 0;
        COLORREF textColour = 0;
        DcFont font;
        friend bool operator==(const CaptionPictureKey &, const CaptionPictureKey &) = default;
    };
    struct CaptionPicture
    {
        CaptionPictureKey key;
        QImage image;
    };
    CaptionPicture m_captionPicture;
    bool m_fontsMade = false;
    Fonts m_fonts;
    bool m_captionsScroll = false;
    CRect m_captionFrame;
    std::unique_ptr<QTimer> m_flingTimer;
    CReadingSelection m_selection;
    bool m_rangeSelecting = false;
    TReadingHit m_rangeAnchor;
    bool m_viewHasMouse = false;
    // The thumb's travel as last drawn: its left end, length and width.
    int m_thumbLeft = 0;
    int m_thumbTrack = 0;
    int m_thumbWidth = 0;
    int m_pageCode = 0;
    std::unique_ptr<QTimer> m_pageTimer;
};
