/*
 * Backs the device browser dialog. Open parses the instrument's listing into m_entries, and Refill
 * rebuilds the visible rows for the current folder from those entries and the two kind filters
 * after every folder or filter change. A QTimer calls Renew, which runs the connection's KeepAlive
 * on an async thread; before any other instrument call, StopKeepAlive cuts that request off and
 * waits for it to end. CollectSelection marks the chosen entries. DeleteSelection deletes marked
 * entries on the instrument, level by level from the deepest, removing rows and entries as it
 * goes, and restarts the timer if it had been running.
 */
#include "device/UpfExplorerModel.h"

#include "data/InstrumentFiles.h"
#include "resources/StringIds.h"

#include "device/DeviceConnection.h"
#include "device/DeviceRecords.h"
#include "device/ZvDevice.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <chrono>

namespace Device {

namespace {

// Value names under m_registryKey that hold the two filter flags.
const QString kCoverValue = QStringLiteral("bOpenCoverFiles");
const QString kCorrosionValue = QStringLiteral("bOpenCorrosionFiles");
// A cut-off that falls between two transfers of a request finds nothing to
// end; it is repeated this often until the request has returned.
constexpr auto kCutOffRepeat = std::chrono::milliseconds(20);

// Ends the request waiting on the instrument at once; the connection is
// made anew by the next one.
void CutOff(CZvDevice *device)
{
    // Cancels pending I/O on the device's stream; without a device or stream this does nothing.
    if (StreamIO::CIoStream *stream = device ? device->GetStream() : nullptr) {
        stream->CancelIo();
    }
}

} // namespace

const QString CUpfExplorerModel::SettingsKey = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

CUpfExplorerModel::CUpfExplorerModel(const QString &listing, const QString &registryKey, CDeviceConnection &connection,
                                     QObject *parent)
    : QAbstractListModel(parent), m_connection(connection), m_listing(listing), m_registryKey(registryKey)
{
    // A failed renewal is not reported: the next one, or the download, will tell.
    QObject::connect(&m_keepAlive, &QTimer::timeout, this, [this] { Renew(); });
}

CUpfExplorerModel::~CUpfExplorerModel()
{
    // A renewal in flight is cut off and waited for here, instead of leaving the future's
    // destructor to block on an instrument that may not answer.
    StopKeepAlive();
}

void CUpfExplorerModel::Open(int keepAliveMs)
{
    LoadFilters();
    QString root;
    ParseDeviceFileList(m_listing, QStringLiteral("0D020100"), QStringLiteral("measurements"),
                        {QStringLiteral(".krd"), QStringLiteral(".kcd")}, {0, 1}, 1, m_entries, root);
    // RelativePath strips this root from entry paths, so m_currentFolder is always relative to it.
    m_rootPath = root;
    m_currentFolder = QStringLiteral("\\");
    Refill();
    // The timer starts only after the first rows are shown; the first renewal comes one interval
    // later.
    m_keepAlive.start(keepAliveMs);
}

void CUpfExplorerModel::StopKeepAlive()
{
    m_keepAlive.stop();
    // The timer is stopped first so no new renewal can start after the cut-off below.
    EndRenewal();
}

void CUpfExplorerModel::Renew()
{
    // One still waiting on a silent instrument is not joined by another.
    if (m_renewal.valid() && m_renewal.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    // A failure (or a throw) is dropped with the result.
    m_renewal = std::async(std::launch::async, [&connection = m_connection] { return connection.KeepAlive(); });
}

void CUpfExplorerModel::EndRenewal()
{
    if (!m_renewal.valid()) {
        return;
    }
    // The do-while cuts off at least once, then again every 20 ms, because a cut-off between two
    // transfers is lost.
    do {
        CutOff(m_connection.GetDevice());
    } while (m_renewal.wait_for(kCutOffRepeat) != std::future_status::ready);
    // Resetting to an empty future lets the next EndRenewal return at once and lets Renew start
    // fresh.
    m_renewal = {};
}

void CUpfExplorerModel::LoadFilters()
{
    // A missing value leaves its filter off.
    const CRegistry registry(m_registryKey);
    registry.ReadBool(kCoverValue, m_showCover);
    registry.ReadBool(kCorrosionValue, m_showCorrosion);
}

void CUpfExplorerModel::SaveFilters() const
{
    const CRegistry registry(m_registryKey);
    registry.WriteBool(kCoverValue, m_showCover);
    registry.WriteBool(kCorrosionValue, m_showCorrosion);
}

int CUpfExplorerModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list: only the invalid root parent has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CUpfExplorerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size())) {
        return {};
    }
    const Row &row = m_rows[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        return row.text;
    }
    if (role == ImageRole) {
        return row.image;
    }
    return {};
}

