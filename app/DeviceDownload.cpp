#include "app/DeviceDownload.h"

#include "app/DeviceCall.h"
#include "app/ProgressWnd.h"
#include "data/DeviceDoc.h"
#include "data/InstrumentFiles.h"
#include "device/DeviceConnection.h"
#include "device/DeviceFileList.h"
#include "device/DeviceRecords.h"
#include "device/PlatformDevice.h"
#include "device/UpfExplorerModel.h"
#include "device/ZvDevice.h"
#include "device/ui/UpfExplorer.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"
#include "streams/StreamFactory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QString kScratchStream = QStringLiteral("RAM:temp.usd");
constexpr std::uint32_t kScratchFlags = 0x0033; // read and write, created or emptied

// The command's wait cursor; shown only while the command itself works,
// not over the wizard or the browser (the message box shows the normal
// pointer by itself).
class CWaitCursor
{
public:
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor &) = delete;
    CWaitCursor &operator=(const CWaitCursor &) = delete;
};

// Sets the driver's text mode for one scope and switches it off after.
class CUtf8ModeScope
{
public:
    CUtf8ModeScope(Device::CZvDevice &device, bool on) : m_device(device) { m_device.SetUtf8Mode(on); }
    ~CUtf8ModeScope() { m_device.SetUtf8Mode(false); }
    CUtf8ModeScope(const CUtf8ModeScope &) = delete;
    CUtf8ModeScope &operator=(const CUtf8ModeScope &) = delete;

private:
    Device::CZvDevice &m_device;
};

// Marks the one instrument command running: the event loop runs while the
// instrument answers, so a second command could otherwise start meanwhile.
class CRunningCommand
{
public:
    CRunningCommand() : m_first(!s_running) { s_running = true; }
    ~CRunningCommand()
    {
        if (m_first) {
            s_running = false;
            s_progress = nullptr;
        }
    }
    CRunningCommand(const CRunningCommand &) = delete;
    CRunningCommand &operator=(const CRunningCommand &) = delete;

    bool First() const { return m_first; }

    static inline bool s_running = false;
    static inline QPointer<CProgressWnd> s_progress;

private:
    bool m_first;
};

void ShowError(StringId id)
{
    ShowMessageBox(id, MB_OK | MB_ICONERROR);
}

// The progress window's Cancel (its button, Escape, its close, the main
// window's close) cuts a waiting request off at once, as the device layer's
// abort does; every request after it fails at once too.
SDeviceCallCancel CancelThrough(CProgressWnd &progress, Device::CZvDevice *device)
{
    return {&progress, [&progress] { return progress.Cancelled(); },
            [device] {
                if (StreamIO::CIoStream *stream = device->GetStream()) {
                    stream->CancelIo();
                }
            }};
}

// Connects as CDeviceConnection::Connect does, but every instrument call
// runs under the progress window's Cancel: a silent instrument would hold
// the window through each identification and the release. False when the
// user cancelled.
bool ConnectCancellable(QWidget *frame, CDeviceConnection &connection)
{
    if (Device::CZvDevice *device = connection.GetDevice()) {
        bool answers = false;
        {
            CProgressWnd progress(frame, LoadResString(IdsCheckingDeviceConnection), LoadResString(IdsCancel));
            CRunningCommand::s_progress = &progress;
            progress.SetText(QString());
            progress.SetRange(0, 0);
            answers = DeviceCall(CancelThrough(progress, device), [&] { return connection.Verify(); });
            if (progress.Cancelled()) {
                return false;
            }
        }
        if (!answers) {
            connection.Disconnect();
        }
    }
    // A fresh instrument is asked who it is and what it runs (for the
    // firmware check) under the same Cancel.
    bool cancelled = false;
    connection.Connect(true, [&](const std::function<void()> &introduce) {
        CProgressWnd progress(frame, LoadResString(IdsCheckingDeviceConnection), LoadResString(IdsCancel));
        CRunningCommand::s_progress = &progress;
        progress.SetText(QString());
        progress.SetRange(0, 0);
        DeviceCall(CancelThrough(progress, connection.GetDevice()), introduce);
        cancelled = progress.Cancelled();
        return !cancelled;
    });
    return !cancelled;
}

