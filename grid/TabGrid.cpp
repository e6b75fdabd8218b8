/*
 * Shows a document's measurement series in a GridCtrl list, two rows per series, and turns the
 * grid's clicks, keys and app messages into document commands. Row 0 is the header; series i has
 * its summary texts on row 2i+1 and a merged detail row on 2i+2, whose series cell is hidden at
 * height 0 until it is expanded. FillSeriesRows builds or refreshes these rows from the document
 * and restores each series' expanded state from the current folder. Selection, expansion, units,
 * names and times are written back to the folder or the document. Commands arrive as
 * AppMessageEvents through event(), and many of them are posted by the page itself.
 */
#include "grid/TabGrid.h"

#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "data/InstrumentFiles.h"
#include "data/MeasSeries.h"
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCellDetailLeft.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"
#include "grid/GridDefaultCell.h"
#include "platform/AppMessages.h"
#include "platform/CheckedFormat.h"
#include "platform/LocalTimeStamp.h"
#include "platform/SettingsGlobals.h"
#include "platform/draw/FontScale.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "streams/BuildVersion.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPolygon>
#include <QStatusBar>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

namespace {

// Widths in pixels at the default font, one per column; RebuildGrid scales them.
constexpr std::array<int, CTabGrid::ColumnCount> kDefaultWidths{31, 180, 120, 120, 80, 80, 80, 80, 90};
// Column 0 holds the gripper and has no header text.
constexpr std::array<StringId, CTabGrid::ColumnCount> kHeaderStrings{
    StringId{}, IdsName, IdsDateTime, IdsMode, IdsRebars, IdsLines, IdsDistance, IdsSnapshotsCaption, IdsUnit};
constexpr int kHeaderHeight = 26;
constexpr unsigned kRightAlign = 0x2; // DT_RIGHT
constexpr int kDeleteKey = Qt::Key_Delete;
// Turns lengths kept in millimetres into feet, e.g. 1500 mm gives about 4.921 feet.
constexpr double kFeetPerMm = 0.0032808398950131233;
// 1970-01-01 00:00:01 UTC: a stamp of 0 means "no time" to the files, and
// a save would write the time of saving instead.
constexpr std::int64_t kFirstStamp = 1;
// 9999-12-31 23:59:59 UTC: the last second the date pickers and the list
// can show.
constexpr std::int64_t kLastStamp = 253402300799;

// The stamp moved by `shift` seconds, when it stays between the first and
// the last stamp.
std::optional<std::uint64_t> ShiftedTime(std::uint64_t stamp, std::int64_t shift)
{
    // Stamps past the last one are refused first, which also keeps the cast to a signed value
    // below from wrapping.
    if (stamp > static_cast<std::uint64_t>(kLastStamp)) {
        return std::nullopt;
    }
    std::int64_t moved = 0;
    // An overflowing sum or a result outside 1..kLastStamp gives no stamp. For example, stamp 1000
    // with shift -3600 gives -2600, which is below kFirstStamp, so it is refused.
    if (__builtin_add_overflow(static_cast<std::int64_t>(stamp), shift, &moved) || moved < kFirstStamp ||
        moved > kLastStamp) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(moved);
}

// The gripper's pictures, 22 x 19 at the default font and larger with the
// user's: 0 an arrow to open the detail row, 1 one to close it; 2 and 3 are
// empty places.
CImageList MakeGripperImages()
{
    // The painter is scaled by the font factor, so the polygons below are written in default-size
    // coordinates and grow with the image.
    const double scale = FontScale();
    const QSize size(ScaledPixels(22), ScaledPixels(19));
    CImageList list(size);
    auto arrow = [&](const QPolygon &shape) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // An empty shape leaves the image fully transparent; this is how places 2 and 3 are made.
        if (!shape.isEmpty()) {
            QPainter painter(&image);
            painter.scale(scale, scale);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QColor(40, 60, 110));
            painter.setBrush(QColor(70, 100, 170));
            painter.drawPolygon(shape);
        }
        return image;
    };
    list.Add(arrow(QPolygon({QPoint(7, 4), QPoint(15, 9), QPoint(7, 14)})));
    list.Add(arrow(QPolygon({QPoint(5, 6), QPoint(17, 6), QPoint(11, 13)})));
    list.Add(arrow(QPolygon()));
    list.Add(arrow(QPolygon()));
    return list;
}

// "%.3f" followed by `suffix`, without printf's cost (a refill writes
// thousands of them).
QString FixedThree(double value, const char *suffix)
{
    char buffer[400];
    const std::size_t suffixLength = std::strlen(suffix);
    // The end of the buffer leaves room for the suffix, so the copy below cannot run past it.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer - suffixLength, value, std::chars_format::fixed, 3);
    // Values too long for the buffer fall back to asprintf.
    if (error != std::errc()) {
        return QString::asprintf("%.3f", value) + QLatin1String(suffix);
    }
    std::memcpy(end, suffix, suffixLength);
    // The result is the digits plus the suffix, e.g. 1.5 with " m" gives "1.500 m".
    return QString::fromLatin1(buffer, end - buffer + static_cast<qsizetype>(suffixLength));
}

// Returns the sort mode after a click on the header of `column`. The first click sets the column's
// ascending mode, and a click while that mode is set gives the descending one. For example, column
// 1 with mode 3 gives 4, and with any other mode gives 3. Column 0 and columns outside the range
// give 0, which means unsorted.
int NextSortMode(int column, int mode)
{
    if (column < 1 || column >= CTabGrid::ColumnCount) {
        return 0;
    }
    // Columns 1..8: ascending mode, then its descending partner.
    static constexpr std::array<int, CTabGrid::ColumnCount> ascending{0, 3, 1, 5, 7, 9, 11, 13, 15};
    const int up = ascending[static_cast<std::size_t>(column)];
    return mode == up ? up + 1 : up;
}

} // namespace