TDevFile *CUpfExplorerModel::EntryAt(int row) const
{
    // Out-of-range rows give nullptr; CollectSelection relies on this to drop stale row numbers.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)].entry : nullptr;
}

QString CUpfExplorerModel::FolderText() const
{
    QString folder;
    SplitDevicePath(m_currentFolder, &folder, nullptr, nullptr, nullptr);
    return folder;
}

QString CUpfExplorerModel::DisplayName(const TDevFile &entry)
{
    QString parent;
    QString fileName;
    // A folder shows the parent part of its path; a file shows its file name after
    // TrimFileNameIndex.
    SplitDevicePath(entry.fullPath, nullptr, &parent, nullptr, &fileName);
    if (entry.folder) {
        return parent;
    }
    TrimFileNameIndex(fileName);
    return fileName;
}

QString CUpfExplorerModel::RelativePath(const TDevFile &entry) const
{
    // Paths outside the root are returned unchanged.
    return entry.fullPath.startsWith(m_rootPath) ? entry.fullPath.mid(m_rootPath.size()) : entry.fullPath;
}

void CUpfExplorerModel::Refill()
{
    beginResetModel();
    m_rows.clear();
    // Entries of the current folder sit one level below its separator count; for example, "\" has
    // one separator, so level 2 entries are listed.
    const int level = CountPathSeparators(m_currentFolder) + 1;
    auto inFolder = [&](const TDevFile &entry) {
        return entry.level == level && RelativePath(entry).startsWith(m_currentFolder);
    };
    // Folders are added first and are never filtered; files follow in a second pass.
    for (const auto &entry : m_entries) {
        if (entry->folder && inFolder(*entry)) {
            m_rows.push_back({entry.get(), ImageFolder, DisplayName(*entry)});
        }
    }
    for (const auto &entry : m_entries) {
        if (entry->folder || !inFolder(*entry)) {
            continue;
        }
        // A corrosion file follows the corrosion filter; any other file follows the cover filter.
        const bool corrosion = entry->corrosionFile != 0;
        if (corrosion ? m_showCorrosion : m_showCover) {
            m_rows.push_back({entry.get(), corrosion ? ImageCorrosion : ImageCover, DisplayName(*entry)});
        }
    }
    // Folders sort before files (true > false), then rows sort case-insensitively by UTF-16 code
    // unit. The sort is stable, so equal names keep their insertion order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        if (a.entry->folder != b.entry->folder) {
            return a.entry->folder > b.entry->folder;
        }
        const QString left = a.text.toLower();
        const QString right = b.text.toLower();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                            [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
    });
    endResetModel();
}

void CUpfExplorerModel::SetShowCover(bool on)
{
    // Takes effect in the rows at once; it reaches the registry only through SaveFilters.
    m_showCover = on;
    Refill();
}

void CUpfExplorerModel::SetShowCorrosion(bool on)
{
    m_showCorrosion = on;
    Refill();
}

bool CUpfExplorerModel::OpenRow(int row)
{
    const TDevFile *entry = EntryAt(row);
    if (!entry || !entry->folder) {
        return false;
    }
    // Entering a folder makes its root-relative path the current folder, which Refill then lists.
    m_currentFolder = RelativePath(*entry);
    Refill();
    return true;
}

void CUpfExplorerModel::FolderUp()
{
    if (!CanGoUp()) {
        return;
    }
    // Keeps one separator fewer, which drops the last folder of the path.
    TruncatePath(m_currentFolder, CountPathSeparators(m_currentFolder) - 1);
    Refill();
}

int CUpfExplorerModel::CollectSelection(std::vector<int> rows)
{
    // Sorting, deduplicating and dropping invalid rows makes a repeated or stale row count once or
    // not at all.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](int row) { return !EntryAt(row); });
    if (rows.empty()) {
        ShowMessageBox(LoadResString(IdsSelectOne));
        return 0;
    }
    // Marks and ids on every entry are cleared first, so only this call's selection stays marked.
    m_selection.clear();
    for (const auto &entry : m_entries) {
        entry->marked = 0;
        entry->id = -1;
    }
    for (const int row : rows) {
        TDevFile *selected = EntryAt(row);
        selected->id = row;
        if (!selected->folder) {
            m_selection << selected->fullPath;
            selected->marked = 1;
            continue;
        }
        for (const auto &entry : m_entries) {
            // A prefix match on the full path marks the folder itself as well as everything below
            // it.
            if (entry->fullPath.startsWith(selected->fullPath)) {
                m_selection << entry->fullPath;
                entry->marked = 1;
            }
        }
    }
    // This is the count of valid rows, not of marked entries, which can be more when folders are
    // selected.
    return int(rows.size());
}

