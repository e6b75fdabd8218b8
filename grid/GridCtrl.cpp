/*
 * A scrollable grid widget that owns rows of cells, draws them through a Dc and routes mouse, key,
 * tooltip and edit events to them. Each row holds its height and its owned cells, column widths
 * sit in a parallel vector, and all geometry is summed from these on demand, with fixed rows kept
 * above the vertical scroll. Selection lives in each cell's state bits; m_selection is only their
 * bounding range, rebuilt after each change made through ChangeSelection. Screen painting, image
 * export, banded export and printing all draw through DrawRowRange, but only a real paint runs the
 * work cells queue for after painting. One QLineEdit at a time edits in place, and EndEditing
 * closes it.
 */
#include "grid/GridCtrl.h"

#include <QFontMetrics>

#include "grid/GridCell.h"
#include "grid/ImageList.h"
#include "platform/DateTimePicture.h"
#include "platform/StringTable.h"
#include "platform/draw/FontMapping.h"
#include "platform/draw/QtDc.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QKeyEvent>
#include <QFile>
#include <QLineEdit>
#include <QPageRanges>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QDateTime>
#include <QFocusEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr COLORREF kGridLineColour = RGB(192, 192, 192);
// The scroll bars' arrow step.
constexpr int kArrowStep = 15;

} // namespace

// Builds the four default cells in the order GetDefaultCell indexes them; index 0, the plain cell,
// is white and the others light grey, all 100 by 22. Mouse tracking is on so moves arrive without
// a button held, which hover and tips need.
GridCtrl::GridCtrl(QWidget *parent, int id) : QAbstractScrollArea(parent), m_id(id)
{
    for (std::size_t i = 0; i < m_defaults.size(); ++i) {
        m_defaults[i] = std::make_unique<CGridDefaultCell>();
        m_defaults[i]->SetGrid(this);
        m_defaults[i]->SetWidth(100);
        m_defaults[i]->SetHeight(22);
        m_defaults[i]->SetTextClr(0);
        m_defaults[i]->SetBackClr(i == 0 ? 0xFFFFFF : RGB(240, 240, 240));
    }
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(kArrowStep);
    horizontalScrollBar()->setSingleStep(kArrowStep);
    // Any scroll-bar action by the user drops the range KeepRowsInView holds, so a later row
    // growth no longer scrolls back to it.
    QObject::connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_keepInView = -1; });
    // The tip appears after the pointer rests 500 ms over one hot rect; QToolTip keeps it only
    // while the pointer stays in that rect and for at most 30 seconds.
    m_tipTimer.setSingleShot(true);
    m_tipTimer.setInterval(500);
    QObject::connect(&m_tipTimer, &QTimer::timeout, viewport(), [this] {
        const QString body = TipHtml(m_tip.title, m_tip.text);
        const QRect area(m_tip.rect.left, m_tip.rect.top, m_tip.rect.Width(), m_tip.rect.Height());
        QToolTip::showText(viewport()->mapToGlobal(m_tipPos), body, viewport(), area, 30000);
        m_tip.shown = true;
    });
}

// Cells, default cells and the measuring Dc are held by unique_ptrs and freed with the grid.
GridCtrl::~GridCtrl() = default;

// Built once and cached: a circle holding a dot and a bar, sized to the tooltip font's ascent but
// at least 8 pixels, encoded as PNG into a data URL that the tip HTML's img tag uses without any
// resource file.
QString GridCtrl::InfoMarkUrl()
{
    // The mark is drawn, not written: no font need hold a glyph for it.
    static const QString url = [] {
        const int size = std::max(QFontMetrics(QToolTip::font()).ascent(), 8);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(30, 100, 200));
            painter.drawEllipse(QRectF(0, 0, size, size));
            painter.setBrush(Qt::white);
            // The shapes are laid out on a ten-unit grid so they scale with the icon; e.g. at size
            // 12 one unit is 1.2 pixels.
            const double unit = size / 10.0;
            painter.drawEllipse(QRectF(4.1 * unit, 1.8 * unit, 1.8 * unit, 1.8 * unit));
            painter.drawRect(QRectF(4.2 * unit, 4.3 * unit, 1.6 * unit, 4.0 * unit));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }();
    return url;
}

// Title and text are HTML-escaped, so markup in them shows literally, and newlines in the text
// become line breaks. Width is measured on the plain lines, title included, in the tooltip font.
QString GridCtrl::TipHtml(const QString &title, const QString &text)
{
    const QString body =
        QStringLiteral("<b><img src=\"%3\" style=\"vertical-align: middle\"> %1</b><br>%2")
            .arg(title.toHtmlEscaped(), text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")),
                 InfoMarkUrl());
    const QFontMetrics metrics(QToolTip::font());
    int widest = 0;
    for (const QString &line : (title + QLatin1Char('\n') + text).split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // A tip no wider than TipMaxWidth keeps its natural width.
    if (widest <= TipMaxWidth) {
        return body;
    }
    // Qt's rich text has no maximum width; a table of that width wraps.
    return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>").arg(TipMaxWidth).arg(body);
}

// ---- rows, columns and cells ------------------------------------------------

void GridCtrl::InitCell(CGridCellBase &cell, int row, int col) const
{
    // Reattaches a cell to this grid at its coordinates and recomputes only the fixed flags,
    // keeping selection, focus and other bits. Rows above m_fixedRows get GVIS_FIXED and
    // GVIS_FIXEDROW; GVIS_FIXEDCOL is cleared and never set here.
    cell.SetGrid(const_cast<GridCtrl *>(this));
    cell.SetCoords(row, col);
    unsigned state = cell.GetState() & ~(GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    if (row < m_fixedRows) {
        state |= GVIS_FIXED | GVIS_FIXEDROW;
    }
    cell.SetState(state);
}

// The factory may decline by returning null, in which case a plain CGridCell is used; either way
// the cell is initialised for its place.
std::unique_ptr<CGridCellBase> GridCtrl::NewCell(int row, int col) const
{
    std::unique_ptr<CGridCellBase> cell;
    if (m_newCellFactory) {
        cell = m_newCellFactory(row, col);
    }
    if (!cell) {
        cell = std::make_unique<CGridCell>();
    }
    InitCell(*cell, row, col);
    return cell;
}

// Drops every queued post-paint entry for a cell about to be destroyed, so DrawCells cannot call a
// freed cell; each path here that removes or replaces cells calls it first.
void GridCtrl::ForgetCell(const CGridCellBase *cell)
{
    std::erase(m_postPaint, cell);
}

// Back to an empty grid: rows, widths, fixed count, selection, focus, hover, anchor and
// keep-in-view are all reset, and the post-paint queue is emptied before the cells go.
bool GridCtrl::DeleteAllItems()
{
    EndEditing();
    m_postPaint.clear();
    m_rows.clear();
    m_columnWidths.clear();
    m_fixedRows = 0;
    m_selection = CCellRange();
    m_focus = QPoint(-1, -1);
    m_hover = QPoint(-1, -1);
    m_anchorRow = -1;
    m_keepInView = -1;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

// Shrinking forgets the removed rows' cells, then resize destroys them; growing adds rows at the
// default height with one new cell per column. The fixed count is capped at the new row count, and
// the selection range is rebuilt because removed rows may have held selected cells.
bool GridCtrl::SetRowCount(int rows)
{
    if (rows < 0) {
        return false;
    }
    EndEditing();
    const int old = GetRowCount();
    for (int r = rows; r < old; ++r) {
        for (auto &cell : m_rows[static_cast<std::size_t>(r)].cells) {
            ForgetCell(cell.get());
        }
    }
    m_rows.resize(static_cast<std::size_t>(rows));
    for (int r = old; r < rows; ++r) {
        Row &row = m_rows[static_cast<std::size_t>(r)];
        // A new row takes the fixed default height when its index is below m_fixedRows.
        row.height = GetDefaultCell(r < m_fixedRows, false)->GetHeight();
        for (int c = 0; c < GetColumnCount(); ++c) {
            row.cells.push_back(NewCell(r, c));
        }
    }
    if (m_fixedRows > rows) {
        m_fixedRows = rows;
    }
    UpdateSelectionRange();
    UpdateScrollBars();
    viewport()->update();
    return true;
}

// New columns take the plain default cell's width; each row's cells are trimmed or extended to
// match, with removed cells forgotten first.
bool GridCtrl::SetColumnCount(int columns)
{
    if (columns < 0) {
        return false;
    }
    EndEditing();
    const int old = GetColumnCount();
    m_columnWidths.resize(static_cast<std::size_t>(columns), GetDefaultCell(false, false)->GetWidth());
    for (int r = 0; r < GetRowCount(); ++r) {
        auto &cells = m_rows[static_cast<std::size_t>(r)].cells;
        for (int c = columns; c < old; ++c) {
            ForgetCell(cells[static_cast<std::size_t>(c)].get());
        }
        cells.resize(static_cast<std::size_t>(columns));
        for (int c = old; c < columns; ++c) {
            cells[static_cast<std::size_t>(c)] = NewCell(r, c);
        }
    }
    UpdateSelectionRange();
    UpdateScrollBars();
    viewport()->update();
    return true;
}

// Asking for more fixed rows than exist grows the grid first. Every cell is then reinitialised so
// its fixed flags match the new boundary, one pass over all cells.
bool GridCtrl::SetFixedRowCount(int rows)
{
    if (rows < 0) {
        return false;
    }
    if (rows > GetRowCount()) {
        SetRowCount(rows);
    }
    m_fixedRows = rows;
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            InitCell(*GetCell(r, c), r, c);
        }
    }
    UpdateScrollBars();
    viewport()->update();
    return true;
}

// Turning list mode on clears every body-row selection through ChangeSelection, so the selection
// callbacks fire, and drops the sort column; turning it off changes only the flag.
void GridCtrl::SetListMode(bool on)
{
    m_listMode = on;
    if (on) {
        ChangeSelection([this] { MarkRows(m_fixedRows, GetRowCount() - 1, false); });
        m_sortColumn = -1;
    }
}

// The index is 2 for a fixed row plus 1 for a fixed column; e.g. a fixed row in a plain column
// uses entry 2.
CGridDefaultCell *GridCtrl::GetDefaultCell(bool fixedRow, bool fixedCol)
{
    return m_defaults[(fixedRow ? 2u : 0u) + (fixedCol ? 1u : 0u)].get();
}

const CGridDefaultCell *GridCtrl::GetDefaultCell(bool fixedRow, bool fixedCol) const
{
    return m_defaults[(fixedRow ? 2u : 0u) + (fixedCol ? 1u : 0u)].get();
}

// Each row holding a selected cell becomes one line of tab-separated fields across the selection's
// whole column span, so unselected cells inside that span still give their text. An empty string
// when nothing is selected.
QString GridCtrl::CopyTextFromGrid() const
{
    if (!m_selection.IsValid()) {
        return QString();
    }
    QStringList lines;
    for (int r : GetSelectedRows()) {
        QStringList fields;
        for (int c = m_selection.minCol; c <= m_selection.maxCol; ++c) {
            const CGridCellBase *cell = GetCell(r, c);
            fields << (cell != nullptr ? cell->GetText() : QString());
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Bad rows and negative heights are refused; zero is allowed and hides the row, since drawing
// skips rows of height 0.
bool GridCtrl::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= GetRowCount() || height < 0) {
        return false;
    }
    const bool grew = height > m_rows[static_cast<std::size_t>(row)].height;
    m_rows[static_cast<std::size_t>(row)].height = height;
    // While redraw is off only the height is stored; SetRedraw(true) brings the scroll bars up to
    // date later.
    if (m_redraw) {
        UpdateScrollBars();
        viewport()->update();
        // A row the user opens grows into view.
        if (grew && row >= m_keepInView && row <= m_keepInViewLast) {
            EnsureRowsVisible(m_keepInView, m_keepInViewLast);
        }
    }
    return true;
}

// -1 for a row out of range.
int GridCtrl::GetRowHeight(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rows[static_cast<std::size_t>(row)].height : -1;
}

// Like SetRowHeight, only stores the width while redraw is off.
bool GridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= GetColumnCount() || width < 0) {
        return false;
    }
    m_columnWidths[static_cast<std::size_t>(col)] = width;
    if (m_redraw) {
        UpdateScrollBars();
        viewport()->update();
    }
    return true;
}

