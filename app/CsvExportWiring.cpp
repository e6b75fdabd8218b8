/*
 * Hooks the measurement list's CSV command up to the CSV export. It hands the page's current
 * folder, the grid's row count, the grid's cell selection and a progress window to the export
 * command, and returns that command's result.
 */
#include "app/CsvExportWiring.h"

#include "app/ExportProgress.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "export/ui/CsvExportCommand.h"
#include "export/ui/RowPairCsvSource.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"

namespace {

std::int64_t ExportCsv(CTabGrid &page)
{
    const CDeviceData *folder = page.Document() != nullptr ? page.Document()->GetCurrentFolder() : nullptr;
    // With no document or no current folder, 1 is returned without exporting.
    if (folder == nullptr) {
        return 1;
    }
    GridCtrl *grid = page.Grid();
    // The progress window appears once the options are chosen.
    CExportProgress progress(&page);
    // The lambdas capture the grid and the local progress window, and are called only while
    // RunInteractive runs.
    CRowPairCsvSource source(
        *folder, grid->GetRowCount(), [grid](int row, int column) { return grid->IsCellSelected(row, column); },
        [&progress](int position, const QString &text) { progress.Report(position, text); });
    return CCsvExportCommand(source).RunInteractive(&page);
}

} // namespace

void InstallCsvExport()
{
    CTabGrid::SetCsvExportHook(ExportCsv);
}
