#pragma once

#include "grid/GridCellBase.h"
#include "grid/GridDefaultCell.h"
#include "platform/HookSlot.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CImageList;
class QLineEdit;
class QPrinter;

// A rectangular range of cells, all bounds included; invalid when empty.
struct CCellRange
{
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;
    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
    bool Contains(int row, int col) const
    {
        return IsValid() && row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
};

// What a printout puts above and below the rows of every page.
struct GridPrintHeader
{
    QString header;       // left-aligned above the rows
    QString centreHeader; // centred above the rows
    QString rightHeader;  // right-aligned above the rows; empty: documentName
    QString footer;       // centred below the rows
    // "%d ... %d" with the page number and the page count, left below the
    // rows; empty: "n / count" centred when there is no footer text.
    QString pageText;
    // Date and time pictures of the print time, right below the rows;
    // nothing when both are empty.
    QString datePicture;
    QString timePicture;
    // The spooler's name of the print job.
    QString documentName;
    // The PDF file a print to a file suggests; empty: the dialog's own.
    QString fileSuggestion;
    int headerHeight = 40;
    int footerHeight = 30;
};

using GridCellFactory = std::function<std::unique_ptr<CGridCellBase>()>;
// Makes the cell of (row, col) for rows the grid adds; null for a plain one.
using GridNewCellFactory = std::function<std::unique_ptr<CGridCellBase>(int row, int col)>;

// The measurement list's grid: cells that draw themselves through a Dc and
// take mouse input in their own coordinates, one fixed header row, rows of
// their own heights scrolled by pixels.
class GridCtrl : public QAbstractScrollArea
{
public:
    explicit GridCtrl(QWidget *parent = nullptr, int id = 0);
    ~GridCtrl() override;

    // The tooltip of a hot rectangle: title and body are plain text (they
    // come from files); a body wider than TipMaxWidth pixels in the tooltip
    // font wraps at that width.
    static QString TipHtml(const QString &title, const QString &text);
    // The tooltip's information mark, a small picture as a data URL.
    static QString InfoMarkUrl();
    static constexpr int TipMaxWidth = 1200;

    int Id() const { return m_id; }

    // Rows and columns.
    bool DeleteAllItems();
    bool SetRowCount(int rows);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    bool SetColumnCount(int columns);
    int GetColumnCount() const { return static_cast<int>(m_columnWidths.size()); }
    bool SetFixedRowCount(int rows);
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return 0; }

    // A click selects whole rows; switching it on clears the selection and
    // the sort column.
    void SetListMode(bool on);
    bool GetListMode() const { return m_listMode; }

    CGridDefaultCell *GetDefaultCell(bool fixedRow, bool fixedCol);
    const CGridDefaultCell *GetDefaultCell(bool fixedRow, bool fixedCol) const;
    // The selected cells' texts, tab between columns and newline between
    // rows, without separator lines.
    QString CopyTextFromGrid() const;

    bool SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    bool SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    // The width of a cell including the columns merged into it.
    int GetMergedWidth(int row, int col) const;
    long long GetVirtualWidth() const;
    long long GetVirtualHeight() const;

    // Replaces the cell by one of the factory's type; the new cell takes
    // the grid, the fixed flags and the coordinates.
    bool SetCellType(int row, int col, const GridCellFactory &factory);
    // The cells of rows added from now on come from `factory` (an empty one:
    // plain text cells), so a caller that fills thousands of rows with cells
    // of its own does not make and drop a plain cell for each first.
    void SetNewCellFactory(GridNewCellFactory factory) { m_newCellFactory = std::move(factory); }
    CGridCellBase *GetCell(int row, int col) const;

    bool SetItemState(int row, int col, unsigned state);
    unsigned GetItemState(int row, int col) const;
    bool SetItemFormat(int row, int col, unsigned format);
    bool SetItemBkColour(int row, int col, COLORREF colour);
    bool SetItemText(int row, int col, const QString &text);
    QString GetItemText(int row, int col) const;
    bool SetItemTipText(int row, int col, const QString &text);

    // The cells of one row from `first` to `last` become one, drawn by the
    // first over the merged width.
    bool MergeCells(int row, int first, int last);

    void SetSortColumn(int col) { m_sortColumn = col; }
    int GetSortColumn() const { return m_sortColumn; }
    void SetSortAscending(bool ascending) { m_sortAscending = ascending; }
    bool GetSortAscending() const { return m_sortAscending; }

