/*
 * Turns the selected series of an export source into DXF drawings. TakeSeries narrows the
 * selection to corrosion series and shows the messages that warn about, or end, the command.
 * RunInteractive opens the detail rows of those series and asks for a name; Run takes a path it is
 * given. Write makes one path per series through FileNames and asks the source to build each
 * drawing under a progress window. It sorts the paths into written, too large and failed, and
 * reports the last two groups once the wait cursor is gone.
 */
#include "export/ui/DxfExportCommand.h"

#include "export/ui/ExportFailure.h"
#include "export/ui/SeriesDxf.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <cmath>

namespace {

void Tell(StringId id, const QString &text, unsigned flags)
{
    ShowMessageBox(id, text, flags);
}

void Tell(StringId id)
{
    Tell(id, LoadResString(id), MB_OK);
}

// Any name is taken: the drawings get the extension in its place.
QString ShowFileDialog(QWidget *parent, const TWrittenFiles &writtenFiles)
{
    // The callback returns each answer unchanged, so no name is refused for its suffix.
    // writtenFiles lets the question list the drawings a name would produce.
    return AskSaveFileName(
        parent, QString(), QStringLiteral("dxf"), {QStringLiteral("DXF Files (*.dxf)")},
        [](const QString &answer, int) { return answer; }, writtenFiles);
}

} // namespace

QString CDxfExportCommand::BaseName(const QString &chosenPath)
{
    // A dot counts only after the last slash. "dir/map.dxf" gives "dir/map", "dir.v2/map" stays
    // whole, and a name with no dot is returned unchanged.
    const qsizetype slash = chosenPath.lastIndexOf(u'/');
    const qsizetype dot = chosenPath.lastIndexOf(u'.');
    return dot > slash ? chosenPath.left(dot) : chosenPath;
}

QString CDxfExportCommand::FileName(const QString &base, int k, int n)
{
    // With n 1 the base just gets ".dxf"; otherwise k is appended, so base "map", k 2, n 3 gives
    // "map-2.dxf".
    return n == 1 ? base + QStringLiteral(".dxf") : QStringLiteral("%1-%2.dxf").arg(base).arg(k);
}

bool CDxfExportCommand::TakeSeries(std::vector<int> &taken)
{
    int others = 0;
    for (int series = 0; series < m_source.SeriesCount(); ++series) {
        if (!m_source.IsSelected(series))
            continue;
        if (m_source.IsCorrosion(series))
            taken.push_back(series);
        else
            ++others;
    }
    // Non-corrosion series are always reported. With no corrosion series among the selection, the
    // message ends the command; otherwise the export goes on after the note.
    if (others > 0) {
        Tell(taken.empty() ? IdsNonCorrosionDataSelected : IdsNonCorrosionDataAmong);
        if (taken.empty())
            return false;
    }
    // Reached with nothing taken only when no series at all was selected, since the case with
    // other series already returned.
    if (taken.empty()) {
        Tell(IdsNoDataSelected);
        return false;
    }
    return true;
}

QStringList CDxfExportCommand::FileNames(const QString &chosenPath, int n)
{
    const QString base = BaseName(chosenPath);
    QStringList files;
    for (int k = 1; k <= n; ++k) {
        files << FileName(base, k, n);
    }
    return files;
}

HookSlot<CDxfExportCommand::TFileDialogHook> &CDxfExportCommand::FileDialogSlot()
{
    static HookSlot<TFileDialogHook> slot(ShowFileDialog);
    return slot;
}

int CDxfExportCommand::RunInteractive(QWidget *parent)
{
    std::vector<int> taken;
    if (!TakeSeries(taken))
        return 0;
    // The detail rows open before the question is asked, so the list shows them while the name is
    // chosen.
    m_source.OpenDetailRows(taken);
    const int n = static_cast<int>(taken.size());
    // The hook gets a callback that maps a candidate name to the n files it would produce, so the
    // save question can ask about each of them. An empty answer means Cancel and writes nothing.
    const QString chosen = FileDialogSlot().Call(parent, [n](const QString &name) { return FileNames(name, n); });
    if (!chosen.isEmpty())
        Write(taken, chosen);
    return 0;
}

void CDxfExportCommand::Run(const QString &chosenPath)
{
    std::vector<int> taken;
    if (TakeSeries(taken))
        Write(taken, chosenPath);
}

void CDxfExportCommand::Write(const std::vector<int> &taken, const QString &chosenPath)
{
    m_written.clear();
    m_failed.clear();
    QStringList failures;
    QStringList tooLarge;
    {
        // The wait cursor lives only in this block, so it is gone before either message box below.
        const CWaitCursorScope busy;
        const int n = static_cast<int>(taken.size());
        const QStringList paths = FileNames(chosenPath, n);
        m_source.SetProgress(0, LoadResString(IdsPleaseWaitWhilePreparing));
        for (int k = 1; k <= n; ++k) {
            // The position of drawing k of n as a share of 100, rounded: with n 3 the drawings
            // give 33, 67 and 100.
            m_source.SetProgress(static_cast<int>(std::lround(100.0 / n * k)), {});
            const QString &path = paths[k - 1];
            // Made fresh for each drawing, so a reason from an earlier drawing cannot carry over.
            FileException failure(FileException::None);
            const int result = m_source.BuildSeriesDxf(taken[static_cast<std::size_t>(k - 1)], path, failure);
            if (result == 0) {
                m_written << path;
            } else if (result == SeriesDxfTooLarge) {
                tooLarge << path;
            } else {
                m_failed << path;
                failures << ExportFailureText(path, failure);
            }
        }
        m_source.FinishProgress();
    }

    // All too-large paths share one warning, joined by commas. Failures follow in a separate error
    // message with one reason per path, separated by blank lines.
    if (!tooLarge.isEmpty()) {
        Tell(IdsCouldNotExportedItsDrawing,
             FormatTableText(IdsCouldNotExportedItsDrawing, {tooLarge.join(QStringLiteral(", "))}),
             MB_OK | MB_ICONWARNING);
    }
    if (!m_failed.isEmpty())
        Tell(IdsFailedExportData, failures.join(QStringLiteral("\n\n")), MB_OK | MB_ICONERROR);
}