// The callbacks are set before RebuildGrid so that the first status update already goes through
// this page.
CTabGrid::CTabGrid(QWidget *ownerView, CDeviceDoc *document, QWidget *parent)
    : QWidget(parent), m_gripperImages(MakeGripperImages()), m_ownerView(ownerView), m_document(document)
{
    setWindowTitle(LoadResString(IdsMeasurements));
    m_grid = new GridCtrl(this, GridId);
    m_grid->setGeometry(rect());
    m_grid->installEventFilter(this);
    // A series' summary and detail rows are chosen and stepped over as one.
    m_grid->SetRowGroup(2);
    m_grid->onClick = [this](int row, int col) { OnGridClick(row, col); };
    m_grid->onRClick = [this](int row, int col) { OnGridRClick(row, col); };
    m_grid->onEndEdit = [this](int row, int col) { OnGridEndLabelEdit(row, col); };
    m_grid->onKeyDown = [this](int row, int, int key) { OnGridKeyDown(row, key); };
    m_grid->onSelectionChanging = [this] { UpdateSelectionStatus(false); };
    m_grid->onSelectionChanged = [this] { OnGridSelChanged(); };
    if (m_document != nullptr) {
        // The page is a view and a message target of the document, and stays one until the
        // destructor removes it.
        m_document->AddView(this);
        m_document->AddTarget(this);
    }
    RebuildGrid(true);
}

// Unregisters from the document before the grid's callbacks are cleared.
CTabGrid::~CTabGrid()
{
    if (m_document != nullptr) {
        m_document->RemoveTarget(this);
        m_document->RemoveView(this);
    }
    // The grid's notifications must not reach a page being destroyed.
    m_grid->onSelectionChanging = nullptr;
    m_grid->onSelectionChanged = nullptr;
    m_grid->onEndEdit = nullptr;
}

// ---------------------------------------------------------------- layout

std::vector<int> CTabGrid::ColumnWidths() const
{
    // Reads the grid's current widths, which the user may have dragged.
    std::vector<int> widths;
    for (int c = 0; c < m_grid->GetColumnCount(); ++c) {
        widths.push_back(m_grid->GetColumnWidth(c));
    }
    return widths;
}

// Measures a stamp made with the user's date and time format, with margins added, so that the date
// column is never narrower than its texts.
int CTabGrid::DateColumnWidth() const
{
    // The widest stamp the user's formats give: two-digit day and month, and
    // an afternoon hour where the time has its AM/PM marker.
    const QDateTime widest(QDate(2026, 12, 28), QTime(23, 58, 58));
    const QString text = CLocalTimeStampFormat().Format(std::uint64_t(widest.toSecsSinceEpoch()));
    constexpr int margins = 16;
    return m_grid->fontMetrics().horizontalAdvance(text) + margins;
}

// Clears the grid and sets up the header row again. When resetWidths is false and the grid already
// has every column, the user's current widths are kept instead of the scaled defaults.
void CTabGrid::RebuildGrid(bool resetWidths)
{
    // The widths are made for the default font; the texts they hold grow
    // with the user's.
    std::vector<int> widths;
    for (const int width : kDefaultWidths) {
        widths.push_back(ScaledPixels(width));
    }
    widths[DateColumn] = std::max(widths[DateColumn], DateColumnWidth());
    if (!resetWidths && m_grid->GetColumnCount() == ColumnCount) {
        widths = ColumnWidths();
    }
    // Removes every row, so the series rows must be filled again afterwards.
    m_grid->DeleteAllItems();
    // The images are made again because the font scale may have changed since they were made.
    m_gripperImages = MakeGripperImages();
    for (bool fixedRow : {false, true}) {
        for (bool fixedCol : {false, true}) {
            // Rows follow the user's font size.
            CGridDefaultCell *cell = m_grid->GetDefaultCell(fixedRow, fixedCol);
            const DcFont font = CGridDefaultCell::MessageFont();
            cell->SetFont(&font);
            cell->SetWidth(100);
            cell->SetHeight(ScaledPixels(22));
        }
    }
    m_grid->SetListMode(true);
    m_grid->SetRowCount(1);
    m_grid->SetFixedRowCount(1);
    m_grid->GetDefaultCell(false, false)->SetTextClr(TextColour);
    m_grid->SetColumnCount(ColumnCount);
    m_grid->SetRowHeight(0, ScaledPixels(kHeaderHeight));
    m_grid->SetSortColumn(-1);
    for (int c = 0; c < ColumnCount; ++c) {
        const StringId id = kHeaderStrings[static_cast<std::size_t>(c)];
        const QString text = id != StringId{} ? LoadResString(id) : QString();
        m_grid->SetItemText(0, c, text);
        // The header tip is the text with a tab after it, in the same way the summary cells get
        // their tip suffix.
        m_grid->SetItemTipText(0, c, text + u'\t');
        m_grid->SetColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    m_grid->viewport()->update();
    UpdateSelectionStatus(true);
}

void CTabGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_grid->setGeometry(rect());
}

// ---------------------------------------------------------------- filling