// A request cut off leaves the instrument either idle (it had fallen silent)
// or still sending (it trickled): releasing it after a cancel gets a short
// grace, then is cut off too. The instrument drops its lock by itself later.
template <class Call>
void Release(CProgressWnd &progress, Device::CZvDevice *device, Call &&call)
{
    constexpr qint64 kReleaseGraceMs = 300;
    QElapsedTimer since;
    since.start();
    SDeviceCallCancel cancel = CancelThrough(progress, device);
    cancel.requested = [&progress, since] { return progress.Cancelled() && since.elapsed() >= kReleaseGraceMs; };
    DeviceCall(cancel, std::forward<Call>(call));
}

// The name each downloaded series records as its source.
QString InstrumentName(Device::CZvDevice &device)
{
    if (const auto *platform = dynamic_cast<const Device::CPlatformDevice *>(&device)) {
        TDeviceInfo info;
        platform->GetDeviceInfo(info);
        return info.ident.name;
    }
    return device.GetDisplayName();
}

// Where a chosen entry goes in the project, and how the progress window and
// a failure name it.
struct SEntryNames
{
    QString documentPath;
    QString fileName; // empty for a folder
    QString displayName;
    QString listedName;
};

SEntryNames NamesOfEntry(const QString &entry, const QString &baseFolder, const QString &target)
{
    SEntryNames names;
    names.documentPath = target;
    names.documentPath += entry.startsWith(baseFolder) ? entry.mid(baseFolder.size()) : entry;
    QString folder;
    SplitDevicePath(names.documentPath, &folder, nullptr, nullptr, &names.fileName);
    QString trimmed = names.fileName;
    TrimFileNameIndex(trimmed);
    names.displayName = folder + trimmed;
    // A failure names the file as listed: the trimmed series name is the
    // same for a folder's cover and corrosion files.
    names.listedName = folder + names.fileName;
    return names;
}

} // namespace

CDeviceDownload::CDeviceDownload(QWidget *frame, CDeviceDoc *doc) : CDeviceDownload(frame, doc, DeviceConnection) {}

CDeviceDownload::CDeviceDownload(QWidget *frame, CDeviceDoc *doc, CDeviceConnection &connection)
    : m_frame(frame), m_doc(doc), m_connection(connection)
{
}

CProgressWnd *CDeviceDownload::RunningProgress()
{
    return CRunningCommand::s_progress.data();
}

bool CDeviceDownload::OnDeviceDownload()
{
    if (!m_doc || !m_doc->CloseProject()) {
        return false;
    }
    return DownloadFromDevice(m_doc->GetCurrentFolderPath());
}

bool CDeviceDownload::OnDeviceAdd()
{
    return m_doc && DownloadFromDevice(m_doc->GetCurrentFolderPath());
}

bool CDeviceDownload::DownloadFromDevice(const QString &targetFolder)
{
    CRunningCommand running;
    if (!running.First() || !m_doc || !ConnectCancellable(m_frame, m_connection)) {
        return false;
    }
    Device::CZvDevice *device = m_connection.GetDevice();
    if (!device) {
        return false;
    }
    // The listing's names travel in the listing's text mode: every request
    // about one of them (the browser's deletes, the reads) is sent in that
    // mode, until the command ends.
    const bool newFirmware = m_connection.IsNewFirmware();
    const CUtf8ModeScope utf8(*device, newFirmware);
    QString sourceText;
    QString listing;
    if (!ReadDeviceListing(device, sourceText, listing)) {
        return false;
    }

    QStringList chosen;
    QString baseFolder;
    {
        CUpfExplorer browser(m_frame, listing, Device::CUpfExplorerModel::SettingsKey, m_connection);
        if (browser.DoModal() != 1) {
            DeviceCall([&] { return device->SetRemoteMode(false, 0); });
            return false;
        }
        chosen = browser.GetFullPath(baseFolder);
    }

    CWaitCursor wait;
    const QString target = NormalizedFolderPath(targetFolder);
    const QStringList failed = DownloadChosen(device, newFirmware, chosen, baseFolder, target, sourceText);
    if (!failed.isEmpty()) {
        QString text = LoadResString(IdsDownloadFailed) + u'\n';
        for (const QString &name : failed) {
            text += name + u'\n';
        }
        ShowMessageBox(IdsDownloadFailed, text, MB_OK);
    }
    return true;
}