    void SetRedraw(bool allow, bool resetScrollBars = false);

    // The selection is a set of rows (in list mode) or cells; the range
    // bounds it.
    bool IsCellSelected(int row, int col) const;
    CCellRange GetSelectedCellRange() const { return m_selection; }
    // Selects rows first..last, adding them to the selection or replacing it.
    void SelectRows(int first, int last, bool add);
    // Adds rows to the selection or takes them out; the others stay.
    void SetRowsSelected(int first, int last, bool selected);
    bool IsRowSelected(int row) const;
    std::vector<int> GetSelectedRows() const;
    // Rows below the fixed ones go in groups of `rows` that are selected,
    // focused by the keyboard and stepped over together.
    void SetRowGroup(int rows);
    int GetRowGroup() const { return m_rowGroup; }
    void SetFocusCell(int row, int col);
    QPoint GetFocusCell() const { return m_focus; } // (col, row); (-1, -1) none
    void SelectAllCells();
    std::function<void()> onSelectionChanging;
    std::function<void()> onSelectionChanged;

    // Client coordinates are those of the viewport.
    bool GetCellRect(int row, int col, CRect *rect) const;
    bool GetCellOrigin(int row, int col, QPoint *origin) const;
    QPoint ClientToScreen(QPoint p) const;
    QPoint ScreenToClient(QPoint p) const;
    void InvalidateCellRect(int row, int col);

    void SetAlternateColors(bool on) { m_alternateColors = on; }
    bool GetAlternateColors() const { return m_alternateColors; }
    void SetGridLines(bool on) { m_gridLines = on; }
    bool GetGridLines() const { return m_gridLines; }
    void SetFrameFocusCell(bool on) { m_frameFocus = on; }
    bool GetFrameFocusCell() const { return m_frameFocus; }
    void SetShadedPrintOut(bool on) { m_shadedPrint = on; }
    bool GetShadedPrintOut() const { return m_shadedPrint; }
    void SetImageList(const CImageList *list) { m_imageList = list; }
    const CImageList *GetImageList() const { return m_imageList; }

    int GetScrollPos() const;
    void SetScrollPos(int y);
    // Scrolls rows first..last into view; when they do not fit, their top.
    void EnsureRowsVisible(int first, int last);
    // The same, and again whenever one of them grows, until the user
    // scrolls or moves: an opening row slides into view.
    void KeepRowsInView(int first, int last);

    // Notifications with (row, col).
    std::function<void(int, int)> onClick;
    std::function<void(int, int)> onRClick;
    std::function<void(int, int)> onEndEdit;
    std::function<void(int, int, int)> onKeyDown;

    // Row and column under a client point; false outside the cells.
    bool CellFromPoint(QPoint p, int *row, int *col) const;

    // Asks the cell to start editing; a cell that edits calls
    // StartInPlaceEdit.
    bool EditCell(int row, int col, QChar first = QChar());
    // A line edit over the cell with its text (or the first character typed).
    bool StartInPlaceEdit(int row, int col, QChar first);
    // Ends the in-place edit: keeps the text and notifies, or drops it.
    void EndEditing(bool keep = true);
    QLineEdit *Editor() const { return m_editor; }

    // Paints the visible cells into the Dc (client coordinates), then runs
    // the post-paint queue.
    void DrawCells(Dc &dc, const CRect &clip);
    void QueuePostPaint(CGridCellBase *cell) { m_postPaint.push_back(cell); }
    std::size_t PostPaintQueueSize() const { return m_postPaint.size(); }

    // The rows of each page: the header row's height and the pairs of a
    // summary row and its detail row that fit `pageHeight` pixels.
    std::vector<std::vector<int>> PaginateRows(int pageHeight) const;
    // The same for the rows whose cell in `selectionColumn` is selected.
    std::vector<std::vector<int>> PaginateSelectedRows(int pageHeight, int selectionColumn) const;
    // Prints every row (or with selectionColumn >= 0 the selected rows),
    // scaled to the page width, only the pages of the printer's page range
    // when it has one; false when the printer could not start or its file
    // could not be written (then `notStarted` is set) or there is nothing
    // to print.
    bool Print(QPrinter &printer, const GridPrintHeader &header, int selectionColumn = -1, bool *notStarted = nullptr);
    // Asks for a printer or a PDF file (selection or a page range), then
    // prints; a choice of the selection prints the rows whose cell in
    // `selectionColumn` is selected. When the chosen printer or file could
    // not start, `failedOn` gets its name.
    bool PrintWithDialog(const GridPrintHeader &header, int selectionColumn = 1,
                         std::optional<QString> *failedOn = nullptr);
    // The print dialog: sets up the printer and tells whether only the
    // selection is to be printed; false when cancelled. An empty hook
    // restores the window. Tests script it.
    using PrintDialogHook =
        std::function<bool(QPrinter &printer, QWidget *parent, bool *selectionOnly, const QString &fileSuggestion)>;
    static void SetPrintDialogHook(PrintDialogHook hook);
    static HookSlot<PrintDialogHook> &PrintDialogSlot();