int GridCtrl::GetColumnWidth(int col) const
{
    return col >= 0 && col < GetColumnCount() ? m_columnWidths[static_cast<std::size_t>(col)] : -1;
}

// A merged cell's width is the sum over its whole merge span, whichever of its columns is asked;
// e.g. columns of 50, 60 and 70 merged 0 to 2 give 180. Negative widths count as 0.
int GridCtrl::GetMergedWidth(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    if (cell == nullptr || !cell->IsMerged()) {
        return std::max(GetColumnWidth(col), 0);
    }
    int width = 0;
    for (int c = cell->MergeFirst(); c <= cell->MergeLast(); ++c) {
        width += std::max(GetColumnWidth(c), 0);
    }
    return width;
}

// Summed in long long so many wide columns cannot overflow an int.
long long GridCtrl::GetVirtualWidth() const
{
    long long sum = 0;
    for (int w : m_columnWidths) {
        sum += w;
    }
    return sum;
}

long long GridCtrl::GetVirtualHeight() const
{
    long long sum = 0;
    for (const Row &row : m_rows) {
        sum += row.height;
    }
    return sum;
}

// Replaces a cell with one the factory makes, keeping the old merge span; a null factory or a null
// result leaves the old cell. An edit on this cell is ended first, and the old cell is forgotten
// before the unique_ptr frees it.
bool GridCtrl::SetCellType(int row, int col, const GridCellFactory &factory)
{
    if (GetCell(row, col) == nullptr || !factory) {
        return false;
    }
    auto cell = factory();
    if (!cell) {
        return false;
    }
    auto &slot = m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)];
    if (m_editCell == QPoint(col, row)) {
        EndEditing();
    }
    cell->SetMerge(slot->MergeFirst(), slot->MergeLast());
    InitCell(*cell, row, col);
    ForgetCell(slot.get());
    slot = std::move(cell);
    return true;
}

// Null for any row or column out of range; the item accessors below rely on this for their bounds
// checks.
CGridCellBase *GridCtrl::GetCell(int row, int col) const
{
    if (row < 0 || row >= GetRowCount() || col < 0 || col >= GetColumnCount()) {
        return nullptr;
    }
    return m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)].get();
}

// These item setters return false and the getters 0 or an empty string for cells out of range;
// none of them calls an update itself.
bool GridCtrl::SetItemState(int row, int col, unsigned state)
{
    CGridCellBase *cell = GetCell(row, col);
    if (cell == nullptr) {
        return false;
    }
    cell->SetState(state);
    return true;
}

unsigned GridCtrl::GetItemState(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    return cell != nullptr ? cell->GetState() : 0u;
}

bool GridCtrl::SetItemFormat(int row, int col, unsigned format)
{
    CGridCellBase *cell = GetCell(row, col);
    if (cell == nullptr) {
        return false;
    }
    cell->SetFormat(format);
    return true;
}

bool GridCtrl::SetItemBkColour(int row, int col, COLORREF colour)
{
    CGridCellBase *cell = GetCell(row, col);
    if (cell == nullptr) {
        return false;
    }
    cell->SetBackClr(colour);
    return true;
}

bool GridCtrl::SetItemText(int row, int col, const QString &text)
{
    CGridCellBase *cell = GetCell(row, col);
    if (cell == nullptr) {
        return false;
    }
    cell->SetText(text);
    return true;
}

QString GridCtrl::GetItemText(int row, int col) const
{
    const CGridCellBase *cell = GetCell(row, col);
    return cell != nullptr ? cell->GetText() : QString();
}

bool GridCtrl::SetItemTipText(int row, int col, const QString &text)
{
    CGridCellBase *cell = GetCell(row, col);
    if (cell == nullptr) {
        return false;
    }
    cell->SetTipText(text);
    return true;
}

// Each cell from first to last records the same span; drawing then paints only the first column,
// across the summed width, and the others are skipped.
bool GridCtrl::MergeCells(int row, int first, int last)
{
    if (GetCell(row, first) == nullptr || GetCell(row, last) == nullptr || last < first) {
        return false;
    }
    for (int c = first; c <= last; ++c) {
        GetCell(row, c)->SetMerge(first, last);
    }
    return true;
}

// Turning redraw on recomputes the scroll ranges and repaints once, optionally scrolling back to
// the origin first; turning it off only sets the flag, which UpdateScrollBars, SetRowHeight and
// SetColumnWidth check.
void GridCtrl::SetRedraw(bool allow, bool resetScrollBars)
{
    m_redraw = allow;
    if (allow) {
        if (resetScrollBars) {
            verticalScrollBar()->setValue(0);
            horizontalScrollBar()->setValue(0);
        }
        UpdateScrollBars();
        viewport()->update();
    }
}