bool CDeviceDownload::ReadDeviceListing(Device::CZvDevice *device, QString &sourceText, QString &listing)
{
    CWaitCursor wait;
    StringId failure{};
    {
        CProgressWnd progress(m_frame, LoadResString(IdsReadingDeviceListing), LoadResString(IdsCancel));
        CRunningCommand::s_progress = &progress;
        progress.SetText(QString());
        progress.SetRange(0, 0);
        const SDeviceCallCancel cancel = CancelThrough(progress, device);
        if (!DeviceCall(cancel, [&] { return device->SetRemoteMode(true, LockTimeoutMs); })) {
            failure = IdsLockFailed;
        } else {
            sourceText = InstrumentName(*device);
            if (!DeviceCall(cancel, [&] { return device->ListDirectory(0, listing); })) {
                // An unread listing would look like an empty instrument.
                Release(progress, device, [&] { return device->SetRemoteMode(false, 0); });
                failure = IdsListingFailed;
            }
        }
        if (progress.Cancelled()) {
            if (failure == StringId{}) {
                Release(progress, device, [&] { return device->SetRemoteMode(false, 0); });
            }
            return false; // the user's own doing: no error to tell
        }
    }
    if (failure != StringId{}) {
        ShowError(failure);
        return false;
    }
    return true;
}

QStringList CDeviceDownload::DownloadChosen(Device::CZvDevice *device, bool newFirmware, const QStringList &chosen,
                                            const QString &baseFolder, const QString &target, const QString &sourceText)
{
    QStringList failed;
    CProgressWnd progress(m_frame, LoadResString(IdsDownloading), LoadResString(IdsCancel));
    CRunningCommand::s_progress = &progress;
    progress.SetText(QString());
    progress.SetRange(0, int(chosen.size()), 1);
    const SDeviceCallCancel cancel = CancelThrough(progress, device);
    for (const QString &entry : chosen) {
        DeviceCall(cancel, [&] { return m_connection.KeepAlive(); });
        const SEntryNames names = NamesOfEntry(entry, baseFolder, target);
        progress.SetText(names.displayName);
        progress.StepIt();
        if (!progress.PeekAndPump()) {
            break;
        }
        if (entry.isEmpty()) {
            continue;
        }
        std::unique_ptr<StreamIO::CIoStream> stream;
        try {
            stream = StreamIO::OpenStream(kScratchStream, kScratchFlags);
        } catch (const FileException &) {
            failed << names.listedName;
            continue;
        }
        if (names.fileName.isEmpty()) {
            // A chosen folder is made in the project even when empty.
            stream->SeekTo(0);
            m_doc->AddFile(stream, names.documentPath, sourceText, false);
            continue;
        }
        StreamIO::CIoStream *scratch = stream.get();
        const bool read = DeviceCall(cancel, [&] {
            return newFirmware ? device->RequestFile(entry, scratch) : device->ReadFile(scratch, entry);
        });
        if (progress.Cancelled()) {
            break; // the file cut off is neither added nor a failure
        }
        bool added = false;
        if (read) {
            stream->SeekTo(0);
            added = m_doc->AddFile(stream, names.documentPath, sourceText, false);
        }
        if (!added) {
            failed << names.listedName;
        }
    }
    Release(progress, device, [&] { return device->SetRemoteMode(false, 0); });
    m_doc->UpdateAllViews(nullptr, -1);
    return failed;
}

