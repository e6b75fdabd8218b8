/*
 * Run records each series' expanded and chosen flags into m_states and lays the grid out for the
 * options. It then sends the list to the clipboard, writes one plain image per corrosion series,
 * or renders one band per included series into numbered files or one tall image. Restore then puts
 * every series back to its recorded layout. WriteImage encodes through the replaceable encode
 * hook, saves through SafeSave and records each saved path in m_written, which Run opens
 * afterwards when asked. The progress bar runs 0..100 while flags are read, 100..900 while
 * exporting and 910..1000 while restoring.
 */
#include "export/ui/GraphicExportCommand.h"

#include "data/SafeSave.h"
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"
#include "export/ui/ExportBmpDialog.h"
#include "export/ui/ExportFailure.h"
#include "platform/FileException.h"
#include "platform/ShellOpen.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "streams/ZVArchive.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

bool PutOnClipboard(const QImage &image)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Without a clipboard the copy counts as failed, and ToClipboard reports it.
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setImage(image);
    return true;
}

QString WithPath(StringId id, const QString &path)
{
    return FormatTableText(id, {path});
}

void ShowError(StringId id)
{
    ShowMessageBox(id, MB_OK | MB_ICONERROR);
}

int Share(int part, std::int64_t done, std::int64_t count)
{
    // Scales `part` by done/count in 64-bit arithmetic, for example Share(800, 3, 4) = 600; a
    // count of zero or less gives 0 instead of dividing by zero.
    return count <= 0 ? 0 : static_cast<int>(part * done / count);
}

// Copies the rows of a rendered band that fit into the image from row `top`
// on; a band of another width leaves its place black.
void CopyBand(const QImage &band, CRgbImage &image, std::int64_t top)
{
    // A band wider or narrower than the image, or one starting below its last row, copies nothing.
    if (band.width() != image.Width() || top >= image.Height()) {
        return;
    }
    // The band is converted to 24-bit RGB before its rows are copied byte for byte.
    const QImage rgb = band.convertToFormat(QImage::Format_RGB888);
    // Only the rows that still fit are copied: a 40-row band at top 80 of a 100-row image copies
    // 20 rows.
    const auto rows = static_cast<int>(std::min<std::int64_t>(rgb.height(), image.Height() - top));
    for (int y = 0; y < rows; ++y) {
        std::memcpy(image.Row(static_cast<int>(top) + y), rgb.constScanLine(y), image.Stride());
    }
}

bool ToRgbImage(const QImage &band, CRgbImage &image)
{
    // Sized to the band itself, so CopyBand's width check passes and every row fits.
    if (!image.Create(band.width(), band.height())) {
        return false;
    }
    CopyBand(band, image, 0);
    return true;
}

} // namespace

HookSlot<CGraphicExportCommand::TClipboardHook> &CGraphicExportCommand::ClipboardSlot()
{
    // Created once, holding PutOnClipboard until SetClipboardHook replaces it.
    static HookSlot<TClipboardHook> slot(PutOnClipboard);
    return slot;
}

void CGraphicExportCommand::SetClipboardHook(TClipboardHook hook)
{
    ClipboardSlot().Set(std::move(hook));
}

HookSlot<CGraphicExportCommand::TEncodeHook> &CGraphicExportCommand::EncodeSlot()
{
    // Created once, holding ImageEncoder::Encode until SetEncodeHook replaces it.
    static HookSlot<TEncodeHook> slot(ImageEncoder::Encode);
    return slot;
}

void CGraphicExportCommand::SetEncodeHook(TEncodeHook hook)
{
    EncodeSlot().Set(std::move(hook));
}

QString CGraphicExportCommand::NumberedImageName(const QString &chosen, int n)
{
    const qsizetype slash = chosen.lastIndexOf(u'/');
    const qsizetype dot = chosen.lastIndexOf(u'.');
    // A dot counts as the suffix only after the last slash and not as the name's first character.
    // For example, "dir/.hidden" with 1 gives "dir/.hidden1", and "a.b/plan" gives "a.b/plan1".
    const qsizetype cut = dot > slash + 1 ? dot : chosen.size();
    return chosen.left(cut) + QString::number(n) + chosen.mid(cut);
}