    // Removes one row; the rows below move up with their cells, and the
    // selection and the focus follow them.
    bool DeleteRow(int row);

    // Renders every row and column into one image; a null image when it
    // cannot be allocated, never a half-drawn one.
    QImage RenderToImage();
    // The same in bands of at most `bandHeight` rows' pixels: each band is
    // handed over with its top; false when a band cannot be allocated or
    // the sink refuses it.
    bool RenderInBands(int bandHeight, const std::function<bool(const QImage &, int top)> &sink);

    // A Dc that measures text without pixels, for trial draws.
    Dc &MeasureDc() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Row
    {
        int height = 22;
        std::vector<std::unique_ptr<CGridCellBase>> cells;
    };
    // The dotted frame of a list's focus row while the list has the keys.
    void DrawKeyboardFocus(Dc &dc);
    std::unique_ptr<CGridCellBase> NewCell(int row, int col) const;
    void InitCell(CGridCellBase &cell, int row, int col) const;
    void UpdateScrollBars();
    long long RowTop(int row) const;     // in the virtual plane
    long long ColumnLeft(int col) const; // in the virtual plane
    int RowAtY(int y) const;             // client y; -1 none
    int ColumnAtX(int x) const;          // client x; -1 none
    // Runs `apply` between the selection notifications.
    void ChangeSelection(const std::function<void()> &apply);
    void MarkRows(int first, int last, bool selected);
    void UpdateSelectionRange();
    int GroupStart(int row) const;
    int GroupEnd(int row) const;
    // A click's selection: alone, Ctrl toggles, Shift from the anchor.
    void ClickSelect(int row, Qt::KeyboardModifiers modifiers);
    bool HandleKey(QKeyEvent *event);
    bool MoveFocusRow(int key, Qt::KeyboardModifiers modifiers);
    bool EditFocusRow(QChar first);
    void DrawRowRange(Dc &dc, int firstRow, int lastRow, long long top, bool print);
    QPoint CellPoint(int row, int col, QPoint client) const;
    void UpdateToolTip(int row, int col, QPoint client);
    // The tip of a cell without hot rectangles: its tip text as
    // "title<TAB>body", over the whole cell.
    bool CellTip(int row, int col, CRect *rect, QString *title, QString *text) const;
    void ForgetCell(const CGridCellBase *cell);
    // Draws rows into a Dc whose y 0 is the top of `firstRow`.
    void RenderRows(Dc &dc, int firstRow, int lastRow);

    int m_id;
    std::vector<Row> m_rows;
    std::vector<int> m_columnWidths;
    int m_fixedRows = 0;
    bool m_listMode = false;
    std::array<std::unique_ptr<CGridDefaultCell>, 4> m_defaults;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_redraw = true;
    CCellRange m_selection;
    int m_rowGroup = 1;
    int m_anchorRow = -1;
    QPoint m_focus{-1, -1};
    QPoint m_renameOnRelease{-1, -1}; // (col, row)
    int m_keepInView = -1;
    int m_keepInViewLast = -1;
    QPoint m_wheelRest; // eighths of a degree times pixels per notch
    bool m_alternateColors = false;
    bool m_gridLines = true;
    bool m_frameFocus = true;
    bool m_shadedPrint = true;
    const CImageList *m_imageList = nullptr;
    GridNewCellFactory m_newCellFactory;
    std::vector<CGridCellBase *> m_postPaint;
    QPoint m_hover{-1, -1}; // (col, row)
    QPointer<QLineEdit> m_editor;
    QPoint m_editCell{-1, -1};
    struct Tip
    {
        CRect rect;
        QString title;
        QString text;
        bool shown = false;
    } m_tip;
    QTimer m_tipTimer;
    QPoint m_tipPos;
    // The surface outlives the Dc that paints on it.
    mutable QImage m_measureSurface;
    mutable std::unique_ptr<Dc> m_measureDc;
};