void CDeviceDownload::DeleteAllOnDevice()
{
    CRunningCommand running;
    if (!running.First() || !ConnectCancellable(m_frame, m_connection)) {
        return;
    }
    Device::CZvDevice *device = m_connection.GetDevice();
    if (!device) {
        ShowError(IdsDeleteError);
        return;
    }
    if (ShowMessageBox(LoadResString(IdsConfirmDeleteAll), {}, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
        return;
    }
    CWaitCursor wait;
    bool failed = false;
    bool cancelled = false;
    bool listed = false;
    int deleted = 0;
    TDevFileList entries;
    {
        CProgressWnd progress(m_frame, LoadResString(IdsDeleting), LoadResString(IdsCancel));
        CRunningCommand::s_progress = &progress;
        progress.SetText(QString());
        progress.SetRange(0, 0);
        const SDeviceCallCancel cancel = CancelThrough(progress, device);
        TDeviceLogin login;
        if (!DeviceCall(cancel, [&] { return device->RemoteLogin(login); })) {
            if (!progress.Cancelled()) {
                progress.hide();
                ShowError(IdsDeleteError);
            }
            return;
        }
        if (!DeviceCall(cancel, [&] { return device->SetRemoteMode(true, LockTimeoutMs); })) {
            Release(progress, device, [&] { return device->RemoteLogout(); });
            if (!progress.Cancelled()) {
                progress.hide();
                ShowError(IdsDeleteError);
            }
            return;
        }
        QElapsedTimer sinceRenewal;
        sinceRenewal.start();
        // The listing and the paths sent back must be in one text mode: the
        // mode the download lists in.
        const bool newFirmware = m_connection.IsNewFirmware();
        const CUtf8ModeScope utf8(*device, newFirmware);
        QString listing;
        listed = DeviceCall(cancel, [&] { return device->ListDirectory(0, listing); });
        if (listed) {
            QString root;
            ParseDeviceFileList(listing, QStringLiteral("0D020100"), QStringLiteral("measurements"),
                                {QStringLiteral(".krd"), QStringLiteral(".kcd")}, {0, 1}, 1, entries, root);
            // Deepest first, so that every folder is empty when its turn comes.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const auto &a, const auto &b) { return a->level > b->level; });
            progress.SetRange(0, int(entries.size()), 1);
        }
        for (const auto &entry : entries) {
            progress.StepIt();
            if (!progress.PeekAndPump()) {
                break;
            }
            if (sinceRenewal.elapsed() >= m_renewalMs) {
                DeviceCall(cancel, [&] { return m_connection.KeepAlive(); });
                sinceRenewal.restart();
            }
            const bool gone = DeviceCall(cancel, [&] { return device->DeleteFile(entry->fullPath); });
            if (gone) {
                ++deleted;
            } else if (!progress.Cancelled()) {
                failed = true;
            }
            if (progress.Cancelled()) {
                break; // a file cut off unanswered counts as remaining
            }
        }
        cancelled = progress.Cancelled();
        Release(progress, device, [&] { return device->RemoteLogout(); });
        Release(progress, device, [&] { return device->SetRemoteMode(false, 0); });
    }

    if (cancelled && !listed) {
        return; // nothing was deleted yet
    }
    if (!listed) {
        ShowError(IdsDeleteError);
        return;
    }
    if (cancelled) {
        const int remaining = int(entries.size()) - deleted;
        ShowMessageBox(IdsDeleteCancelled,
                       FormatTableText(LoadResString(IdsDeleteCancelled), {QString::number(remaining)}),
                       MB_OK | MB_ICONWARNING);
    } else if (failed) {
        ShowError(IdsDeleteAllFailed);
    } else {
        ShowMessageBox(IdsDeleteAllDone, MB_OK | MB_ICONINFORMATION);
    }
}