void CTabGrid::FillSeriesRows(int hint)
{
    const int count = m_document != nullptr ? m_document->GetSeriesCount() : 0;
    if (count == 0 || m_document->GetSortMode() == 0) {
        m_savedWidths.clear();
    }
    const bool full = hint < 0;
    int first = 0;
    int last = count - 1;
    if (full) {
        RebuildGrid(false);
        m_grid->SetAlternateColors(true);
        // One scroll-range update for the whole fill instead of one per row.
        m_grid->SetRedraw(false);
        // The rows come with their own cells rather than plain ones that
        // would be replaced at once.
        m_grid->SetNewCellFactory([](int row, int col) -> std::unique_ptr<CGridCellBase> {
            // Odd rows are summary rows and get the gripper in column 0; even rows are detail
            // rows, with the left band in column 0 and the series cell in column 1.
            if (row > 0 && col == 0) {
                if (row % 2 == 1) {
                    return std::make_unique<CGridCellDetailGripper>();
                }
                return std::make_unique<CGridCellDetailLeft>();
            }
            if (row > 0 && col == 1 && row % 2 == 0) {
                return std::make_unique<CGridCellSeries>();
            }
            return nullptr;
        });
        // Two rows per series plus the header: 3 series give 7 rows.
        m_grid->SetRowCount(2 * count + 1);
        // The factory is removed so that rows added later get plain cells.
        m_grid->SetNewCellFactory(nullptr);
    } else {
        // A hint past the series or past the grid's detail rows is ignored; this happens when the
        // document has changed but the grid has not been refilled yet.
        if (hint >= count || 2 * hint + 2 >= m_grid->GetRowCount()) {
            return;
        }
        first = last = hint;
    }
    const QString word = LoadResString(IdsUpdating);
    const CLocalTimeStampFormat stamps;
    for (int i = first; i <= last; ++i) {
        // Progress is shown for series 1, 32, 63 and so on, not for every series.
        if (full && i % 31 == 0) {
            m_progressText = word.isEmpty() ? QString() : QStringLiteral("%1 %2").arg(word).arg(i + 1);
            SetStatusText();
        }
        const int summary = 2 * i + 1;
        if (full) {
            FillDetailRow(i);
            // The static casts rely on the row factory above having made these cells.
            auto *gripper = static_cast<CGridCellDetailGripper *>(m_grid->GetCell(summary, 0));
            gripper->SetState(gripper->GetState() | GVIS_READONLY);
            gripper->SetFormat(gripper->GetFormat() | kRightAlign);
            gripper->SetImageList(&m_gripperImages);
            gripper->SetColor1(BandColour);
            gripper->SetColor2(BandColour);
            gripper->SetColor3(BandColour);
            gripper->SetColor4(BandColour);
            gripper->SetInvertOnSelect(false);
            gripper->SetDrawBorder(false);
        }
        const CDeviceData *folder = m_document->GetCurrentFolder();
        // Rows are made collapsed; only series the folder marks as expanded are opened again.
        if (folder != nullptr && folder->IsExpanded(i)) {
            if (auto *gripper = dynamic_cast<CGridCellDetailGripper *>(m_grid->GetCell(summary, 0))) {
                gripper->SetCollapsed(false);
            }
            if (auto *cell = dynamic_cast<CGridCellSeries *>(m_grid->GetCell(summary + 1, 1))) {
                cell->ExpandRow(true);
            }
        }
        FillSummaryTexts(i, stamps);
    }
    // Called on every fill, so the indicator follows the document's sort mode.
    UpdateSortIndicator();
    if (full) {
        m_grid->SetRedraw(true);
        // Saved widths are used only when there is one for each column.
        if (m_savedWidths.size() == static_cast<std::size_t>(ColumnCount)) {
            for (int c = 0; c < ColumnCount; ++c) {
                m_grid->SetColumnWidth(c, m_savedWidths[static_cast<std::size_t>(c)]);
            }
        }
    }
    m_progressText.clear();
    SetStatusText();
    UpdateSelectionStatus(true);
    m_grid->viewport()->update();
}

void CTabGrid::FillDetailRow(int index)
{
    // Series i's detail row is 2i+2, right below its summary row 2i+1.
    const int detail = 2 * index + 2;
    auto *left = static_cast<CGridCellDetailLeft *>(m_grid->GetCell(detail, 0));
    left->SetState(left->GetState() | GVIS_READONLY);
    left->SetColor1(BandColour);
    left->SetColor2(BandColour);
    left->SetColor3(RowColour);
    left->SetColor4(RowColour);
    left->SetInvertOnSelect(false);
    left->SetDrawBorder(false);
    // Only the first cell of the merge is drawn, hit and bound to the
    // series; the ones it covers stay plain cells, which keeps a refill of
    // thousands of series cheap.
    for (int c = 1; c < ColumnCount; ++c) {
        CGridCellBase *cell = m_grid->GetCell(detail, c);
        cell->SetState(cell->GetState() | GVIS_READONLY);
        cell->SetBackClr(RowColour);
    }
    // Columns 1 onwards become one cell, so the series cell spans the row.
    m_grid->MergeCells(detail, 1, ColumnCount - 1);
    // Height 0 keeps the detail row hidden until the series cell expands it.
    m_grid->SetRowHeight(detail, 0);
    // Binds the series cell to the document and series index; DeleteSeries binds it again when the
    // indices shift.
    static_cast<CGridCellSeries *>(m_grid->GetCell(detail, 1))->SetSeries(m_document, index);
}

void CTabGrid::SetSummaryText(int row, int col, const QString &text)
{
    auto *cell = static_cast<CGridCell *>(m_grid->GetCell(row, col));
    cell->SetBackClr(RowColour);
    cell->SetText(text);
    cell->SetTipTextSuffix(u'\t');
    // Only the name column stays editable; OnGridEndLabelEdit handles its edits.
    if (col != 1) {
        cell->SetState(cell->GetState() | GVIS_READONLY);
    }
}

