/*
 * Adapts the list page's grid and current folder to the graphics export's interface. Row 0 is the
 * header, and series s uses summary row 2s+1 and detail row 2s+2. Whether a series is chosen comes
 * from the column 4 cells' state. Layout changes set row heights, the gripper and the detail cell,
 * and record expansion in the folder. The progress dialog is made on the first report and
 * destroyed when the page is enabled again.
 */
#include "app/GraphicExportWiring.h"

#include "app/ProgressDlg.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "export/ui/GraphicExportCommand.h"
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "views/Kardo6Scheme.h"

#include <memory>

namespace {

// The list page as the graphics export sees it.
class CTabGridGraphicSource : public IGraphicExportGrid
{
public:
    // The list's own heights follow the user's font: they are taken as they
    // are, so the export shows the rows as the list does and leaves them so.
    CTabGridGraphicSource(CTabGrid &page, CDeviceData &folder)
        : m_page(page), m_grid(*page.Grid()), m_folder(folder), m_headerHeight(m_grid.GetRowHeight(0)),
          m_summaryHeight(m_grid.GetDefaultCell(false, false)->GetHeight())
    {
    }

    int RowCount() const override { return m_grid.GetRowCount(); }
    bool IsChosen(int series) const override
    {
        // Series 3 checks rows 7 and 8. The series counts as chosen if either cell is selected or
        // focused.
        return IsSelectedOrFocused(2 * series + 1) || IsSelectedOrFocused(2 * series + 2);
    }
    bool IsExpanded(int series) const override { return m_folder.IsExpanded(series); }
    void SetSeriesLayout(int series, bool shown, bool expanded) override
    {
        const int summary = 2 * series + 1;
        // Hiding a series sets its summary row height to 0. Showing it restores the height
        // captured at construction.
        m_grid.SetRowHeight(summary, shown ? m_summaryHeight : 0);
        if (auto *gripper = dynamic_cast<CGridCellDetailGripper *>(m_grid.GetCell(summary, 0))) {
            gripper->SetCollapsed(!expanded);
        }
        // The detail row's column 1 cell is expanded or collapsed. The folder's flag is then set
        // to match, so IsExpanded reports the new state.
        if (auto *cell = dynamic_cast<CGridCellSeries *>(m_grid.GetCell(summary + 1, 1))) {
            if (expanded) {
                cell->ExpandRow(true);
            } else {
                cell->CollapseRow(true);
            }
        }
        m_folder.SetExpanded(series, expanded);
    }
    void ShowHeader(bool shown) override { m_grid.SetRowHeight(0, shown ? m_headerHeight : 0); }
    void SetRedraw(bool on) override { m_grid.SetRedraw(on, on); }
    std::int64_t TotalWidth() const override { return m_grid.GetVirtualWidth(); }
    std::int64_t TotalHeight() const override { return m_grid.GetVirtualHeight(); }
    QImage Render() override { return m_grid.RenderToImage(); }
    QString SeriesName(int series) const override
    {
        const TMeasSeries *s = m_folder.GetSeries(series);
        return s != nullptr ? s->name : QString();
    }
    const CCorrosionData *Corrosion(int series) const override
    {
        const TMeasSeries *s = m_folder.GetSeries(series);
        return s != nullptr && s->IsCorrosion() ? s->Corrosion() : nullptr;
    }
    CDataOnlyImage::TPalette ScalePalette() const override
    {
        CDataOnlyImage::TPalette palette{};
        // The nine scale steps 0 to 8 are read from the color scheme into the palette in order.
        for (int step = 0; step < 9; ++step) {
            palette[static_cast<std::size_t>(step)] = GetColorScheme()->GetScaleColor(step, 0);
        }
        return palette;
    }
    bool IsDocumentModified() const override { return m_page.Document() != nullptr && m_page.Document()->IsModified(); }
    void ClearDocumentModified() override
    {
        if (m_page.Document() != nullptr) {
            m_page.Document()->ClearModified();
        }
    }
    void SetEnabled(bool enabled) override
    {
        m_page.setEnabled(enabled);
        // Enabling the page again destroys the progress dialog. A later SetProgress makes a new
        // one.
        if (enabled) {
            m_progress.reset();
        }
    }
    void SetProgress(int position, const QString &text) override
    {
        if (!m_progress) {
            // The dialog is made only when the first progress report arrives.
            m_progress = std::make_unique<CProgressDlg>(&m_page);
        }
        m_progress->SetPos(position);
        if (!text.isEmpty()) {
            m_progress->SetText(text);
        }
    }

private:
    bool IsSelectedOrFocused(int row) const
    {
        const CGridCellBase *cell = m_grid.GetCell(row, 4);
        return cell != nullptr && (cell->GetState() & (GVIS_SELECTED | GVIS_FOCUSED)) != 0;
    }

    CTabGrid &m_page;
    GridCtrl &m_grid;
    CDeviceData &m_folder;
    int m_headerHeight;
    int m_summaryHeight;
    std::unique_ptr<CProgressDlg> m_progress;
};

std::int64_t ExportGraphic(CTabGrid &page)
{
    CDeviceData *folder = page.Document() != nullptr ? page.Document()->GetCurrentFolder() : nullptr;
    // With no document, folder or grid, the hook returns 1 and the export command is not run.
    if (folder == nullptr || page.Grid() == nullptr) {
        return 1;
    }
    CTabGridGraphicSource source(page, *folder);
    return CGraphicExportCommand(source).RunInteractive(&page);
}

} // namespace

void InstallGraphicExport()
{
    CTabGrid::SetGraphicExportHook(ExportGraphic);
}
