/*
 * Installs a hook so that the list page's DXF command exports from the current folder. Selection
 * is read from the page's grid. A callback opens the detail rows of the series the source passes
 * and repaints the page. Progress goes to a window made on the first report and closed when the
 * source asks.
 */
#include "app/DxfExportWiring.h"

#include "app/ExportProgress.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "export/ui/DxfExportCommand.h"
#include "export/ui/RowPairDxfSource.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"

namespace {

std::int64_t ExportDxf(CTabGrid &page)
{
    const CDeviceData *folder = page.Document() != nullptr ? page.Document()->GetCurrentFolder() : nullptr;
    // With no document or no current folder, the hook returns 0 and no export runs.
    if (folder == nullptr) {
        return 0;
    }
    GridCtrl *grid = page.Grid();
    CExportProgress progress(&page);
    CRowPairDxfSource source(
        *folder, grid->GetRowCount(), [grid](int row, int column) { return grid->IsCellSelected(row, column); },
        [&page](const std::vector<int> &series) {
            for (const int s : series) {
                page.OpenDetailRow(s);
            }
            page.update();
        },
        [&progress](int position, const QString &text) { progress.Report(position, text); },
        [&progress] { progress.Close(); });
    return CDxfExportCommand(source).RunInteractive(&page);
}

} // namespace

void InstallDxfExport()
{
    CTabGrid::SetDxfExportHook(ExportDxf);
}