bool CUpfExplorerModel::Download(const std::vector<int> &rows)
{
    // On an empty selection the message was already shown, and the filters are not stored.
    if (CollectSelection(rows) == 0) {
        return false;
    }
    SaveFilters();
    return true;
}

QStringList CUpfExplorerModel::GetFullPath(QString &folder) const
{
    // The folder is rebuilt from root and current folder on each call; the list is the one from
    // the last CollectSelection.
    folder = m_rootPath + m_currentFolder;
    return m_selection;
}

void CUpfExplorerModel::RemoveRowOf(const TDevFile *entry)
{
    // Only the first matching row goes; an entry hidden by the filters has no row, and nothing
    // changes.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].entry == entry) {
            beginRemoveRows({}, int(row), int(row));
            m_rows.erase(m_rows.begin() + std::ptrdiff_t(row));
            endRemoveRows();
            return;
        }
    }
}

void CUpfExplorerModel::DeleteSelection(const std::vector<int> &rows, IDeleteProgress *progress)
{
    // Only IDYES proceeds; No and Cancel both leave everything as it is.
    if (CollectSelection(rows) == 0 ||
        ShowMessageBox(LoadResString(IdsAskDelete), {}, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
        return;
    }
    int marked = 0;
    int deepest = 0;
    // The marked count sets the progress range, and the deepest level starts the delete loop.
    for (const auto &entry : m_entries) {
        if (entry->marked) {
            ++marked;
            deepest = std::max(deepest, entry->level);
        }
    }
    if (marked == 0) {
        return;
    }
    CZvDevice *device = m_connection.GetDevice();
    if (!device) {
        ShowMessageBox(LoadResString(IdsDeleteError), {}, MB_OK | MB_ICONERROR);
        return;
    }
    const auto cutOff = [device] { CutOff(device); };
    // Through the progress window when there is one, so its Cancel can cut the request off;
    // otherwise the request runs directly.
    const auto call = [&](const std::function<bool()> &request) {
        return progress ? progress->Call(request, cutOff) : request();
    };
    const auto cancelled = [progress] { return progress && progress->Cancelled(); };
    // The renewal must not reach the instrument while a request waits for it.
    const bool renewing = m_keepAlive.isActive();
    StopKeepAlive();
    if (progress) {
        progress->Begin(LoadResString(IdsDeleting), LoadResString(IdsCancel), marked);
    }
    TDeviceLogin login;
    // Login and remote mode must both succeed first. On failure the window closes and the timer
    // resumes, and the error shows only if the user did not cancel.
    if (!call([&] { return device->RemoteLogin(login); }) ||
        !call([&] { return device->SetRemoteMode(true, CDeviceConnection::LockTimeoutMs); })) {
        if (progress) {
            progress->End();
        }
        if (renewing) {
            m_keepAlive.start();
        }
        if (!cancelled()) {
            ShowMessageBox(LoadResString(IdsDeleteError), {}, MB_OK | MB_ICONERROR);
        }
        return;
    }
    bool failed = false;
    bool stopped = false;
    for (int level = deepest; level >= 0 && !stopped; --level) {
        // i advances only when the entry stays, since erasing moves the next entry into slot i.
        for (std::size_t i = 0; i < m_entries.size();) {
            TDevFile *entry = m_entries[i].get();
            if (!entry->marked || entry->level != level) {
                ++i;
                continue;
            }
            if (progress && !progress->Step(LoadResString(IdsDeletingFile) + DisplayName(*entry))) {
                stopped = true;
                break;
            }
            if (call([&] { return device->DeleteFile(entry->fullPath); })) {
                // The row goes while the entry still exists; the erase that follows destroys the
                // entry that the row pointed to.
                RemoveRowOf(entry);
                m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
            } else if (cancelled()) {
                stopped = true; // cut off unanswered: the entry stays
                break;
            } else {
                failed = true;
                ++i;
            }
        }
    }
    // Logout runs after every successful login, even after a cancel; its result is ignored.
    call([&] { return device->RemoteLogout(); });
    if (progress) {
        progress->End();
    }
    // The timer restarts only if it ran before, with its previous interval.
    if (renewing) {
        m_keepAlive.start();
    }
    if (failed) {
        ShowMessageBox(LoadResString(IdsDeleteError), {}, MB_OK | MB_ICONERROR);
    }
}

} // namespace Device
