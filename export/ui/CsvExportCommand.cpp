/*
 * Exports measurement series as CSV through a source interface. Run picks the series to take and
 * sends them to one file, to one numbered file per series, or to the clipboard. It then reports
 * any series too large to write and, after an out-of-memory stop, names the series being built.
 * Run and the target methods share m_current, m_tooLarge and m_written, and Run clears the last
 * two at its start. Files are UTF-16LE after a byte-order mark, and clipboard text goes through a
 * replaceable hook.
 */
#include "export/ui/CsvExportCommand.h"

#include "data/SafeSave.h"
#include "export/ui/ExportCsvDialog.h"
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
#include <bit>
#include <new>
#include <stdexcept>

namespace {

void PutOnClipboard(const QString &text)
{
    // If there is no clipboard object, the text is dropped without notice.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

void ShowFailure(const QString &path, const FileException &failure, unsigned buttons, int *answer = nullptr)
{
    const int result = ShowExportFailure(path, failure, buttons);
    if (answer != nullptr) {
        *answer = result;
    }
}

QString Creating(const QString &path)
{
    return FormatTableText(IdsCreating, {path});
}

// UTF-16LE without a terminating zero, in pieces that each fit a write.
void WriteUtf16(StreamIO::CZVArchive &archive, const QString &text)
{
    // 2^20 characters, 2 MiB per write, keeps each byte count well inside uint32_t.
    constexpr qsizetype Piece = 1 << 20;
    for (qsizetype at = 0; at < text.size(); at += Piece) {
        const qsizetype count = std::min(Piece, text.size() - at);
        // QString already holds UTF-16 in native order, so little-endian hosts write it directly.
        // Other hosts build each unit's low byte, then its high byte.
        if constexpr (std::endian::native == std::endian::little) {
            archive.WriteBytes(text.utf16() + at, static_cast<std::uint32_t>(count * 2));
        } else {
            QByteArray bytes(count * 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < count; ++i) {
                const char16_t c = text[at + i].unicode();
                bytes[2 * i] = static_cast<char>(c & 0xFF);
                bytes[2 * i + 1] = static_cast<char>(c >> 8);
            }
            archive.WriteBytes(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
        }
    }
}

void WriteByteOrderMark(StreamIO::CZVArchive &archive)
{
    // The bytes FF FE mark the file as UTF-16LE.
    const unsigned char mark[2] = {0xFF, 0xFE};
    archive.WriteBytes(mark, 2);
}

int Share(int part, std::size_t done, std::size_t count)
{
    // Widening to long long keeps part times done from overflowing. With part 950, done 3 and
    // count 4, the bar is at 712.
    return count == 0 ? 0 : static_cast<int>(part * static_cast<long long>(done) / static_cast<long long>(count));
}

} // namespace

HookSlot<CCsvExportCommand::TClipboardHook> &CCsvExportCommand::ClipboardSlot()
{
    // Built once on first use, with PutOnClipboard as its function, so every call shares one slot.
    static HookSlot<TClipboardHook> slot(PutOnClipboard);
    return slot;
}

void CCsvExportCommand::SetClipboardHook(TClipboardHook hook)
{
    ClipboardSlot().Set(std::move(hook));
}

QString CCsvExportCommand::Separator()
{
    return QStringLiteral("\r\n") + QString(29, u'-') + QStringLiteral("\r\n");
}

QString CCsvExportCommand::NumberedFileName(const QString &chosen, int n)
{
    // Takes the last four characters as the extension: "data.csv" with 2 gives "data2.csv".
    return chosen.left(chosen.size() - 4) + QString::number(n) + chosen.right(4);
}

std::vector<int> CCsvExportCommand::TakenSeries(bool all) const
{
    std::vector<int> taken;
    // Indices come in list order, so files and clipboard parts follow the list.
    for (int k = 0, n = m_source.SeriesCount(); k < n; ++k) {
        if (all || m_source.IsSelected(k)) {
            taken.push_back(k);
        }
    }
    return taken;
}

bool CCsvExportCommand::SeriesText(int series, const TCsvExportOptions &options, QString &text)
{
    text.clear();
    // Set before building so the out-of-memory message can name the series. A name is listed only
    // once, however often it fails.
    m_current = m_source.SeriesName(series);
    if (m_source.AppendSeriesText(series, text, options.detailed, options.raw) == ESeriesCsvResult::TooLarge) {
        if (!m_tooLarge.contains(m_source.SeriesName(series))) {
            m_tooLarge << m_source.SeriesName(series);
        }
        return false;
    }
    return true;
}

QStringList CCsvExportCommand::FilesToWrite(const TCsvExportOptions &options) const
{
    switch (options.target) {
    case TCsvExportOptions::OneFile: return {options.fileName};
    case TCsvExportOptions::Clipboard: return {};
    default: break;
    }
    QStringList files;
    const auto count = static_cast<int>(TakenSeries(options.all).size());
    for (int n = 1; n <= count; ++n) {
        files << NumberedFileName(options.fileName, n);
    }
    return files;
}

int CCsvExportCommand::RunInteractive(QWidget *parent)
{
    CExportCsvDialog dialog(QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings"), parent);
    dialog.SetFileName(LoadResString(IdsKardometerVadaData));
    dialog.SetDetailedDataCaption(LoadResString(IdsExportDetailedCoverData));
    // The lambda reads the dialog on each call, so the file list the dialog asks about matches its
    // current choices.
    const auto optionsOf = [&dialog](const QString &fileName) {
        TCsvExportOptions options;
        options.target = dialog.GetTargetKind();
        options.all = dialog.IsAllData();
        options.detailed = dialog.IsDetailedData();
        options.raw = dialog.IsRawData();
        options.openAfterExport = dialog.IsOpenAfterExport();
        options.fileName = fileName;
        return options;
    };
    dialog.SetWrittenFiles([&](const QString &name) { return FilesToWrite(optionsOf(name)); });
    if (dialog.exec() != QDialog::Accepted) {
        return 1;
    }
    Run(optionsOf(dialog.GetFileName()));
    return 0;
}

void CCsvExportCommand::Run(const TCsvExportOptions &options)
{
    // The busy cursor lasts for the whole run, messages included.
    const CWaitCursorScope busy;
    m_written.clear();
    m_tooLarge.clear();
    m_source.SetProgress(0, LoadResString(IdsPleaseWaitWhilePreparing));
    bool outOfMemory = false;
    try {
        const std::vector<int> taken = TakenSeries(options.all);
        switch (options.target) {
        case TCsvExportOptions::OneFile: ToOneFile(options, taken); break;
        case TCsvExportOptions::Clipboard: ToClipboard(options, taken); break;
        default: ToSeparateFiles(options, taken); break;
        }
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    } catch (const std::length_error &) {
        outOfMemory = true; // a text longer than a string can hold
    }
    // The too-large warning comes before the out-of-memory error, so series skipped before the
    // stop are still named.
    if (!m_tooLarge.isEmpty()) {
        ShowMessageBox(IdsCouldNotExportedIts,
                       FormatTableText(IdsCouldNotExportedIts, {m_tooLarge.join(QStringLiteral(", "))}),
                       MB_OK | MB_ICONWARNING);
    }
    if (outOfMemory) {
        // Stop, open nothing; the files already written stay.
        ShowMessageBox(IdsThereNotEnoughMemory, FormatTableText(IdsThereNotEnoughMemory, {m_current}),
                       MB_OK | MB_ICONERROR);
        return;
    }
    m_source.SetProgress(1000, {});
    QThread::msleep(300); // the finished bar stays in view for a moment
    // m_written holds only files saved completely; a clipboard export has nothing to open.
    if (options.openAfterExport && options.target != TCsvExportOptions::Clipboard) {
        for (const QString &file : m_written) {
            ShellOpen(file);
        }
    }
}

void CCsvExportCommand::ToOneFile(const TCsvExportOptions &options, const std::vector<int> &taken)
{
    const QString &path = options.fileName;
    FileException failure(FileException::None);
    bool outOfMemory = false;
    const bool saved = SafeSave::Save(
        path,
        [&](StreamIO::CZVArchive &archive) {
            WriteByteOrderMark(archive);
            QString text;
            bool first = true;
            // Progress runs to 950 of 1000 here. 'first' turns false only after a series is
            // written, so a skipped series leaves no separator behind.
            for (std::size_t done = 0; done < taken.size(); ++done) {
                m_source.SetProgress(Share(950, done, taken.size()), Creating(path));
                try {
                    if (!SeriesText(taken[done], options, text)) {
                        continue;
                    }
                } catch (const std::bad_alloc &) {
                    // Caught here so the callback returns false and SafeSave::Save finishes before
                    // the error leaves this method.
                    outOfMemory = true;
                    return false;
                }
                if (!first) {
                    WriteUtf16(archive, Separator());
                }
                first = false;
                WriteUtf16(archive, text);
            }
            return true;
        },
        &failure);
    if (outOfMemory) {
        throw std::bad_alloc(); // told as for the other targets; the old file stays
    }
    if (!saved) {
        ShowFailure(path, failure, MB_OK);
        return;
    }
    m_written << path;
}

void CCsvExportCommand::ToSeparateFiles(const TCsvExportOptions &options, const std::vector<int> &taken)
{
    int n = 1;
    QString text;
    for (std::size_t done = 0; done < taken.size(); ++done) {
        // The number comes from n, not from done. If the second of three series is too large, the
        // third is written with number 2.
        const QString path = NumberedFileName(options.fileName, n);
        m_source.SetProgress(Share(990, done, taken.size()), Creating(path));
        if (!SeriesText(taken[done], options, text)) {
            continue;
        }
        // Retry saves again, and Ignore skips this file but still uses up its number. Abort, or
        // any other answer, ends the export and leaves later series unwritten.
        for (;;) {
            FileException failure(FileException::None);
            const bool saved = SafeSave::Save(
                path,
                [&](StreamIO::CZVArchive &archive) {
                    WriteByteOrderMark(archive);
                    WriteUtf16(archive, text);
                    return true;
                },
                &failure);
            if (saved) {
                m_written << path;
                break;
            }
            int answer = IDABORT;
            ShowFailure(path, failure, MB_ABORTRETRYIGNORE, &answer);
            if (answer == IDRETRY) {
                continue;
            }
            if (answer == IDIGNORE) {
                break;
            }
            return;
        }
        ++n;
    }
}

void CCsvExportCommand::ToClipboard(const TCsvExportOptions &options, const std::vector<int> &taken)
{
    // Each series' text is built once, straight into the one text; the
    // sizes are checked first, so a series too large is never built.
    m_source.SetProgress(0, Creating(options.fileName));
    QString all;
    bool first = true;
    for (std::size_t done = 0; done < taken.size(); ++done) {
        m_source.SetProgress(Share(1000, done, taken.size()), Creating(options.fileName));
        // Truncating to this size removes the separator and any partial text of a series found too
        // large, so the text holds only whole series.
        const qsizetype before = all.size();
        if (!first) {
            all += Separator();
        }
        m_current = m_source.SeriesName(taken[done]);
        if (m_source.AppendSeriesText(taken[done], all, options.detailed, options.raw) == ESeriesCsvResult::TooLarge) {
            all.truncate(before);
            if (!m_tooLarge.contains(m_current)) {
                m_tooLarge << m_current;
            }
            continue;
        }
        first = false;
    }
    // Every semicolon becomes a tab, including any inside the series text itself.
    all.replace(u';', u'\t');
    // Goes through the hook slot, so a test hook replaces the clipboard.
    ClipboardSlot().Call(all);
}