// ---- selection ---------------------------------------------------------------

bool GridCtrl::IsCellSelected(int row, int col) const
{
    // False for cells out of range.
    const CGridCellBase *cell = GetCell(row, col);
    return cell != nullptr && cell->IsSelected();
}

// Every selection change here goes through this method, so the order is fixed: the changing
// callback sees the old state, apply edits the cell bits, the bounding range is rebuilt, then the
// changed callback sees the new state and the viewport repaints.
void GridCtrl::ChangeSelection(const std::function<void()> &apply)
{
    if (onSelectionChanging) {
        onSelectionChanging();
    }
    apply();
    UpdateSelectionRange();
    if (onSelectionChanged) {
        onSelectionChanged();
    }
    viewport()->update();
}

// Clamped to the body rows, so MarkRows never touches a fixed row; a range that clamps to empty
// does nothing. Every cell of a row gets the same bit.
void GridCtrl::MarkRows(int first, int last, bool selected)
{
    first = std::max(first, m_fixedRows);
    last = std::min(last, GetRowCount() - 1);
    for (int r = first; r <= last; ++r) {
        for (auto &cell : m_rows[static_cast<std::size_t>(r)].cells) {
            const unsigned state = cell->GetState();
            cell->SetState(selected ? (state | GVIS_SELECTED) : (state & ~GVIS_SELECTED));
        }
    }
}

// Scans every body cell, rows times columns; the result is a bounding box and may enclose
// unselected cells between selected ones.
void GridCtrl::UpdateSelectionRange()
{
    m_selection = CCellRange();
    for (int r = m_fixedRows; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (!GetCell(r, c)->IsSelected()) {
                continue;
            }
            if (!m_selection.IsValid()) {
                m_selection = CCellRange{r, c, r, c};
            }
            m_selection.minRow = std::min(m_selection.minRow, r);
            m_selection.maxRow = std::max(m_selection.maxRow, r);
            m_selection.minCol = std::min(m_selection.minCol, c);
            m_selection.maxCol = std::max(m_selection.maxCol, c);
        }
    }
}

// Body rows come in groups of m_rowGroup counted from the first body row; e.g. with 1 fixed row
// and groups of 2, rows 1-2 and 3-4 pair up and row 4 starts at 3. A fixed row is its own start.
int GridCtrl::GroupStart(int row) const
{
    if (row < m_fixedRows) {
        return row;
    }
    return row - (row - m_fixedRows) % m_rowGroup;
}

// Clipped to the last row, so a trailing group may be short.
int GridCtrl::GroupEnd(int row) const
{
    return std::min(GroupStart(row) + m_rowGroup - 1, GetRowCount() - 1);
}

// A group below 1 would make GroupStart divide by zero, so it is raised to 1.
void GridCtrl::SetRowGroup(int rows)
{
    m_rowGroup = std::max(rows, 1);
}

// Both ends widen to whole groups. With add set an empty range changes nothing; without it the old
// selection is cleared even when the new range is empty. Both steps run in one ChangeSelection, so
// the callbacks fire once.
void GridCtrl::SelectRows(int first, int last, bool add)
{
    first = GroupStart(std::max(first, m_fixedRows));
    last = GroupEnd(std::min(last, GetRowCount() - 1));
    if ((first > last || GetColumnCount() == 0) && add) {
        return;
    }
    ChangeSelection([&] {
        if (!add) {
            MarkRows(m_fixedRows, GetRowCount() - 1, false);
        }
        MarkRows(first, last, true);
    });
}

// Sets or clears whole groups and leaves every other row alone.
void GridCtrl::SetRowsSelected(int first, int last, bool selected)
{
    first = GroupStart(std::max(first, m_fixedRows));
    last = GroupEnd(std::min(last, GetRowCount() - 1));
    if (first > last) {
        return;
    }
    ChangeSelection([&] { MarkRows(first, last, selected); });
}

// A row counts as selected by its first cell, since MarkRows gives every cell of a row the same
// bit.
bool GridCtrl::IsRowSelected(int row) const
{
    const CGridCellBase *cell = GetCell(row, 0);
    return cell != nullptr && cell->IsSelected();
}

// Walks only the bounding range and lists each row with any selected cell, in ascending order.
std::vector<int> GridCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    if (!m_selection.IsValid()) {
        return rows;
    }
    for (int r = m_selection.minRow; r <= m_selection.maxRow; ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (GetCell(r, c)->IsSelected()) {
                rows.push_back(r);
                break;
            }
        }
    }
    return rows;
}

// Moves the GVIS_FOCUSED bit from the old cell to the new one; an invalid cell leaves no focus,
// stored as (-1, -1). m_focus keeps the column in x and the row in y.
void GridCtrl::SetFocusCell(int row, int col)
{
    if (CGridCellBase *old = GetCell(m_focus.y(), m_focus.x())) {
        old->SetState(old->GetState() & ~GVIS_FOCUSED);
    }
    m_focus = QPoint(-1, -1);
    if (CGridCellBase *cell = GetCell(row, col)) {
        cell->SetState(cell->GetState() | GVIS_FOCUSED);
        m_focus = QPoint(col, row);
    }
    viewport()->update();
}

// Goes through ChangeSelection, so the callbacks fire; does nothing on a grid with no body rows or
// no columns.
void GridCtrl::SelectAllCells()
{
    if (GetRowCount() > m_fixedRows && GetColumnCount() > 0) {
        ChangeSelection([this] { MarkRows(m_fixedRows, GetRowCount() - 1, true); });
    }
}

// ---- geometry ------------------------------------------------------------------

long long GridCtrl::RowTop(int row) const
{
    // A linear sum of the heights above the row, in unscrolled content coordinates; a row past the
    // end gives the total height.
    long long y = 0;
    for (int r = 0; r < row && r < GetRowCount(); ++r) {
        y += m_rows[static_cast<std::size_t>(r)].height;
    }
    return y;
}

long long GridCtrl::ColumnLeft(int col) const
{
    long long x = 0;
    for (int c = 0; c < col && c < GetColumnCount(); ++c) {
        x += m_columnWidths[static_cast<std::size_t>(c)];
    }
    return x;
}

// Viewport position of the cell's top-left: fixed rows ignore the vertical scroll, every column
// follows the horizontal one. The 64-bit value is clamped to half the int range so adding a width
// or height later cannot overflow an int.
bool GridCtrl::GetCellOrigin(int row, int col, QPoint *origin) const
{
    if (GetCell(row, col) == nullptr) {
        return false;
    }
    long long y = RowTop(row);
    if (row >= m_fixedRows) {
        y -= verticalScrollBar()->value();
    }
    const long long x = ColumnLeft(col) - horizontalScrollBar()->value();
    *origin = QPoint(static_cast<int>(std::clamp<long long>(x, INT_MIN / 2, INT_MAX / 2)),
                     static_cast<int>(std::clamp<long long>(y, INT_MIN / 2, INT_MAX / 2)));
    return true;
}

// Right and bottom are inclusive, one less than the origin plus width or height; a merged cell's
// width is its whole span.
bool GridCtrl::GetCellRect(int row, int col, CRect *rect) const
{
    QPoint origin;
    if (!GetCellOrigin(row, col, &origin)) {
        return false;
    }
    *rect =
        CRect(origin.x(), origin.y(), origin.x() + GetMergedWidth(row, col) - 1, origin.y() + GetRowHeight(row) - 1);
    return true;
}

QPoint GridCtrl::ClientToScreen(QPoint p) const
{
    return viewport()->mapToGlobal(p);
}

QPoint GridCtrl::ScreenToClient(QPoint p) const
{
    return viewport()->mapFromGlobal(p);
}

// One is added back to the inclusive CRect extent so the QRect covers the whole cell.
void GridCtrl::InvalidateCellRect(int row, int col)
{
    CRect r;
    if (GetCellRect(row, col, &r)) {
        viewport()->update(QRect(r.left, r.top, r.Width() + 1, r.Height() + 1));
    }
}