void CTabGrid::FillSummaryTexts(int index, const CLocalTimeStampFormat &stamps)
{
    const int row = 2 * index + 1;
    const CDeviceData *folder = m_document->GetCurrentFolder();
    TMeasSeries *series = m_document->GetSeries(index);
    if (folder == nullptr || series == nullptr) {
        return;
    }
    const bool cover = series->kind == TMeasSeries::KindCover;
    const QString none = QStringLiteral("--");
    QString unitText;
    // GetUnit also fills unitText with the unit's name, which goes into the last column.
    const int unit = folder->GetUnit(index, &unitText);

    SetSummaryText(row, 1, m_document->GetSeriesName(index));
    SetSummaryText(row, 2, stamps.Format(m_document->GetSeriesTime(index)));
    SetSummaryText(row, 3, CDeviceData::GetModeText(series->GetMeasurementMode()));
    // Rebar and snapshot counts exist only for cover series; other kinds show "--".
    QString rebars = none;
    if (cover) {
        int count = 0;
        int percentage = 0;
        series->CountReadings(&count, &percentage, -2, true);
        rebars = QString::number(count);
    }
    SetSummaryText(row, 4, rebars);
    std::int16_t lines = 0;
    double length = 0.0;
    series->GetLineStats(&lines, &length);
    SetSummaryText(row, 5, QString::number(lines));
    // Unit 2 shows the length in feet and every other unit in metres, e.g. 1500 gives "4.921 '" or
    // "1.500 m".
    SetSummaryText(row, 6, unit == 2 ? FixedThree(length * kFeetPerMm, " '") : FixedThree(length * 0.001, " m"));
    QString snapshots = none;
    if (cover) {
        int count = 0;
        std::uint16_t coverValue = 0;
        std::uint8_t largest = 0;
        std::uint8_t diameter = 0;
        series->GetLineInfo(-2, &count, &coverValue, &largest, &diameter);
        snapshots = QString::number(count);
    }
    SetSummaryText(row, 7, snapshots);
    SetSummaryText(row, 8, unitText);
}

void CTabGrid::ExpandCollapseAll(bool expand)
{
    const QString word = expand ? LoadResString(IdsExpanding) : QString();
    m_grid->SetRedraw(false);
    CDeviceData *folder = m_document != nullptr ? m_document->GetCurrentFolder() : nullptr;
    for (int s = 1; s < m_grid->GetRowCount(); s += 2) {
        if (auto *gripper = dynamic_cast<CGridCellDetailGripper *>(m_grid->GetCell(s, 0))) {
            gripper->SetCollapsed(!expand);
        }
        if (auto *cell = dynamic_cast<CGridCellSeries *>(m_grid->GetCell(s + 1, 1))) {
            if (expand) {
                cell->ExpandRow(true);
            } else {
                cell->CollapseRow(true);
            }
        }
        if (folder != nullptr) {
            folder->SetExpanded(s / 2, expand);
        }
        if (expand && (s / 2) % 11 == 0) {
            m_progressText = word.isEmpty() ? QString() : QStringLiteral("%1 %2").arg(word).arg(s / 2 + 1);
            SetStatusText();
        }
    }
    m_grid->SetRedraw(true, true);
    m_progressText.clear();
    SetStatusText();
    update();
}

// Sort modes 1 and 2 mark the date column, 3 and 4 the name column, 5 and 6 the mode column, and
// odd modes are ascending. Other modes leave the column and direction as they are, which is what
// OnGridClick has just set for columns 4 to 8.
void CTabGrid::UpdateSortIndicator()
{
    const int mode = m_document != nullptr ? m_document->GetSortMode() : 0;
    switch (mode) {
    case 0:
        m_grid->SetSortColumn(-1);
        m_grid->SetSortAscending(true);
        break;
    case 1:
    case 2:
        m_grid->SetSortColumn(2);
        m_grid->SetSortAscending(mode == 1);
        break;
    case 3:
    case 4:
        m_grid->SetSortColumn(1);
        m_grid->SetSortAscending(mode == 3);
        break;
    case 5:
    case 6:
        m_grid->SetSortColumn(3);
        m_grid->SetSortAscending(mode == 5);
        break;
    default: break;
    }
    m_grid->viewport()->update();
}

// ---------------------------------------------------------------- selection and status

bool CTabGrid::IsSelectedOrFocused(int row, int col) const
{
    // The focus alone does not count: a row the user takes out of the
    // selection with Ctrl keeps the focus.
    const CGridCellBase *cell = m_grid->GetCell(row, col);
    return cell != nullptr && cell->IsSelected();
}

void CTabGrid::UpdateSelectionStatus(bool force)
{
    // Counting walks every row, so grids above MaxCountedRows are counted only when forced, not on
    // every selection change.
    const int rows = m_grid->GetRowCount();
    if (rows > MaxCountedRows && !force) {
        return;
    }
    int selected = 0;
    for (int s = 1; s < rows; s += 2) {
        const CGridCellBase *name = m_grid->GetCell(s, 1);
        const CGridCellBase *detail = m_grid->GetCell(s + 1, 1);
        const CGridCellBase *left = m_grid->GetCell(s + 1, 0);
        // A series counts as chosen when its name cell is selected or when either cell of its
        // detail row has the focus.
        if ((name != nullptr && name->IsSelected()) || (detail != nullptr && detail->IsFocused()) ||
            (left != nullptr && left->IsFocused())) {
            ++selected;
        }
    }
    const int total = m_document != nullptr ? m_document->GetSeriesCount() : 0;
    m_selectionText = QStringLiteral("%1 %2      %3 %4        ")
                          .arg(LoadResString(IdsSelectedMeasurements))
                          .arg(selected)
                          .arg(LoadResString(IdsTotalMeasurements))
                          .arg(total);
    SetStatusText();
}