QStringList CGraphicExportCommand::FilesToWrite(const TGraphicExportOptions &options) const
{
    // The clipboard target writes no file.
    if (options.target == TGraphicExportOptions::Clipboard) {
        return {};
    }
    const bool dataOnly = options.source == TGraphicExportOptions::DataOnly;
    // Plain images are always numbered per series, even when one file was chosen.
    if (!dataOnly && options.target == TGraphicExportOptions::OneFile) {
        return {options.fileName};
    }
    QStringList files;
    // The header row is dropped by the halving, so 7 rows make 3 series; a negative count makes
    // none.
    const int seriesCount = std::max(m_grid.RowCount(), 0) / 2;
    for (int k = 0; k < seriesCount; ++k) {
        // Reads the grid's live chosen flag, because m_states is filled only when Run starts.
        // Numbers follow the files listed so far, so they stay consecutive over skipped series, as
        // in both loops.
        if ((options.all || m_grid.IsChosen(k)) && (!dataOnly || m_grid.Corrosion(k) != nullptr)) {
            files << NumberedImageName(options.fileName, static_cast<int>(files.size()) + 1);
        }
    }
    return files;
}

int CGraphicExportCommand::RunInteractive(QWidget *parent)
{
    CExportBmpDialog dialog(QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings"), parent, true);
    dialog.SetFileName(LoadResString(IdsKardometerVadaGraphic));
    // Builds the options from the dialog's current choices, so the save question and the final Run
    // see the same options for a name.
    const auto optionsOf = [&dialog](const QString &fileName) {
        TGraphicExportOptions options;
        options.source = dialog.GetSourceKind();
        options.target = dialog.GetTargetKind();
        options.all = dialog.IsAllData();
        options.fileType = dialog.GetFileType();
        options.openAfterExport = dialog.IsOpenAfterExport();
        options.fileName = fileName;
        return options;
    };
    // The dialog checks these names for existing files before it accepts.
    dialog.SetWrittenFiles([&](const QString &name) { return FilesToWrite(optionsOf(name)); });
    if (dialog.exec() != QDialog::Accepted) {
        // Returns 1 on cancel and 0 after Run, whatever Run's outcome.
        return 1;
    }
    Run(optionsOf(dialog.GetFileName()));
    return 0;
}

bool CGraphicExportCommand::Included(int series, const TGraphicExportOptions &options) const
{
    // Needs a series below m_states.size(), which Run sets before any layout.
    return options.all || m_states[static_cast<std::size_t>(series)].chosen;
}

bool CGraphicExportCommand::Expanded(int series, const TGraphicExportOptions &options) const
{
    // HeadersOnly and DataOnly never expand a series; AsIs keeps the recorded state.
    return options.source == TGraphicExportOptions::HeadersAndDetails ||
           (options.source == TGraphicExportOptions::AsIs && m_states[static_cast<std::size_t>(series)].expanded);
}

void CGraphicExportCommand::LayOut(const TGraphicExportOptions &options, int only)
{
    for (int k = 0; k < static_cast<int>(m_states.size()); ++k) {
        // With `only` set, just that series keeps its summary row and the others get height 0.
        const bool shown = only >= 0 ? k == only : Included(k, options);
        m_grid.SetSeriesLayout(k, shown, shown && Expanded(k, options));
    }
}

void CGraphicExportCommand::Run(const TGraphicExportOptions &options)
{
    const CWaitCursorScope busy;
    m_written.clear();
    // The layout calls below change the folder's expanded flags, so the modified flag is cleared
    // afterwards only if it was clear here.
    const bool wasModified = m_grid.IsDocumentModified();
    m_grid.SetEnabled(false);
    m_grid.SetProgress(0, LoadResString(IdsPleaseWaitWhilePreparing));
    // Drawing is off so the layouts made during the export are not painted.
    m_grid.SetRedraw(false);

    const int rows = m_grid.RowCount();
    const int seriesCount = std::max(rows, 0) / 2;
    m_states.assign(static_cast<std::size_t>(seriesCount), {});
    int chosen = 0;
    for (int k = 0; k < seriesCount; ++k) {
        auto &state = m_states[static_cast<std::size_t>(k)];
        state.expanded = m_grid.IsExpanded(k);
        state.chosen = m_grid.IsChosen(k);
        chosen += state.chosen ? 1 : 0;
        // With 7 rows the bar reads 14, 42 and 71.
        m_grid.SetProgress(Share(100, 2 * k + 1, rows), {});
    }
    // With `all`, every series gives an image; otherwise only the chosen ones do.
    const int images = options.all ? seriesCount : chosen;

    // For one file and for the clipboard, the grid first shows every included series. That layout
    // sets the total size ImageLoop allocates, and it is what the clipboard renders.
    if (options.target != TGraphicExportOptions::SeparateFiles) {
        LayOut(options, -1);
    }
    if (options.target == TGraphicExportOptions::Clipboard) {
        ToClipboard();
    } else if (options.source == TGraphicExportOptions::DataOnly) {
        DataOnlyLoop(options);
    } else {
        ImageLoop(options, images);
    }

    // Reached on every path, including after a loop returned on an error it had already shown.
    Restore();
    if (!wasModified) {
        m_grid.ClearDocumentModified();
    }
    QThread::msleep(300); // the finished bar stays in view for a moment
    if (options.openAfterExport) {
        // Holds only files that were actually saved, in the order written.
        for (const QString &file : m_written) {
            ShellOpen(file);
        }
    }
    // Input is accepted again only after the written files have been opened.
    m_grid.SetEnabled(true);
}

void CGraphicExportCommand::ToClipboard()
{
    const QImage image = m_grid.Render();
    if (image.isNull()) {
        ShowError(IdsBitmapCreationFailedBecause);
    } else if (!ClipboardSlot().Call(image)) {
        ShowError(IdsCopyClipboardFailed);
    }
}

void CGraphicExportCommand::ImageLoop(const TGraphicExportOptions &options, int images)
{
    const bool oneFile = options.target == TGraphicExportOptions::OneFile;
    const int format = ImageEncoder::FormatOfFileType(options.fileType);
    // Taken after LayOut(options, -1), so for one file this is the size of all included rows
    // together.
    const std::int64_t width = m_grid.TotalWidth();
    const std::int64_t height = m_grid.TotalHeight();
    CRgbImage whole;
    std::int64_t top = 0;
    int series = -1;
    for (int i = 0; i < images; ++i) {
        // Steps to the next included series, starting from -1.
        do {
            ++series;
        } while (series < static_cast<int>(m_states.size()) && !Included(series, options));
        // Ends the loop when no included series is left.
        if (series >= static_cast<int>(m_states.size())) {
            break;
        }
        LayOut(options, series);
        // In one file only the first band carries the header; Restore shows it again.
        if (oneFile && i > 0) {
            m_grid.ShowHeader(false);
        }
        const QImage band = m_grid.Render();
        // With 4 images, band 2 sets the bar to 100 + 400 = 500.
        m_grid.SetProgress(100 + Share(800, i, images), {});
        if (band.isNull()) {
            ShowError(IdsBitmapCreationFailedBecause);
            return;
        }
        // Each band becomes its own numbered file at once. Any failure ends the export after its
        // message, leaving earlier files written.
        if (!oneFile) {
            const QString path = NumberedImageName(options.fileName, i + 1);
            m_grid.SetProgress(100 + Share(800, i, images), WithPath(IdsExporting, path));
            CRgbImage image;
            if (!ToRgbImage(band, image)) {
                ShowError(IdsEncodingGraphicFileFailed);
                return;
            }
            if (!WriteImage(image, options, path)) {
                return;
            }
            continue;
        }
        m_grid.SetProgress(100 + Share(800, i, images), WithPath(IdsCreating, options.fileName));
        // The whole image is allocated at the first band, after the encoder accepts its size; if
        // either fails, nothing is written.
        if (i == 0 && (!ImageEncoder::Accepts(format, width, height) || !whole.Create(width, height))) {
            ShowError(IdsBitmapCreationFailedBecause);
            return;
        }
        // Bands stack downward from the running top; a band of another width leaves its strip
        // black.
        CopyBand(band, whole, top);
        top += band.height();
    }
    // Written once after the last band; it stays invalid if the loop stopped before the first
    // band.
    if (oneFile && whole.IsValid()) {
        WriteImage(whole, options, options.fileName);
    }
}

void CGraphicExportCommand::DataOnlyLoop(const TGraphicExportOptions &options)
{
    const int format = ImageEncoder::FormatOfFileType(options.fileType);
    // One palette serves every series.
    const CDataOnlyImage::TPalette palette = m_grid.ScalePalette();
    QStringList skipped;
    int n = 0;
    for (int k = 0; k < static_cast<int>(m_states.size()); ++k) {
        const CCorrosionData *store = m_grid.Corrosion(k);
        if (!Included(k, options) || store == nullptr) {
            continue;
        }
        // The number counts every included corrosion series, even one whose image fails, so the
        // names match FilesToWrite and a failed series leaves its number unused.
        ++n;
        const QString path = NumberedImageName(options.fileName, n);
        // Progress here follows the index over all series, not the number of images.
        m_grid.SetProgress(100 + Share(800, k, static_cast<std::int64_t>(m_states.size())),
                           WithPath(IdsExporting, path));
        CRgbImage image;
        // A series whose image cannot be built is only named in the message at the end; the loop
        // goes on.
        if (CDataOnlyImage::Build(*store, palette, format, image) != CDataOnlyImage::Built) {
            skipped << m_grid.SeriesName(k);
            continue;
        }
        // A failed write stops the remaining series.
        if (!WriteImage(image, options, path)) {
            break;
        }
    }
    if (!skipped.isEmpty()) {
        // One message lists every skipped series, shown even after a write failure.
        ShowMessageBox(IdsEncodingGraphicFileFailed,
                       LoadResString(IdsEncodingGraphicFileFailed) + QStringLiteral("\n\n") +
                           skipped.join(QStringLiteral("\n")),
                       MB_OK | MB_ICONERROR);
    }
}

bool CGraphicExportCommand::WriteImage(const CRgbImage &image, const TGraphicExportOptions &options,
                                       const QString &path)
{
    std::vector<std::uint8_t> bytes;
    // An encoder that succeeds but returns no bytes also counts as failed.
    if (!EncodeSlot().Call(image, ImageEncoder::FormatOfFileType(options.fileType), ImageEncoder::DefaultJpegQuality,
                           bytes) ||
        bytes.empty()) {
        ShowError(IdsEncodingGraphicFileFailed);
        return false;
    }
    FileException failure(FileException::None);
    const bool saved = SafeSave::Save(
        path,
        [&](StreamIO::CZVArchive &archive) {
            // Written in pieces that each fit a single write.
            constexpr std::size_t Piece = std::size_t{1} << 30;
            for (std::size_t at = 0; at < bytes.size(); at += Piece) {
                // Each piece is at most 1 GiB, so its length fits the 32-bit count: 2.5 GiB is
                // written as 1, 1 and 0.5 GiB.
                archive.WriteBytes(bytes.data() + at, static_cast<std::uint32_t>(std::min(Piece, bytes.size() - at)));
            }
            return true;
        },
        &failure);
    if (!saved) {
        ShowExportFailure(path, failure, MB_OK);
        return false;
    }
    // Only saved paths are recorded, and only these are opened afterwards.
    m_written << path;
    return true;
}

void CGraphicExportCommand::Restore()
{
    m_grid.ShowHeader(true);
    const auto count = static_cast<std::int64_t>(m_states.size());
    for (int k = 0; k < count; ++k) {
        // Every series is shown again with its recorded expanded flag, undoing the hiding done by
        // LayOut.
        m_grid.SetSeriesLayout(k, true, m_states[static_cast<std::size_t>(k)].expanded);
        m_grid.SetProgress(910 + Share(90, k + 1, count), {});
    }
    // Drawing resumes only once the full layout is back.
    m_grid.SetRedraw(true);
}