// Walks the rows in order, placing fixed rows at their unscrolled tops and body rows shifted by
// the scroll. Once the walk reaches the body, a y above the fixed rows' bottom gives -1, so body
// rows scrolled under the header cannot be hit.
int GridCtrl::RowAtY(int y) const
{
    long long top = 0;
    for (int r = 0; r < GetRowCount(); ++r) {
        const int h = m_rows[static_cast<std::size_t>(r)].height;
        const long long shown = r >= m_fixedRows ? top - verticalScrollBar()->value() : top;
        if (r >= m_fixedRows && y < RowTop(m_fixedRows)) {
            return -1; // under the fixed rows
        }
        if (y >= shown && y < shown + h) {
            return r;
        }
        top += h;
    }
    return -1;
}

// Every column scrolls, so only the horizontal offset applies; an x past the last column gives -1.
int GridCtrl::ColumnAtX(int x) const
{
    long long left = -horizontalScrollBar()->value();
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int w = m_columnWidths[static_cast<std::size_t>(c)];
        if (x >= left && x < left + w) {
            return c;
        }
        left += w;
    }
    return -1;
}

// A point over any column of a merge reports the merge's first column, the one that draws the
// merged cell.
bool GridCtrl::CellFromPoint(QPoint p, int *row, int *col) const
{
    const int r = RowAtY(p.y());
    int c = ColumnAtX(p.x());
    if (r < 0 || c < 0) {
        return false;
    }
    const CGridCellBase *cell = GetCell(r, c);
    if (cell->IsMerged()) {
        c = cell->MergeFirst();
    }
    *row = r;
    *col = c;
    return true;
}

// The cell-relative point handed to cell handlers; an invalid cell gives (0, 0).
QPoint GridCtrl::CellPoint(int row, int col, QPoint client) const
{
    QPoint origin;
    return GetCellOrigin(row, col, &origin) ? client - origin : QPoint(0, 0);
}

int GridCtrl::GetScrollPos() const
{
    return verticalScrollBar()->value();
}

void GridCtrl::SetScrollPos(int y)
{
    verticalScrollBar()->setValue(y);
}

// Each range is the content size beyond the viewport, capped at INT_MAX. The vertical page step
// leaves out the fixed rows, which do not scroll; e.g. a 400-pixel view with 22 pixels of fixed
// rows pages by 378. Skipped while redraw is off.
void GridCtrl::UpdateScrollBars()
{
    if (!m_redraw) {
        return;
    }
    const QSize view = viewport()->size();
    const long long maxY = std::max<long long>(0, GetVirtualHeight() - view.height());
    const long long maxX = std::max<long long>(0, GetVirtualWidth() - view.width());
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<long long>(maxY, INT_MAX)));
    verticalScrollBar()->setPageStep(std::max(view.height() - static_cast<int>(RowTop(m_fixedRows)), 1));
    horizontalScrollBar()->setRange(0, static_cast<int>(std::min<long long>(maxX, INT_MAX)));
    horizontalScrollBar()->setPageStep(std::max(view.width(), 1));
}

// A new viewport size changes the ranges and page steps.
void GridCtrl::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Scrolling ends any in-place edit, since the editor's geometry is set once from the cell's
// rectangle and does not follow the scroll.
void GridCtrl::scrollContentsBy(int, int)
{
    EndEditing();
    viewport()->update();
}

// ---- painting ------------------------------------------------------------------

void GridCtrl::DrawRowRange(Dc &dc, int firstRow, int lastRow, long long top, bool print)
{
    // Draws rows first to last from content y top, skipping rows and columns outside the Dc's
    // clip, or a near-unlimited one when it has none, and stopping once past its bottom. Printing
    // ignores the horizontal scroll. Each cell draws under its own clip, saved and restored, so it
    // cannot paint over its neighbours.
    const CRect clip = dc.GetClipRect().value_or(CRect(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2));
    const long long xOffset = print ? 0 : -horizontalScrollBar()->value();
    long long y = top;
    for (int r = firstRow; r <= lastRow; ++r) {
        const int h = m_rows[static_cast<std::size_t>(r)].height;
        if (h > 0 && y + h > clip.top && y < clip.bottom) {
            long long x = xOffset;
            for (int c = 0; c < GetColumnCount(); ++c) {
                CGridCellBase *cell = GetCell(r, c);
                const int w = m_columnWidths[static_cast<std::size_t>(c)];
                // Later columns of a merge are skipped but still advance x, since their first
                // column drew across the merged width.
                if (cell->IsMerged() && c != cell->MergeFirst()) {
                    x += w;
                    continue;
                }
                const int width = GetMergedWidth(r, c);
                if (width > 0 && x + width > clip.left && x < clip.right) {
                    const CRect rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + width - 1,
                                     static_cast<int>(y) + h - 1);
                    cell->SetCoords(r, c);
                    const int saved = dc.SaveDC();
                    dc.IntersectClipRect(CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1));
                    if (print) {
                        cell->PrintCell(&dc, r, c, rect);
                    } else {
                        cell->Draw(&dc, r, c, rect, true, false);
                    }
                    dc.RestoreDC(saved);
                }
                x += w;
            }
        }
        y += h;
        if (y >= clip.bottom) {
            break;
        }
    }
}

// Body rows are drawn first under a clip that starts below the fixed rows, then the fixed rows on
// top at their unscrolled place, so scrolled body rows never show through the header. The focus
// frame is drawn inside the body clip.
void GridCtrl::DrawCells(Dc &dc, const CRect &clip)
{
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(clip);
    // The background shows wherever no cell paints: the grid-line colour when m_gridLines is set,
    // white otherwise.
    dc.FillSolidRect(clip, m_gridLines ? kGridLineColour : 0xFFFFFF);
    const long long fixedHeight = RowTop(m_fixedRows);
    if (GetRowCount() > m_fixedRows) {
        const int inner = dc.SaveDC();
        dc.IntersectClipRect(
            CRect(clip.left, static_cast<int>(std::min<long long>(fixedHeight, INT_MAX / 2)), clip.right, clip.bottom));
        DrawRowRange(dc, m_fixedRows, GetRowCount() - 1, fixedHeight - verticalScrollBar()->value(), false);
        DrawKeyboardFocus(dc);
        dc.RestoreDC(inner);
    }
    if (m_fixedRows > 0) {
        DrawRowRange(dc, 0, m_fixedRows - 1, 0, false);
    }
    dc.RestoreDC(saved);
    // Cells may queue themselves again while running; those wait for the
    // next paint.
    std::vector<CGridCellBase *> queue;
    queue.swap(m_postPaint);
    for (CGridCellBase *cell : queue) {
        cell->OnPostPaint();
    }
}

void GridCtrl::DrawKeyboardFocus(Dc &dc)
{
    // A list's focus cell is the gripper, which draws no frame: the whole
    // row shows where the keys act, while they come to the list.
    const int row = m_focus.y();
    // Only in list mode while the grid has keyboard focus, on a valid body row at least 2 pixels
    // tall.
    if (!m_listMode || !hasFocus() || row < m_fixedRows || row >= GetRowCount() || GetRowHeight(row) < 2) {
        return;
    }
    const long long top = RowTop(row) - verticalScrollBar()->value();
    const long long left = -horizontalScrollBar()->value();
    // The frame spans the columns' total width, cut at the viewport's right edge; left is clamped
    // to -1 so a far-scrolled left edge stays just off screen.
    const long long right = std::min<long long>(left + GetVirtualWidth(), viewport()->width()) - 1;
    const long long bottom = top + GetRowHeight(row) - 1;
    if (bottom < 0 || top > viewport()->height() || right <= 0) {
        return;
    }
    const auto l = static_cast<int>(std::max(left, -1LL));
    const auto t = static_cast<int>(top);
    const auto r = static_cast<int>(right);
    const auto b = static_cast<int>(bottom);
    const int saved = dc.SaveDC();
    // Dotted, white on a selected row and black otherwise.
    dc.SelectPen(DcPen{PS_DOT, 1, IsRowSelected(row) ? RGB(255, 255, 255) : RGB(0, 0, 0)});
    dc.MoveTo(l, t);
    dc.LineTo(r, t);
    dc.LineTo(r, b);
    dc.LineTo(l, b);
    dc.LineTo(l, t);
    dc.RestoreDC(saved);
}

void GridCtrl::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Tabbing into a list with no focus row puts it on the first, as item
    // views do, so that the frame shows where the keys will act.
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (m_listMode && tabbed && m_focus.y() < m_fixedRows && GetRowCount() > m_fixedRows) {
        SetFocusCell(m_fixedRows, 0);
    }
    // Both focus changes repaint, because the focus frame depends on hasFocus().
    viewport()->update();
}