void CTabGrid::SetStatusText()
{
    // The text reaches a status bar only when the page sits in a QMainWindow.
    auto *frame = qobject_cast<QMainWindow *>(window());
    if (frame == nullptr) {
        return;
    }
    frame->statusBar()->showMessage(StatusText());
}

void CTabGrid::OnGridSelChanged()
{
    UpdateSelectionStatus(true);
    const QPoint focus = m_grid->GetFocusCell();
    const int r = focus.y();
    const int c = focus.x();
    // Rows are kept chosen in pairs. Choosing a summary row also chooses its detail row, and
    // choosing a detail row chooses the summary row above it and moves the focus up. For example,
    // selecting row 4 selects row 3 and moves the focus to row 3.
    if (r < 1 || m_grid->GetRowCount() < 2 || c < 0) {
        return;
    }
    // A row taken out of the selection keeps the focus; its partner is not
    // chosen again.
    const bool chosen = m_grid->IsCellSelected(r, c);
    if (r % 2 == 1) {
        if (chosen && r + 1 < m_grid->GetRowCount() && !m_grid->IsCellSelected(r + 1, c)) {
            m_grid->SelectRows(r + 1, r + 1, true);
        }
        return;
    }
    if (chosen && !m_grid->IsCellSelected(r - 1, c)) {
        m_grid->SelectRows(r - 1, r - 1, true);
    }
    if (m_grid->GetFocusCell().y() == r) {
        m_grid->SetFocusCell(r - 1, c);
    }
}

// `row` is a summary row; the selection is read from the series cell in the detail row below it
// and stored for series row/2.
void CTabGrid::StoreRowSelection(int row)
{
    auto *cell = dynamic_cast<CGridCellSeries *>(m_grid->GetCell(row + 1, 1));
    CDeviceData *folder = m_document != nullptr ? m_document->GetCurrentFolder() : nullptr;
    if (cell != nullptr && folder != nullptr) {
        folder->SetSelected(row / 2, cell->IsRowSelected());
    }
}

// ---------------------------------------------------------------- grid notifications

void CTabGrid::OnGridClick(int row, int col)
{
    if (m_document == nullptr) {
        return;
    }
    // A header click sorts the folder, keeps the current widths and posts a full refill with the
    // current scroll position, which event() restores after refilling.
    if (row == 0) {
        if (m_document->GetSeriesCount() == 0 || col < 1 || col >= ColumnCount) {
            return;
        }
        m_document->SortCurrentFolder(NextSortMode(col, m_document->GetSortMode()));
        m_grid->SetSortColumn(col);
        m_grid->SetSortAscending(true);
        m_savedWidths = ColumnWidths();
        PostAppMessage(this, UM_REFRESH_GRID, static_cast<WParam>(m_grid->GetScrollPos()));
        UpdateSortIndicator();
        return;
    }
    // Clicks on detail rows are left to the series cell.
    if (row < 0 || row % 2 == 0) {
        return;
    }
    if (col == 0) {
        // The gripper has toggled itself.
        ApplyGripper(row);
    }
    StoreRowSelection(row);
}

void CTabGrid::ApplyGripper(int row)
{
    // The gripper has already changed its state; this makes the detail row and the folder's flag
    // follow it. An opened detail row is scrolled into view together with its summary row.
    auto *gripper = dynamic_cast<CGridCellDetailGripper *>(m_grid->GetCell(row, 0));
    auto *cell = dynamic_cast<CGridCellSeries *>(m_grid->GetCell(row + 1, 1));
    if (gripper == nullptr || cell == nullptr) {
        return;
    }
    if (gripper->IsExpanded()) {
        cell->ExpandRow(false);
        m_grid->KeepRowsInView(row, row + 1);
    } else {
        cell->CollapseRow(false);
    }
    if (CDeviceData *folder = m_document->GetCurrentFolder()) {
        folder->SetExpanded(row / 2, gripper->IsExpanded());
    }
}

