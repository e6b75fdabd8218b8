#pragma once

#include "grid/ImageList.h"
#include "platform/HookSlot.h"
#include "platform/draw/DcTypes.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDeviceDoc;
class CGridCellSeries;
class CLocalTimeStampFormat;
class GridCtrl;

// The measurement list: the series of the document's current folder in a
// grid with one header row and two rows per series. Series k owns the
// summary row 2k+1 (texts, the name editable) and the detail row 2k+2 (a
// left edge and one series cell merged over columns 1 to 8, 0 pixels high
// while collapsed).
//
// The page is a view of the document (UM_DOC_CHANGED: -1 refills every row
// with new series cells, a series index rewrites that series' summary row
// and keeps its cell) and a command target (the list messages UM_COPY,
// UM_PASTE, ... sent with wParam 0). It reports the selection on the main
// window's status bar.
class CTabGrid : public QWidget
{
public:
    static constexpr int GridId = 101;
    static constexpr int ColumnCount = 9;
    // Above this many rows the selection is recounted only when forced.
    static constexpr int MaxCountedRows = 40000;
    static constexpr COLORREF BandColour = RGB(188, 224, 232);
    static constexpr COLORREF RowColour = RGB(242, 245, 253);
    static constexpr COLORREF TextColour = RGB(34, 36, 76);

    // Registers the page with the document as a view and a command target.
    CTabGrid(QWidget *ownerView, CDeviceDoc *document, QWidget *parent = nullptr);
    ~CTabGrid() override;

    GridCtrl *Grid() const { return m_grid; }
    CDeviceDoc *Document() const { return m_document; }

    // Empties the grid and lays out the header and the columns; widths are
    // the defaults with resetWidths, else the ones the columns have now.
    void RebuildGrid(bool resetWidths);
    // Every series row (hint -1) or the summary row of series `hint`.
    void FillSeriesRows(int hint);
    void ExpandCollapseAll(bool expand);
    // The folder's sort mode as the header's arrow.
    void UpdateSortIndicator();
    // Recounts the selected series and shows the status text; without
    // `force` a grid of more than MaxCountedRows rows is not recounted.
    void UpdateSelectionStatus(bool force);
    // Selection text, then progress text, to the main window's status bar.
    void SetStatusText();
    QString StatusText() const { return m_selectionText + m_progressText; }
    const std::vector<int> &SavedColumnWidths() const { return m_savedWidths; }

    // The list commands' entry points; each returns the message's result.
    std::int64_t OnCopy();
    std::int64_t OnCut();
    std::int64_t OnPaste();
    std::int64_t OnDelete();
    std::int64_t OnDeleteSelected(bool silent);
    std::int64_t OnSelectAll();
    std::int64_t OnPrint();
    std::int64_t OnExportGraphic();
    std::int64_t OnExportCsv();
    std::int64_t OnExportDxf();

    // The CSV export lives above the list, which only hands it on; the
    // application installs the hook. The export gets the page and returns
    // the message's result (1 when its options were cancelled); without it
    // the command does nothing and returns 1.
    using TCsvExportHook = std::function<std::int64_t(CTabGrid &page)>;
    static void SetCsvExportHook(TCsvExportHook hook);
    static HookSlot<TCsvExportHook> &CsvExportSlot();
    // The graphics export, installed the same way.
    static void SetGraphicExportHook(TCsvExportHook hook);
    static HookSlot<TCsvExportHook> &GraphicExportSlot();
    // The DXF export likewise: it gets the page and returns the message's
    // result; without it the command does nothing and returns 1.
    using TDxfExportHook = std::function<std::int64_t(CTabGrid &page)>;
    static void SetDxfExportHook(TDxfExportHook hook);
    static HookSlot<TDxfExportHook> &DxfExportSlot();
    // What a series may be renamed to: not blank, and a file name on the
    // instrument's card.
    static bool IsValidSeriesName(const QString &name);
    // Opens the detail row of a series (gripper, series cell, the folder's
    // expanded flag) without the trial measurement of a click.
    void OpenDetailRow(int series);

    // The row context menu at a screen point (Cut, Copy, Paste, Delete; the
    // choice is posted to the page); true when an item was chosen.
    bool ShowRowMenu(QPoint screen);
    // "Expand all" / "Collapse all" at the cursor.
    void ShowHeaderMenu();
    // The row menu of the focused series below its name, as the Menu key
    // and Shift+F10 open it.
    void ShowRowMenuAtFocus();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnGridClick(int row, int col);
    void OnGridRClick(int row, int col);
    void SelectForMenu(int row, int col);
    void OnGridSelChanged();
    void OnGridEndLabelEdit(int row, int col);
    void OnGridKeyDown(int row, int key);
    // Opens or closes the detail row below summary row `row` as its gripper
    // shows, and records it in the folder.
    void ApplyGripper(int row);
    void FillDetailRow(int index);
    void FillSummaryTexts(int index, const CLocalTimeStampFormat &stamps);
    void SetSummaryText(int row, int col, const QString &text);
    // Wide enough for a date and time in the user's formats.
    int DateColumnWidth() const;
    static constexpr std::size_t DateColumn = 2;
    // The folder's selected flag of series row/2 from its series cell.
    void StoreRowSelection(int row);
    bool IsSelectedOrFocused(int row, int col) const;
    std::vector<int> ColumnWidths() const;
    // One flag per series: the copy test looks at both rows of a series,
    // the delete test at its summary row only.
    std::vector<std::uint8_t> SeriesMask(bool withDetailRow) const;
    // Removes the series of the mask with their rows, last first, and binds
    // the remaining series cells to their new indexes.
    void DeleteSeries(const std::vector<std::uint8_t> &mask);
    // Summary rows of the selected range whose Rebars cell is selected or
    // focused: the rows a time shift or a unit change applies to.
    std::vector<int> SelectedSummaryRows() const;
    void ShiftSelectedTimes(int row);
    void ChangeSelectedUnits(int row, int col);

    GridCtrl *m_grid = nullptr;
    CImageList m_gripperImages;
    QWidget *m_ownerView;
    CDeviceDoc *m_document;
    std::vector<int> m_savedWidths;
    QString m_progressText;
    QString m_selectionText;
};