void GridCtrl::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// The paint rect's right and bottom are inclusive, so one is added to form the exclusive CRect
// that DrawCells clips to.
void GridCtrl::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    QtDc dc(painter, nullptr, false);
    const QRect r = event->rect();
    DrawCells(dc, CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
}

void GridCtrl::RenderRows(Dc &dc, int firstRow, int lastRow)
{
    // The queue length is noted so entries cells add while drawing are cut off afterwards, while
    // entries queued earlier stay for the next real paint.
    const std::size_t queued = m_postPaint.size();
    DrawRowRange(dc, firstRow, lastRow, 0, false);
    // An export is no paint of the window: what cells queued waits.
    m_postPaint.resize(queued);
}

// Renders the whole grid, fixed rows in their place and no scroll, into one image of the content
// size. Empty grids and sides above a quarter of INT_MAX are refused, and a failed allocation
// gives a null image. The horizontal scroll is set to 0 with signals blocked while rendering and
// restored after, because DrawRowRange reads it even when not printing.
QImage GridCtrl::RenderToImage()
{
    const long long width = GetVirtualWidth();
    const long long height = GetVirtualHeight();
    if (width <= 0 || height <= 0 || width > INT_MAX / 4 || height > INT_MAX / 4) {
        return QImage();
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) {
        return QImage();
    }
    const int horizontal = horizontalScrollBar()->value();
    horizontalScrollBar()->blockSignals(true);
    horizontalScrollBar()->setValue(0);
    {
        QtDc dc(image);
        dc.FillSolidRect(CRect(0, 0, image.width(), image.height()), m_gridLines ? kGridLineColour : 0xFFFFFF);
        if (GetRowCount() > 0) {
            RenderRows(dc, 0, GetRowCount() - 1);
        }
    }
    horizontalScrollBar()->setValue(horizontal);
    horizontalScrollBar()->blockSignals(false);
    return image;
}

// Renders all rows top to bottom into strips no taller than bandHeight, each handed to sink with
// its content y; a sink returning false stops the loop and becomes the result. Bands hold whole
// rows; e.g. rows of 30, 30 and 50 with bandHeight 70 give bands of 60 and 50.
bool GridCtrl::RenderInBands(int bandHeight, const std::function<bool(const QImage &, int top)> &sink)
{
    const long long width = GetVirtualWidth();
    if (width <= 0 || width > INT_MAX / 4 || bandHeight <= 0) {
        return false;
    }
    const int horizontal = horizontalScrollBar()->value();
    horizontalScrollBar()->setValue(0);
    bool ok = true;
    long long top = 0;
    int first = 0;
    while (ok && first < GetRowCount()) {
        long long height = 0;
        int last = first;
        // A row taller than a band makes a band of its own.
        while (last < GetRowCount() &&
               (last == first || height + m_rows[static_cast<std::size_t>(last)].height <= bandHeight)) {
            height += m_rows[static_cast<std::size_t>(last)].height;
            ++last;
        }
        if (height > INT_MAX / 4) {
            ok = false;
            break;
        }
        // A band of only zero-height rows makes no image but still moves on to the next rows.
        if (height > 0) {
            QImage band(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
            if (band.isNull()) {
                ok = false;
                break;
            }
            {
                QtDc dc(band);
                dc.FillSolidRect(CRect(0, 0, band.width(), band.height()), m_gridLines ? kGridLineColour : 0xFFFFFF);
                RenderRows(dc, first, last - 1);
            }
            // The band's top is passed as an int, capped at INT_MAX.
            ok = sink(band, static_cast<int>(std::min<long long>(top, INT_MAX)));
        }
        top += height;
        first = last;
    }
    horizontalScrollBar()->setValue(horizontal);
    return ok;
}

// Creates, on first use, a 1 by 1 image and a Dc on it, kept for the grid's life to measure text;
// since this is a const method, those members must be mutable.
Dc &GridCtrl::MeasureDc() const
{
    if (!m_measureDc) {
        m_measureSurface = QImage(1, 1, QImage::Format_RGB32);
        m_measureDc = std::make_unique<QtDc>(m_measureSurface);
    }
    return *m_measureDc;
}

// ---- printing ------------------------------------------------------------------

std::vector<std::vector<int>> GridCtrl::PaginateRows(int pageHeight) const
{
    // Every body row, with no selection filter.
    return PaginateSelectedRows(pageHeight, -1);
}

// Rows are taken in pairs from the first body row, so both rows of a pair land on the same page;
// with selectionColumn at 0 or above only rows whose cell there is selected count. A new page
// starts when a pair would overflow, but a pair taller than a page still goes on one; e.g. page
// height 100 and pairs of 44 give pages of 88.
std::vector<std::vector<int>> GridCtrl::PaginateSelectedRows(int pageHeight, int selectionColumn) const
{
    std::vector<std::vector<int>> pages;
    std::vector<int> page;
    long long used = 0;
    for (int r = m_fixedRows; r < GetRowCount(); r += 2) {
        std::vector<int> group;
        long long height = 0;
        for (int i = r; i <= std::min(r + 1, GetRowCount() - 1); ++i) {
            if (selectionColumn < 0 || IsCellSelected(i, selectionColumn)) {
                group.push_back(i);
                height += m_rows[static_cast<std::size_t>(i)].height;
            }
        }
        if (group.empty()) {
            continue;
        }
        if (!page.empty() && used + height > pageHeight) {
            pages.push_back(std::move(page));
            page.clear();
            used = 0;
        }
        page.insert(page.end(), group.begin(), group.end());
        used += height;
    }
    if (!page.empty()) {
        pages.push_back(std::move(page));
    }
    return pages;
}

// Prints the grid scaled to the paper's width, with the fixed rows repeated on every page between
// a header and a footer. Returns false when the grid is empty or no page is wanted, and sets
// *notStarted when the painter cannot begin or the output does not finish.
bool GridCtrl::Print(QPrinter &printer, const GridPrintHeader &header, int selectionColumn, bool *notStarted)
{
    const long long width = GetVirtualWidth();
    if (width <= 0) {
        return false;
    }
    if (!header.documentName.isEmpty()) {
        printer.setDocName(header.documentName);
    }
    // The Dc draws in device pixels, so the grid is fitted to the paper's
    // width by the resolution: one pixel of the grid, one of the printer.
    const double pointsWide = printer.pageLayout().paintRect(QPageLayout::Point).width();
    if (pointsWide > 0) {
        // Resolution is ceil(width x 72 / points wide); e.g. a 1400-pixel grid on 540 points of
        // paint width gives 187 dpi, so its 1400 device pixels fill about 539 points.
        printer.setResolution(static_cast<int>(std::ceil(static_cast<double>(width) * 72.0 / pointsWide)));
    }
    // Pages are counted before the painter starts: the footer of the first
    // page already names their number.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int pageHeight = page.height();
    const int fixedHeight = static_cast<int>(RowTop(m_fixedRows));
    // Room left for body rows on each page after header, footer and the repeated fixed rows; at
    // least 1 is passed, so pagination never sees a zero or negative page.
    const int rowsHeight = pageHeight - header.headerHeight - header.footerHeight - fixedHeight;
    const auto pages = PaginateSelectedRows(std::max(rowsHeight, 1), selectionColumn);
    // The pages the print dialog's range names, numbered as in the whole list.
    const QPageRanges range = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    // Page numbers are 1-based; without a page-range choice every page is wanted.
    const auto wanted = [&](std::size_t p) { return range.isEmpty() || range.contains(static_cast<int>(p + 1)); };
    bool anyWanted = false;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        anyWanted = anyWanted || wanted(p);
    }
    // A range naming no existing page prints nothing and never starts the painter.
    if (!anyWanted) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (notStarted != nullptr) {
            *notStarted = true;
        }
        return false;
    }
    QtDc dc(painter, nullptr, true);
    const QDateTime now = QDateTime::currentDateTime();
    QString stamp;
    if (!header.datePicture.isEmpty() || !header.timePicture.isEmpty()) {
        stamp = FormatDatePicture(now.date(), header.datePicture) + u' ' +
                FormatTimePicture(now.time(), header.timePicture);
    }
    DcFont bold;
    bold.height = -11;
    bold.weight = 700;
    const int right = static_cast<int>(width);
    constexpr unsigned line = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    bool first = true;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (!wanted(p)) {
            continue;
        }
        if (!first) {
            printer.newPage();
        }
        first = false;
        // The header is drawn in bold at the top: left and centre text, and on the right the right
        // header or, when that is empty, the document name, with a rule 2 pixels above the
        // header's bottom.
        const DcFont previous = dc.SelectFont(bold);
        dc.SetTextColor(0);
        CRect head(0, 0, right, header.headerHeight);
        dc.DrawText(header.header, &head, DT_LEFT | line);
        dc.DrawText(header.centreHeader, &head, DT_CENTER | line);
        const QString rightText = header.rightHeader.isEmpty() ? header.documentName : header.rightHeader;
        dc.DrawText(rightText, &head, DT_RIGHT | line);
        dc.MoveTo(0, header.headerHeight - 2);
        dc.LineTo(right, header.headerHeight - 2);
        dc.SelectFont(previous);
        int y = header.headerHeight;
        auto printRow = [&](int r) {
            const int saved = dc.SaveDC();
            // Shifting the window origin by -y makes DrawRowRange's top of 0 land at y on the
            // page.
            dc.SetWindowOrg(0, -y);
            DrawRowRange(dc, r, r, 0, true);
            dc.RestoreDC(saved);
            // y tracks the page's next free line: fixed rows first, then this page's rows.
            y += m_rows[static_cast<std::size_t>(r)].height;
        };
        for (int r = 0; r < m_fixedRows; ++r) {
            printRow(r);
        }
        for (int r : pages[p]) {
            printRow(r);
        }
        dc.SelectFont(bold);
        dc.SetTextColor(0);
        CRect foot(0, pageHeight - header.footerHeight, right, pageHeight);
        dc.MoveTo(0, foot.top + 1);
        dc.LineTo(right, foot.top + 1);
        const int number = static_cast<int>(p + 1);
        const int count = static_cast<int>(pages.size());
        // With a page pattern, the page number and page count fill its first two arguments on the
        // left and the footer goes in the centre; otherwise the footer, or "n / count", is
        // centred. The date stamp goes on the right and is empty when neither picture is set.
        if (!header.pageText.isEmpty()) {
            const QString text = FormatTableText(header.pageText, {QString::number(number), QString::number(count)});
            dc.DrawText(text, &foot, DT_LEFT | line);
            dc.DrawText(header.footer, &foot, DT_CENTER | line);
        } else {
            const QString footer = header.footer.isEmpty()
                                       ? QString::number(number) + QStringLiteral(" / ") + QString::number(count)
                                       : header.footer;
            dc.DrawText(footer, &foot, DT_CENTER | line);
        }
        dc.DrawText(stamp, &foot, DT_RIGHT | line);
        dc.SelectFont(previous);
    }
    // The PDF engine reports no failed write, not even from end(): a file
    // it finished ends with the end-of-file mark.
    bool finished = painter.end();
    if (finished && printer.outputFormat() == QPrinter::PdfFormat) {
        QFile written(printer.outputFileName());
        // The last 16 bytes must contain the end-of-file mark; a sequential file or one of 16
        // bytes or fewer counts as unfinished.
        finished = written.open(QIODevice::ReadOnly) && !written.isSequential() && written.size() > 16 &&
                   written.seek(written.size() - 16) && written.read(16).contains("%%EOF");
    }
    if (!finished && notStarted != nullptr) {
        *notStarted = true;
    }
    return finished;
}