void CTabGrid::OnGridRClick(int row, int col)
{
    // Detail rows handle their right clicks in the series cell.
    if (m_document == nullptr || row < 1 || row % 2 == 0 || row >= m_grid->GetRowCount()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    SelectForMenu(row, col);
    switch (col) {
    case 0: ShowHeaderMenu(); break;
    case 2: ShiftSelectedTimes(row); break;
    case 8: ChangeSelectedUnits(row, col); break;
    default: ShowRowMenu(cursor); break;
    }
}

// When the clicked cell is already selected, the selection stays as it is and the menu acts on all
// chosen series.
void CTabGrid::SelectForMenu(int row, int col)
{
    // A menu on a row outside the selection is about that row alone.
    if (!m_grid->IsCellSelected(row, col)) {
        m_grid->SetFocusCell(row, col);
        m_grid->SelectRows(row, row, false);
        if (CDeviceData *folder = m_document->GetCurrentFolder()) {
            // The folder is set so that only this series is selected there.
            for (int i = 0; i < folder->GetSeriesCount(); ++i) {
                folder->SetSelected(i, i == row / 2);
            }
        }
    }
}

void CTabGrid::ShowRowMenuAtFocus()
{
    // The row menu of the focused series, below its name: a detail row
    // belongs to the summary row above it.
    int row = m_grid->GetFocusCell().y();
    // A focused detail row, 2i+2, becomes its summary row 2i+1.
    if (row >= 2 && row % 2 == 0) {
        --row;
    }
    if (m_document == nullptr || row < 1 || row >= m_grid->GetRowCount()) {
        return;
    }
    constexpr int nameColumn = 1;
    SelectForMenu(row, nameColumn);
    QPoint origin;
    if (!m_grid->GetCellOrigin(row, nameColumn, &origin)) {
        return;
    }
    // The menu opens below the name cell, at its left edge, in screen coordinates.
    ShowRowMenu(m_grid->viewport()->mapToGlobal(origin + QPoint(0, m_grid->GetRowHeight(row))));
}

bool CTabGrid::IsValidSeriesName(const QString &name)
{
    // The name becomes a file name when the series is written for the
    // instrument.
    return !name.trimmed().isEmpty() && DeviceFileExport::IsSafeComponent(name);
}

void CTabGrid::OnGridEndLabelEdit(int row, int col)
{
    if (m_document == nullptr || row < 1 || row % 2 == 0 || col != 1) {
        return;
    }
    // The edited name is trimmed before it is compared and stored.
    const QString name = m_grid->GetItemText(row, col).trimmed();
    if (name != m_document->GetSeriesName(row / 2)) {
        if (IsValidSeriesName(name)) {
            m_document->SetSeriesName(row / 2, name);
        } else {
            ShowMessageBox(IdsMeasurementsNameCannotEmpty, MB_OK | MB_ICONWARNING);
        }
    }
    // A refused or unchanged name shows the old one again.
    FillSeriesRows(row / 2);
}

void CTabGrid::OnGridKeyDown(int row, int key)
{
    if (key == kDeleteKey) {
        // Posted with wParam 0, so the delete asks for confirmation first.
        PostAppMessage(this, UM_DELETE_SERIES, 0);
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 1 && row % 2 == 1) {
        if (auto *gripper = dynamic_cast<CGridCellDetailGripper *>(m_grid->GetCell(row, 0))) {
            // Flips the gripper: an expanded one collapses and a collapsed one opens.
            gripper->SetCollapsed(gripper->IsExpanded());
            ApplyGripper(row);
            StoreRowSelection(row);
        }
    }
}

bool CTabGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+C, Ctrl+V and Ctrl+X become posted copy, paste and cut commands, and the key is
    // consumed.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // While a name is edited in place the keys copy and paste its text.
        const bool editing = m_grid->Editor() != nullptr;
        if (!editing && (key->modifiers() & Qt::ControlModifier) != 0 &&
            (key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_X)) {
            PostAppMessage(this, key->key() == Qt::Key_C ? UM_COPY : key->key() == Qt::Key_V ? UM_PASTE : UM_CUT);
            return true;
        }
        // The keyboard's ways to the row menu.
        const bool menuKey =
            key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier) != 0);
        if (!editing && menuKey) {
            ShowRowMenuAtFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- messages

bool CTabGrid::event(QEvent *event)
{
    // Events other than AppMessageEvents go to QWidget unchanged.
    if (event->type() != AppMessageEvent::EventType()) {
        return QWidget::event(event);
    }
    auto *message = static_cast<AppMessageEvent *>(event);
    // For UM_DOC_CHANGED the wParam is a series index, or negative for a full refill.
    const int hint = static_cast<int>(static_cast<std::int64_t>(message->wParam()));
    switch (message->id()) {
    case UM_DOC_CHANGED:
        FillSeriesRows(hint);
        message->setResult(0);
        break;
    case UM_REFRESH_GRID:
        FillSeriesRows(-1);
        // After the refill the scroll position posted by the header click is put back.
        m_grid->SetScrollPos(static_cast<int>(message->wParam()));
        message->setResult(0);
        break;
    case UM_PRINT: message->setResult(OnPrint()); break;
    case UM_EXPORT_GRAPHIC: message->setResult(OnExportGraphic()); break;
    case UM_EXPORT_CSV: message->setResult(OnExportCsv()); break;
    case UM_EXPORT_DXF: message->setResult(OnExportDxf()); break;
    case UM_SELECT_ALL: message->setResult(OnSelectAll()); break;
    case UM_COPY: message->setResult(OnCopy()); break;
    case UM_CUT: message->setResult(OnCut()); break;
    case UM_PASTE: message->setResult(OnPaste()); break;
    case UM_DELETE: message->setResult(OnDelete()); break;
    // A wParam of 1 deletes without asking.
    case UM_DELETE_SERIES: message->setResult(OnDeleteSelected(message->wParam() == 1)); break;
    default: return QWidget::event(event);
    }
    return true;
}

// ---------------------------------------------------------------- list commands

std::int64_t CTabGrid::OnPaste()
{
    if (m_document == nullptr) {
        return 1;
    }
    // A folder cut or copy that is waiting is handed on to the document's targets rather than
    // pasted as series.
    const bool folderPending = m_document->IsFolderCutPending() || m_document->IsFolderCopyPending();
    if (folderPending) {
        // The folder tree pastes folders; the document drops any paste that
        // comes back while it relays this one.
        m_document->SendToTargets(this, UM_PASTE);
        return 1;
    }
    m_document->Paste();
    return 1;
}

// One byte per series, 1 when chosen. Column 4 of the summary row is tested because it is never
// edited; with withDetailRow a chosen detail row also counts.
std::vector<std::uint8_t> CTabGrid::SeriesMask(bool withDetailRow) const
{
    std::vector<std::uint8_t> mask;
    for (int r = 1; r < m_grid->GetRowCount(); r += 2) {
        const bool chosen = IsSelectedOrFocused(r, 4) || (withDetailRow && IsSelectedOrFocused(r + 1, 4));
        mask.push_back(chosen ? 1 : 0);
    }
    return mask;
}

std::int64_t CTabGrid::OnCopy()
{
    if (m_document != nullptr) {
        m_document->CopyToClipboard(SeriesMask(true));
    }
    return 1;
}

std::int64_t CTabGrid::OnCut()
{
    if (m_document == nullptr) {
        return 1;
    }
    // The series deleted are the ones just copied, at once: a selection
    // changed before a later delete would remove series that are on no
    // clipboard.
    const std::vector<std::uint8_t> mask = SeriesMask(true);
    // Deletes only when the copy succeeded, so a failed copy loses no series.
    if (m_document->CopyToClipboard(mask)) {
        DeleteSeries(mask);
    }
    return 1;
}

std::int64_t CTabGrid::OnDelete()
{
    PostAppMessage(this, UM_DELETE_SERIES, 0);
    return 1;
}

std::int64_t CTabGrid::OnDeleteSelected(bool silent)
{
    // The mask is taken before the question box opens.
    const std::vector<std::uint8_t> mask = SeriesMask(false);
    if (silent || ShowMessageBox(IdsAskDelete, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES) {
        DeleteSeries(mask);
    }
    UpdateSelectionStatus(false);
    m_grid->setFocus();
    update();
    return -1;
}

void CTabGrid::DeleteSeries(const std::vector<std::uint8_t> &mask)
{
    if (m_document == nullptr) {
        return;
    }
    bool removed = false;
    // Goes from the last series down so that the indices still to be removed keep their places.
    // Each pair is deleted detail row first, because removing row 2i+1 first would move the detail
    // row up.
    for (int i = static_cast<int>(mask.size()) - 1; i >= 0; --i) {
        if (mask[static_cast<std::size_t>(i)] == 0) {
            continue;
        }
        m_document->RemoveSeries(i);
        m_grid->DeleteRow(2 * i + 2);
        m_grid->DeleteRow(2 * i + 1);
        removed = true;
    }
    if (!removed) {
        return;
    }
    m_document->SetModified();
    // The remaining series cells are bound again to their new indices; the series after a removed
    // one move down by one.
    for (int j = 0; 2 * j + 2 < m_grid->GetRowCount(); ++j) {
        if (auto *cell = dynamic_cast<CGridCellSeries *>(m_grid->GetCell(2 * j + 2, 1))) {
            cell->SetSeries(m_document, j);
        }
    }
    UpdateSelectionStatus(false);
    m_grid->viewport()->update();
}

std::int64_t CTabGrid::OnSelectAll()
{
    m_grid->SelectAllCells();
    return 1;
}

std::int64_t CTabGrid::OnPrint()
{
    GridPrintHeader header;
    header.header = LoadResString(IdsMakerName);
    header.centreHeader = LoadResString(IdsKardometerMeasurements);
    if (std::strlen(BuildVersion::VersionText) != 0) {
        header.rightHeader =
            FormatIntegers(LoadResString(IdsKardometerVadaVersion),
                           {BuildVersion::Major, BuildVersion::Minor, BuildVersion::Patch, BuildVersion::Tweak});
    }
    header.pageText = LoadResString(IdsPage);
    if (m_document != nullptr) {
        const QString title = m_document->GetTitle(false);
        // The footer holds the title after its last slash or backslash; a title with neither is
        // kept whole.
        header.footer = title.mid(std::max(title.lastIndexOf(u'\\'), title.lastIndexOf(u'/')) + 1);
    }
    header.datePicture = GetDateFormatText();
    header.timePicture = GetTimeFormatText();
    header.documentName = LoadResString(IdsKardometerVada);
    if (m_document != nullptr && !m_document->GetProjectPath().isEmpty()) {
        const QFileInfo project(m_document->GetProjectPath());
        // Suggests a PDF next to the project file, with the project's base name.
        header.fileSuggestion = project.absoluteDir().filePath(project.completeBaseName() + QStringLiteral(".pdf"));
    }
    std::optional<QString> failedOn;
    // An error is shown only when the print failed and reported where it failed; an empty place
    // gives the general message.
    if (!m_grid->PrintWithDialog(header, 1, &failedOn) && failedOn) {
        const StringId id = failedOn->isEmpty() ? IdsPrintFailed : IdsPrintFailedOn;
        const QString text = failedOn->isEmpty() ? LoadResString(id) : LoadResString(id).arg(*failedOn);
        ShowMessageBox(id, text, MB_OK | MB_ICONERROR);
    }
    return 0;
}

// ---------------------------------------------------------------- menus

bool CTabGrid::ShowRowMenu(QPoint screen)
{
    const auto popup = GetDocumentHooks().popupMenu;
    if (!popup) {
        return false;
    }
    const bool canPaste = m_document != nullptr && m_document->CanPaste();
    // The ids 2 to 5 stand for cut, copy, paste and delete; 0 is a separator, and paste gets -4
    // when nothing can be pasted.
    const std::vector<std::pair<int, QString>> items{{2, LoadResString(IdsCut)},
                                                     {3, LoadResString(IdsCopy)},
                                                     {canPaste ? 4 : -4, LoadResString(IdsPaste)},
                                                     {0, QString()},
                                                     {5, LoadResString(IdsDelete)}};
    const int chosen = popup(this, items, screen.x(), screen.y(), false);
    static constexpr std::array<unsigned, 4> kCommands{UM_CUT, UM_COPY, UM_PASTE, UM_DELETE};
    // The chosen id minus 2 indexes the commands, e.g. 3 posts UM_COPY. Paste is refused again
    // here when nothing can be pasted.
    if (chosen < 2 || chosen > 5 || (chosen == 4 && !canPaste)) {
        return false;
    }
    PostAppMessage(this, kCommands[static_cast<std::size_t>(chosen - 2)], 0);
    return true;
}

void CTabGrid::ShowHeaderMenu()
{
    const auto popup = GetDocumentHooks().popupMenu;
    if (!popup) {
        return;
    }
    const QPoint at = QCursor::pos();
    const int chosen =
        popup(this, {{1, LoadResString(IdsExpandAll)}, {2, LoadResString(IdsCollapseAll)}}, at.x(), at.y(), false);
    if (chosen == 1 || chosen == 2) {
        ExpandCollapseAll(chosen == 1);
    }
}

// The summary rows, inside the selected range, whose column 4 is selected; detail rows are
// skipped. An invalid range gives none.
std::vector<int> CTabGrid::SelectedSummaryRows() const
{
    std::vector<int> rows;
    const CCellRange range = m_grid->GetSelectedCellRange();
    if (!range.IsValid()) {
        return rows;
    }
    for (int i = range.minRow; i <= range.maxRow; ++i) {
        if (i % 2 == 1 && IsSelectedOrFocused(i, 4)) {
            rows.push_back(i);
        }
    }
    return rows;
}

void CTabGrid::ShiftSelectedTimes(int row)
{
    const auto ask = GetDocumentHooks().adjustTime;
    if (!ask) {
        return;
    }
    // The hook is asked with the clicked series' time; no answer or a shift of 0 changes nothing.
    const std::optional<std::int64_t> shift = ask(nullptr, m_document->GetSeriesTime(row / 2));
    if (!shift || *shift == 0) {
        return;
    }
    const std::vector<int> rows = SelectedSummaryRows();
    // All or none: a stamp before 1970 would wrap, one beyond the year 9999
    // could be neither shown nor picked again.
    for (int i : rows) {
        // Every stamp is checked before any is changed, so one out-of-range series leaves all
        // series as they were.
        if (!ShiftedTime(m_document->GetSeriesTime(i / 2), *shift)) {
            const QString text = LoadResString(IdsShiftOutOfRange).arg(m_document->GetSeriesName(i / 2));
            ShowMessageBox(IdsShiftOutOfRange, text, MB_OK | MB_ICONWARNING);
            return;
        }
    }
    for (int i : rows) {
        m_document->SetSeriesTime(i / 2, *ShiftedTime(m_document->GetSeriesTime(i / 2), *shift));
        m_document->UpdateAllViews(nullptr, i / 2);
    }
}

void CTabGrid::ChangeSelectedUnits(int row, int col)
{
    CDeviceData *folder = m_document->GetCurrentFolder();
    TMeasSeries *series = m_document->GetSeries(row / 2);
    CRect cell;
    if (folder == nullptr || series == nullptr || !m_grid->GetCellRect(row, col, &cell)) {
        return;
    }
    // The chooser is placed by the cell's screen edges and the cursor's x position.
    const QPoint topLeft = m_grid->ClientToScreen(QPoint(cell.left, cell.top));
    const QPoint bottomRight = m_grid->ClientToScreen(QPoint(cell.right, cell.bottom));
    int unit = folder->GetUnit(row / 2);
    if (!m_document->ChooseUnitSystem(this, QCursor::pos().x(), topLeft.x(), bottomRight.x(), bottomRight.y(), &unit,
                                      series->kind == TMeasSeries::KindCorrosion)) {
        return;
    }
    // The chosen unit goes to every selected series, not only to the clicked one, and their zoom
    // is set back to 1 in both directions.
    for (int i : SelectedSummaryRows()) {
        folder->SetUnit(i / 2, unit);
        folder->SetZoomX(i / 2, 1);
        folder->SetZoomY(i / 2, 1);
        m_document->UpdateAllViews(nullptr, i / 2);
    }
}

HookSlot<CTabGrid::TCsvExportHook> &CTabGrid::GraphicExportSlot()
{
    // One slot is shared by all pages; the default hook does nothing and returns 1, and Set
    // replaces it for every page.
    static HookSlot<TCsvExportHook> slot([](CTabGrid &) -> std::int64_t { return 1; });
    return slot;
}

std::int64_t CTabGrid::OnExportGraphic()
{
    return GraphicExportSlot().Call(*this);
}

void CTabGrid::SetGraphicExportHook(TCsvExportHook hook)
{
    GraphicExportSlot().Set(std::move(hook));
}

HookSlot<CTabGrid::TCsvExportHook> &CTabGrid::CsvExportSlot()
{
    static HookSlot<TCsvExportHook> slot([](CTabGrid &) -> std::int64_t { return 1; });
    return slot;
}

std::int64_t CTabGrid::OnExportCsv()
{
    return CsvExportSlot().Call(*this);
}

void CTabGrid::SetCsvExportHook(TCsvExportHook hook)
{
    CsvExportSlot().Set(std::move(hook));
}

HookSlot<CTabGrid::TDxfExportHook> &CTabGrid::DxfExportSlot()
{
    static HookSlot<TDxfExportHook> slot([](CTabGrid &) -> std::int64_t { return 1; });
    return slot;
}

std::int64_t CTabGrid::OnExportDxf()
{
    return DxfExportSlot().Call(*this);
}

void CTabGrid::SetDxfExportHook(TDxfExportHook hook)
{
    DxfExportSlot().Set(std::move(hook));
}

void CTabGrid::OpenDetailRow(int series)
{
    // Opens series i's detail row, e.g. series 0 at summary row 1 and detail row 2, and records
    // the expanded state in the folder.
    const int summary = 2 * series + 1;
    if (auto *gripper = dynamic_cast<CGridCellDetailGripper *>(m_grid->GetCell(summary, 0))) {
        gripper->SetCollapsed(false);
    }
    if (auto *cell = dynamic_cast<CGridCellSeries *>(m_grid->GetCell(summary + 1, 1))) {
        cell->ExpandRow(false);
    }
    if (CDeviceData *folder = m_document != nullptr ? m_document->GetCurrentFolder() : nullptr) {
        folder->SetExpanded(series, true);
    }
}
