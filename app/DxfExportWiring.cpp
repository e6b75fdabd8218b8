#include "app/DxfExportWiring.h"

#include "app/ProgressDlg.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "export/ui/DxfExportCommand.h"
#include "export/ui/RowPairDxfSource.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"

#include <memory>

namespace {

std::int64_t ExportDxf(CTabGrid &page)
{
    const CDeviceData *folder = page.Document() != nullptr ? page.Document()->GetCurrentFolder() : nullptr;
    if (folder == nullptr) {
        return 0;
    }
    GridCtrl *grid = page.Grid();
    std::unique_ptr<CProgressDlg> progress;
    CRowPairDxfSource source(
        *folder, grid->GetRowCount(), [grid](int row, int column) { return grid->IsCellSelected(row, column); },
        [&page](const std::vector<int> &series) {
            for (const int s : series) {
                page.OpenDetailRow(s);
            }
            page.update();
        },
        [&](int position, const QString &text) {
            if (!progress) {
                progress = std::make_unique<CProgressDlg>(&page);
            }
            progress->SetPos(position);
            if (!text.isEmpty()) {
                progress->SetText(text);
            }
        },
        [&progress] { progress.reset(); });
    return CDxfExportCommand(source).RunInteractive();
}

} // namespace

void InstallDxfExport()
{
    CTabGrid::SetDxfExportHook(ExportDxf);
}