namespace {

// The default dialog offers selection, page range and print to file; on accept it reports whether
// the user chose Selection, and the printer object carries every other choice back to the caller.
bool ShowPrintDialog(QPrinter &printer, QWidget *parent, bool *selectionOnly, const QString &fileSuggestion)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // A PDF file beside the printers, and the one choice where no
    // printer is installed.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // Only the file field knows a folder; a PDF name set on the printer
    // would also make the file the chosen destination.
    auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    // The suggestion is placed only when the dialog's file field exists and the printer has no
    // output file yet, so a name the printer already holds is kept.
    if (file != nullptr && !fileSuggestion.isEmpty() && printer.outputFileName().isEmpty()) {
        file->setText(fileSuggestion);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    *selectionOnly = printer.printRange() == QPrinter::Selection;
    return true;
}

} // namespace

// A function-local static slot that starts with the Qt dialog above; SetPrintDialogHook replaces
// it for later PrintWithDialog calls.
HookSlot<GridCtrl::PrintDialogHook> &GridCtrl::PrintDialogSlot()
{
    static HookSlot<PrintDialogHook> slot(ShowPrintDialog);
    return slot;
}

void GridCtrl::SetPrintDialogHook(PrintDialogHook hook)
{
    PrintDialogSlot().Set(std::move(hook));
}

// Returns false when the dialog is declined. With the Selection choice only rows selected in
// selectionColumn print, otherwise all rows. When printing did not start or did not finish,
// *failedOn names the output file, or the printer when printing to a device.
bool GridCtrl::PrintWithDialog(const GridPrintHeader &header, int selectionColumn, std::optional<QString> *failedOn)
{
    QPrinter printer;
    // Also the name a file print suggests.
    if (!header.documentName.isEmpty()) {
        printer.setDocName(header.documentName);
    }
    bool selectionOnly = false;
    if (!PrintDialogSlot().Call(printer, this, &selectionOnly, header.fileSuggestion)) {
        return false;
    }
    bool notStarted = false;
    const bool printed = Print(printer, header, selectionOnly ? selectionColumn : -1, &notStarted);
    if (notStarted && failedOn != nullptr) {
        *failedOn = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    }
    return printed;
}

// ---- rows ----------------------------------------------------------------------

bool GridCtrl::DeleteRow(int row)
{
    // Removes one row and renumbers the cells below it. Focus and anchor rows move up by one, or
    // reset when they were the deleted row, while keep-in-view and hover are cleared.
    if (row < 0 || row >= GetRowCount()) {
        return false;
    }
    EndEditing();
    for (auto &cell : m_rows[static_cast<std::size_t>(row)].cells) {
        ForgetCell(cell.get());
    }
    m_rows.erase(m_rows.begin() + row);
    for (int r = row; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            m_rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)]->SetCoords(r, c);
        }
    }
    // Deleting a fixed row lowers the fixed count, so the boundary stays on the same body row.
    if (row < m_fixedRows) {
        --m_fixedRows;
    }
    UpdateSelectionRange();
    if (m_focus.y() == row) {
        m_focus = QPoint(-1, -1);
    } else if (m_focus.y() > row) {
        m_focus.ry()--;
    }
    if (m_anchorRow == row) {
        m_anchorRow = -1;
    } else if (m_anchorRow > row) {
        --m_anchorRow;
    }
    m_keepInView = -1;
    m_hover = QPoint(-1, -1);
    UpdateScrollBars();
    viewport()->update();
    return true;
}

// ---- mouse, keys and editing --------------------------------------------------

void GridCtrl::ClickSelect(int row, Qt::KeyboardModifiers modifiers)
{
    // In list mode: Shift with a valid anchor selects the rows between anchor and row, and Ctrl
    // adds them to the existing selection; Ctrl alone toggles the row's group and moves the
    // anchor; a plain click selects only this row and moves the anchor.
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    const int anchor = m_anchorRow >= m_fixedRows && m_anchorRow < GetRowCount() ? m_anchorRow : -1;
    if (shift && anchor >= 0) {
        // The anchor stays where the range started.
        SelectRows(std::min(anchor, row), std::max(anchor, row), ctrl);
        return;
    }
    m_anchorRow = row;
    if (ctrl) {
        SetRowsSelected(row, row, !IsRowSelected(row));
    } else {
        SelectRows(row, row, false);
    }
}

// Every press clears keep-in-view, the pending rename and the tooltip. A left press ends editing,
// the cell's own EndEdit first, then moves focus and, in list mode, the selection for body rows,
// and finally hands the cell-relative point to the cell. A right press on a cell moves focus and
// tells the cell.
void GridCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    int row = -1;
    int col = -1;
    const bool onCell = CellFromPoint(p, &row, &col);
    m_keepInView = -1;
    m_renameOnRelease = QPoint(-1, -1);
    // A click answers the tip: it must not stay over a dialog the click opens.
    m_tipTimer.stop();
    if (m_tip.shown) {
        QToolTip::hideText();
    }
    m_tip = Tip();
    if (event->button() == Qt::LeftButton) {
        if (CGridCellBase *current = GetCell(m_editCell.y(), m_editCell.x())) {
            current->EndEdit();
        }
        EndEditing();
        if (!onCell) {
            return;
        }
        if (row >= m_fixedRows) {
            // A second, slow click on the focused cell of a selected row
            // edits it; a double click is no second press.
            if (m_focus == QPoint(col, row) && IsCellSelected(row, col) &&
                (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == 0) {
                m_renameOnRelease = QPoint(col, row);
            }
            SetFocusCell(row, col);
            if (m_listMode) {
                ClickSelect(row, event->modifiers());
            }
        }
        GetCell(row, col)->OnClickDown(CellPoint(row, col, p));
    } else if (event->button() == Qt::RightButton && onCell) {
        SetFocusCell(row, col);
        GetCell(row, col)->OnRClickDown(CellPoint(row, col, p));
    }
}

void GridCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    int row = -1;
    int col = -1;
    // The pending rename is taken and cleared on every release, so it only applies to the release
    // that follows the press that set it.
    const QPoint rename = std::exchange(m_renameOnRelease, QPoint(-1, -1));
    if (!CellFromPoint(p, &row, &col)) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        GetCell(row, col)->OnClick(CellPoint(row, col, p));
        if (onClick) {
            onClick(row, col);
        }
        // Editing starts only when the release lands on the same cell and focus has not moved
        // away, e.g. through the cell's or onClick's handling.
        if (rename == QPoint(col, row) && m_focus == rename) {
            EditCell(row, col);
        }
    } else if (event->button() == Qt::RightButton) {
        EndEditing();
        GetCell(row, col)->OnRClick(CellPoint(row, col, p));
        // One notification per click, after the release.
        if (onRClick) {
            onRClick(row, col);
        }
    }
}

// A double click tells the cell and, on an editable body cell, moves focus there and opens the
// editor; fixed rows only get the notice.
void GridCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    int row = -1;
    int col = -1;
    if (event->button() == Qt::LeftButton && CellFromPoint(p, &row, &col)) {
        CGridCellBase *cell = GetCell(row, col);
        cell->OnDblClick(CellPoint(row, col, p));
        if (row >= m_fixedRows && !cell->IsReadOnly()) {
            SetFocusCell(row, col);
            EditCell(row, col);
        }
    }
}

// Tracks which cell the pointer is over, sending leave to the old cell and enter to the new one
// only when that changes. Every move over a cell then gives it OnMouseOver before asking for its
// cursor and refreshing the tooltip; off every cell the cursor is reset and the tip dropped.
void GridCtrl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    int row = -1;
    int col = -1;
    const bool onCell = CellFromPoint(p, &row, &col);
    const QPoint cellId = onCell ? QPoint(col, row) : QPoint(-1, -1);
    if (cellId != m_hover) {
        if (CGridCellBase *left = GetCell(m_hover.y(), m_hover.x())) {
            left->OnMouseLeave();
        }
        m_hover = cellId;
        if (onCell) {
            GetCell(row, col)->OnMouseEnter();
        }
    }
    if (!onCell) {
        viewport()->unsetCursor();
        UpdateToolTip(-1, -1, p);
        return;
    }
    CGridCellBase *cell = GetCell(row, col);
    cell->OnMouseOver();
    viewport()->setCursor(cell->OnSetCursor());
    UpdateToolTip(row, col, p);
}

// The last hovered cell gets its leave notice and the hover is forgotten, so coming back to the
// same cell sends enter again.
void GridCtrl::leaveEvent(QEvent *event)
{
    if (CGridCellBase *left = GetCell(m_hover.y(), m_hover.x())) {
        left->OnMouseLeave();
    }
    m_hover = QPoint(-1, -1);
    QAbstractScrollArea::leaveEvent(event);
}

// The cell's hot rect is asked first, then its tip text; with neither, any pending or shown tip is
// removed. The cell-relative rect is moved into viewport space, and an unchanged rect, title and
// text leaves the timer running, so moves within one hot rect do not restart the delay.
void GridCtrl::UpdateToolTip(int row, int col, QPoint client)
{
    CGridCellBase *cell = GetCell(row, col);
    CRect rect;
    QString title;
    QString text;
    const QPoint local = CellPoint(row, col, client);
    if (cell == nullptr ||
        (!cell->GetHotRect(local.x(), local.y(), &rect, &title, &text) && !CellTip(row, col, &rect, &title, &text))) {
        m_tipTimer.stop();
        if (m_tip.shown) {
            QToolTip::hideText();
        }
        m_tip = Tip();
        return;
    }
    QPoint origin;
    GetCellOrigin(row, col, &origin);
    rect.OffsetRect(origin.x(), origin.y());
    if (rect == m_tip.rect && title == m_tip.title && text == m_tip.text) {
        return;
    }
    m_tip = Tip{rect, title, text, false};
    m_tipPos = client;
    m_tipTimer.start();
}

bool GridCtrl::CellTip(int row, int col, CRect *rect, QString *title, QString *text) const
{
    CGridCellBase *cell = GetCell(row, col);
    const QString tip = cell != nullptr ? cell->GetTipText() : QString();
    // A blank or whitespace-only tip counts as none.
    if (tip.trimmed().isEmpty()) {
        return false;
    }
    // "title<TAB>body"; without a TAB all of it is the title.
    const qsizetype tab = tip.indexOf(u'\t');
    *title = tab < 0 ? tip : tip.left(tab);
    *text = tab < 0 ? QString() : tip.mid(tab + 1);
    // A tip that only repeats the cell's text is worth showing when the
    // cell cannot show all of it.
    if (*title == cell->GetText() && text->isEmpty()) {
        // The cut-off test uses the cell's inclusive rect, as drawing does; a tip that is kept
        // covers the whole cell.
        CRect drawn(0, 0, GetMergedWidth(row, col) - 1, GetRowHeight(row) - 1);
        if (!cell->IsTextCutOff(&MeasureDc(), drawn)) {
            return false;
        }
    }
    *rect = CRect(0, 0, GetMergedWidth(row, col), GetRowHeight(row));
    return true;
}

// Select-all is handled before the onKeyDown callback, which sees every other key with the focus
// row and column; keys HandleKey does not use go on to the base class.
void GridCtrl::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAllCells();
        return;
    }
    if (onKeyDown) {
        onKeyDown(m_focus.y(), m_focus.x(), event->key());
    }
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool GridCtrl::HandleKey(QKeyEvent *event)
{
    // The keypad flag is masked off so keypad keys act like the main ones.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return MoveFocusRow(event->key(), modifiers);
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and right only scroll horizontally by one step; the focus column stays.
        horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                          : QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Space:
        // Space with Alt or Meta is left alone. Without a focus row it moves focus to the first
        // body row instead; otherwise it toggles the focus row's group and anchors there, in list
        // mode or not.
        if ((modifiers & (Qt::AltModifier | Qt::MetaModifier)) != 0 || GetRowCount() <= m_fixedRows) {
            return false;
        }
        if (m_focus.y() < m_fixedRows) {
            return MoveFocusRow(Qt::Key_Home, {});
        }
        m_anchorRow = m_focus.y();
        SetRowsSelected(m_focus.y(), m_focus.y(), !IsRowSelected(m_focus.y()));
        return true;
    // F2 edits only with no modifier held.
    case Qt::Key_F2: return modifiers == Qt::NoModifier && EditFocusRow(QChar());
    default: break;
    }
    // Typing over a row starts editing it with what was typed.
    const QString typed = event->text();
    // Only one printable, non-space character with no Ctrl, Alt or Meta counts; Shift is allowed,
    // so capitals start an edit too.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0 && typed.size() == 1 &&
        typed[0].isPrint() && !typed[0].isSpace()) {
        return EditFocusRow(typed[0]);
    }
    return false;
}

// Moves focus by whole row groups between the first body row and the start of the last group,
// keeping the focus column or its merge's first column. Without a focus row every key lands on the
// first row except End. In list mode Shift extends from the anchor, Ctrl keeping other rows; a
// plain key selects only the target and moves the anchor; Ctrl alone leaves the selection.
bool GridCtrl::MoveFocusRow(int key, Qt::KeyboardModifiers modifiers)
{
    const int rows = GetRowCount();
    if (rows <= m_fixedRows || GetColumnCount() == 0) {
        return false;
    }
    m_keepInView = -1;
    const int first = m_fixedRows;
    const int last = GroupStart(rows - 1);
    const int current = m_focus.y() >= m_fixedRows ? GroupStart(m_focus.y()) : -1;
    int target = first;
    if (current >= 0) {
        switch (key) {
        case Qt::Key_Up: target = std::max(first, current - m_rowGroup); break;
        case Qt::Key_Down: target = std::min(last, current + m_rowGroup); break;
        case Qt::Key_Home: target = first; break;
        case Qt::Key_End: target = last; break;
        default: {
            // A page: the farthest row whose top lies within one view's
            // height of the current one, and at least one row on.
            const long long page = std::max(viewport()->height() - RowTop(m_fixedRows), 1LL);
            const int step = key == Qt::Key_PageDown ? m_rowGroup : -m_rowGroup;
            const long long top = RowTop(current);
            target = current;
            for (int r = current + step; r >= first && r <= last; r += step) {
                // The first step is always taken, so a group taller than the view still moves;
                // e.g. with a 300-pixel view and groups 100 tall, PageDown from top 0 passes tops
                // 100, 200 and 300 and stops before 400.
                if (r != current + step && std::llabs(RowTop(r) - top) > page) {
                    break;
                }
                target = r;
            }
            break;
        }
        }
    } else if (key == Qt::Key_End) {
        target = last;
    }
    int col = std::max(m_focus.x(), 0);
    if (const CGridCellBase *cell = GetCell(target, col); cell != nullptr && cell->IsMerged()) {
        col = cell->MergeFirst();
    }
    SetFocusCell(target, col);
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const int anchor = m_anchorRow >= m_fixedRows && m_anchorRow < rows ? m_anchorRow : target;
    if (m_listMode) {
        if (shift) {
            SelectRows(std::min(anchor, target), std::max(anchor, target), ctrl);
        } else if (!ctrl) {
            m_anchorRow = target;
            SelectRows(target, target, false);
        }
    }
    EnsureRowsVisible(target, target);
    return true;
}

bool GridCtrl::EditFocusRow(QChar first)
{
    const int row = m_focus.y();
    if (row < m_fixedRows || row >= GetRowCount()) {
        return false;
    }
    // The focus cell when it edits, else the first cell of the row that does.
    std::vector<int> columns{m_focus.x()};
    for (int c = 0; c < GetColumnCount(); ++c) {
        columns.push_back(c);
    }
    for (int c : columns) {
        const CGridCellBase *cell = GetCell(row, c);
        // A merged cell is edited only through its first column. The focus column comes first, so
        // it is tried twice when it cannot edit.
        if (cell != nullptr && !cell->IsReadOnly() && (!cell->IsMerged() || cell->MergeFirst() == c)) {
            EnsureRowsVisible(row, row);
            return EditCell(row, c, first);
        }
    }
    return false;
}

// Scrolls the least needed so rows first to last sit in the body area below the fixed rows;
// positions are body-relative to match the scroll value. Ranges on fixed rows or out of range do
// nothing, and scroll ranges are refreshed first so a row that just grew can be reached. E.g. a
// 300-pixel body view with rows at 500 to 650 and scroll 0 scrolls to 350.
void GridCtrl::EnsureRowsVisible(int first, int last)
{
    if (first < m_fixedRows || last >= GetRowCount() || first > last) {
        return;
    }
    UpdateScrollBars();
    const long long fixed = RowTop(m_fixedRows);
    const long long view = std::max<long long>(viewport()->height() - fixed, 1);
    const long long top = RowTop(first) - fixed;
    const long long bottom = RowTop(last + 1) - fixed;
    long long pos = verticalScrollBar()->value();
    if (bottom > pos + view) {
        pos = bottom - view;
    }
    // The top wins over the bottom when both cannot be shown.
    if (top < pos) {
        pos = top;
    }
    verticalScrollBar()->setValue(static_cast<int>(std::clamp<long long>(pos, 0, INT_MAX)));
}

// The range is remembered so that SetRowHeight scrolls back to it when one of its rows grows; any
// press, key move, wheel turn, scroll-bar action or row deletion forgets it.
void GridCtrl::KeepRowsInView(int first, int last)
{
    m_keepInView = first;
    m_keepInViewLast = last;
    EnsureRowsVisible(first, last);
}

void GridCtrl::wheelEvent(QWheelEvent *event)
{
    m_keepInView = -1;
    int dx = 0;
    int dy = 0;
    if (!event->pixelDelta().isNull()) {
        // Touchpads tell the pixels themselves.
        dx = event->pixelDelta().x();
        dy = event->pixelDelta().y();
    } else {
        // One notch (120 eighths of a degree) moves the desktop's number of
        // lines, each a row of the list; finer wheels move their share.
        const int perNotch = std::max(QApplication::wheelScrollLines(), 1) * GetDefaultCell(false, false)->GetHeight();
        // Parts of a pixel are kept in m_wheelRest across events; e.g. 3 lines of 22 pixels make
        // 66 per notch, and a 50-unit step adds 3300, moving 27 pixels and keeping 60 for the next
        // one.
        m_wheelRest += QPoint(event->angleDelta().x() * perNotch, event->angleDelta().y() * perNotch);
        dx = m_wheelRest.x() / 120;
        dy = m_wheelRest.y() / 120;
        m_wheelRest -= QPoint(dx * 120, dy * 120);
    }
    // Shift turns a purely vertical wheel into horizontal scrolling.
    if ((event->modifiers() & Qt::ShiftModifier) != 0 && dx == 0) {
        std::swap(dx, dy);
    }
    // Positive deltas scroll toward the start, hence the subtraction; the scroll bars clamp to
    // their ranges.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - dy);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
    event->accept();
}

// Hands the edit to the cell with its viewport rectangle and the grid's id; read-only and
// out-of-range cells are refused.
bool GridCtrl::EditCell(int row, int col, QChar first)
{
    CGridCellBase *cell = GetCell(row, col);
    CRect rect;
    if (cell == nullptr || cell->IsReadOnly() || !GetCellRect(row, col, &rect)) {
        return false;
    }
    return cell->Edit(row, col, rect, QPoint(), static_cast<unsigned>(m_id), first);
}

// Opens a frameless QLineEdit over the cell with its alignment and font. A typed first character
// replaces the text; otherwise the current text is shown fully selected. Any earlier editor is
// ended first, so only one exists.
bool GridCtrl::StartInPlaceEdit(int row, int col, QChar first)
{
    CGridCellBase *cell = GetCell(row, col);
    CRect rect;
    if (cell == nullptr || !GetCellRect(row, col, &rect)) {
        return false;
    }
    EndEditing();
    // Parented to the viewport, so the editor goes with the grid if still open.
    auto *editor = new QLineEdit(viewport());
    const unsigned format = cell->GetFormat();
    editor->setAlignment((format & DT_RIGHT) != 0    ? Qt::AlignRight
                         : (format & DT_CENTER) != 0 ? Qt::AlignHCenter
                                                     : Qt::AlignLeft);
    editor->setFrame(false);
    if (const auto font = cell->GetFontObject()) {
        editor->setFont(MakeQFont(*font));
    }
    editor->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    editor->setText(first.isNull() ? cell->GetText() : QString(first));
    if (first.isNull()) {
        editor->selectAll();
    }
    m_editor = editor;
    m_editCell = QPoint(col, row);
    // Return and leaving the editor keep the text, Escape drops it.
    QObject::connect(editor, &QLineEdit::editingFinished, this, [this] { EndEditing(); });
    // The filter takes Return and Escape before the line edit itself does.
    editor->installEventFilter(this);
    editor->show();
    editor->setFocus();
    return true;
}

bool GridCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        // The editor's keys end here: a Return must not go on to the grid.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Escape: EndEditing(false); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: EndEditing(true); return true;
        default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// The editor is detached and its signals cut before the cell is touched, so the editingFinished
// that hiding it may emit cannot run this again. The text is stored only when keep is set and the
// cell accepts it, and onEndEdit fires only when keeping. Focus returns to the grid if the editor
// held it; the editor is deleted later because this may run inside its own signal.
void GridCtrl::EndEditing(bool keep)
{
    if (m_editor == nullptr) {
        // With no editor only the cell marker needs clearing.
        m_editCell = QPoint(-1, -1);
        return;
    }
    QLineEdit *editor = m_editor;
    m_editor = nullptr;
    QObject::disconnect(editor, nullptr, this, nullptr);
    const QPoint at = m_editCell;
    m_editCell = QPoint(-1, -1);
    const bool hadFocus = editor->hasFocus();
    if (CGridCellBase *cell = GetCell(at.y(), at.x())) {
        if (keep && cell->ValidateEdit(editor->text())) {
            cell->SetText(editor->text());
        }
        cell->OnEndEdit();
        if (keep && onEndEdit) {
            onEndEdit(at.y(), at.x());
        }
    }
    editor->hide();
    editor->deleteLater();
    if (hadFocus) {
        setFocus();
    }
    viewport()->update();
}
