/*
 * Keeps the project document's bookkeeping: the sorted map of folders keyed by normalised path,
 * the current and remembered folder, the views and command targets that get change messages, the
 * clipboard origin and the title. Every entry point that takes a folder path normalises it before
 * touching the map, so lookups, prefix scans and each folder's own stored path agree on one text.
 * The current and remembered folder pointers are plain pointers, so removing folders clears them
 * through ForgetFolder, while moving keeps them valid because the same objects are re-keyed.
 * Messages go out synchronously through SendAppMessage, to snapshots of the registries.
 */
#include "data/DeviceDoc.h"

#include "platform/OutParam.h"
#include "resources/StringIds.h"

#include "data/DocumentHooks.h"
#include "platform/StringTable.h"

#include <QScopeGuard>

#include <algorithm>

// Example: "data\" gets a leading backslash and becomes "\data\". An empty text gets only the
// leading one: it then has one character, so no trailing one is added, which leaves the root key.
QString NormalizeFolderPath(QString &path)
{
    const QChar backslash(u'\\');
    if (!path.startsWith(backslash)) {
        path.prepend(backslash);
    }
    if (!path.endsWith(backslash) && path.size() > 1) {
        path.append(backslash);
    }
    return path;
}

// Taking the text by value lets callers with const or temporary strings get the normalised key
// without their own text changing.
QString NormalizedFolderPath(QString path)
{
    return NormalizeFolderPath(path);
}

CDeviceDoc::CDeviceDoc() : m_clipboardFormat(RegisterWindowMessage(QStringLiteral("ZADiro-Format"))) {}

CDeviceDoc::~CDeviceDoc()
{
    Clear();
}

// ---------------------------------------------------------------- notification

namespace {

// Destroyed entries are pruned before the duplicate check, so a stale pointer never blocks a
// registration; a null object or one already listed adds nothing.
void Register(std::vector<QPointer<QObject>> &list, QObject *object)
{
    std::erase_if(list, [](const QPointer<QObject> &p) { return p.isNull(); });
    if (object != nullptr && std::find(list.begin(), list.end(), object) == list.end()) {
        list.emplace_back(object);
    }
}

bool Unregister(std::vector<QPointer<QObject>> &list, QObject *object)
{
    const auto found = std::find(list.begin(), list.end(), object);
    // A null object is never reported as known, even when the list still holds a null entry that
    // find would match.
    const bool known = object != nullptr && found != list.end();
    if (known) {
        list.erase(found);
    }
    std::erase_if(list, [](const QPointer<QObject> &p) { return p.isNull(); });
    return known;
}

// Sends to a snapshot of the list: a handler may register or remove
// windows, or destroy one that has not had its turn yet.
void SendToAll(const std::vector<QPointer<QObject>> &list, QObject *sender, unsigned message, WParam wParam)
{
    const std::vector<QPointer<QObject>> recipients = list;
    for (const QPointer<QObject> &recipient : recipients) {
        // The copy's QPointers go null when an earlier handler destroys their window, so such a
        // window is skipped rather than sent to.
        if (!recipient.isNull() && recipient.data() != sender) {
            SendAppMessage(recipient.data(), message, wParam, 0);
        }
    }
}

} // namespace

void CDeviceDoc::AddView(QObject *view)
{
    Register(m_views, view);
}

bool CDeviceDoc::RemoveView(QObject *view)
{
    return Unregister(m_views, view);
}

void CDeviceDoc::AddTarget(QObject *target)
{
    Register(m_targets, target);
}

bool CDeviceDoc::RemoveTarget(QObject *target)
{
    return Unregister(m_targets, target);
}

void CDeviceDoc::UpdateAllViews(QObject *sender, int hint)
{
    // wParam carries -1 as all bits set; handlers cast it back.
    SendToAll(m_views, sender, UM_DOC_CHANGED, static_cast<WParam>(static_cast<std::int64_t>(hint)));
}

void CDeviceDoc::SendToTargets(QObject *sender, unsigned message)
{
    if (message != UM_PASTE) {
        SendToAll(m_targets, sender, message, 0);
        return;
    }
    if (m_relayingPaste) {
        return;
    }
    m_relayingPaste = true;
    // The guard resets the flag even when a handler throws, so later pastes are not dropped for
    // good.
    const auto relayed = qScopeGuard([this] { m_relayingPaste = false; });
    SendToAll(m_targets, sender, message, 0);
}

bool CDeviceDoc::SetModified()
{
    return std::exchange(m_modified, true);
}

// ---------------------------------------------------------------- folders

bool CDeviceDoc::AddFolder(const QString &path, std::unique_ptr<CDeviceData> &folder)
{
    const QString key = NormalizedFolderPath(path);
    // On refusal the caller's unique_ptr still owns the folder.
    if (!folder || m_folders.contains(key)) {
        return false;
    }
    // The key and the folder's own path stay one text, and its setters mark
    // this document.
    folder->SetPath(key);
    folder->SetOwner(this);
    m_folders.emplace(key, std::move(folder));
    return true;
}

bool CDeviceDoc::LookupFolder(const QString &path, CDeviceData **folder) const
{
    CDeviceData *found = LookupFolder(path);
    SetOut(folder, found);
    return found != nullptr;
}

CDeviceData *CDeviceDoc::LookupFolder(const QString &path) const
{
    // Normalising here lets "data", "\data" and "\data\" find the same folder.
    const auto it = m_folders.find(NormalizedFolderPath(path));
    return it != m_folders.end() ? it->second.get() : nullptr;
}

void CDeviceDoc::ForgetFolder(const CDeviceData *folder)
{
    if (folder == nullptr) {
        return;
    }
    // Only the pointers are cleared, by address; the paths stay, so the caller can still tell
    // which folder was current.
    if (m_currentFolder == folder) {
        m_currentFolder = nullptr;
    }
    if (m_rememberedFolder == folder) {
        m_rememberedFolder = nullptr;
    }
}

bool CDeviceDoc::RemoveFolder(const QString &path)
{
    const QString prefix = NormalizedFolderPath(path);
    bool removed = false;
    // Keys below a folder sort right after it.
    auto it = m_folders.lower_bound(prefix);
    // Keys end with a backslash, so the prefix "\a\" matches "\a\x\" but not the sibling "\ab\";
    // the root prefix "\" matches every key and empties the map.
    while (it != m_folders.end() && it->first.startsWith(prefix)) {
        // Forgotten before the erase, which destroys the folder the pointers would still name.
        ForgetFolder(it->second.get());
        it = m_folders.erase(it);
        removed = true;
    }
    return removed;
}

bool CDeviceDoc::MoveFolder(const QString &oldPath, const QString &newPath)
{
    const QString from = NormalizedFolderPath(oldPath);
    const QString to = NormalizedFolderPath(newPath);
    if (!m_folders.contains(from) || m_folders.contains(to)) {
        return false;
    }
    std::vector<QString> moving;
    // The keys are collected first so the map is only changed after every target has been checked.
    for (auto it = m_folders.lower_bound(from); it != m_folders.end() && it->first.startsWith(from); ++it) {
        moving.push_back(it->first);
    }
    // A subfolder must not land on a folder that stays where it is (which
    // would lose one of the two).
    for (const QString &key : moving) {
        // Example: from "\a\", to "\c\", key "\a\x\" gives "\c\x\".
        const QString target = to + key.mid(from.size());
        if (m_folders.contains(target) && std::find(moving.begin(), moving.end(), target) == moving.end()) {
            return false;
        }
    }
    std::vector<std::pair<QString, std::unique_ptr<CDeviceData>>> moved;
    // All moving nodes are extracted before any is inserted, so a target equal to another moving
    // key (moving "\a\" into "\a\b\") finds its slot already free.
    for (const QString &key : moving) {
        auto node = m_folders.extract(key);
        moved.emplace_back(to + key.mid(from.size()), std::move(node.mapped()));
    }
    for (auto &[key, folder] : moved) {
        // The objects themselves move with their unique_ptrs, so the current and remembered folder
        // pointers stay valid; only the stored path must follow the key.
        folder->SetPath(key);
        m_folders.emplace(key, std::move(folder));
    }
    const auto rekey = [&](QString &path) {
        // A stored path below the old key is replaced by its normalised form under the new key;
        // other paths keep their text.
        if (!path.isEmpty() && NormalizedFolderPath(path).startsWith(from)) {
            path = to + NormalizedFolderPath(path).mid(from.size());
        }
    };
    rekey(m_currentFolderPath);
    rekey(m_rememberedFolderPath);
    return true;
}

void CDeviceDoc::Clear()
{
    m_folders.clear();
    m_currentFolder = nullptr;
    m_currentFolderPath.clear();
    m_rememberedFolder = nullptr;
    m_rememberedFolderPath.clear();
}

void CDeviceDoc::SetCurrentFolder(CDeviceData *folder, const QString &path, bool quiet)
{
    if (path != m_currentFolderPath && !m_currentFolderPath.isEmpty() && m_selectedIndex != -1) {
        // This update goes out before the new folder is set, so views still see the old folder,
        // now without a selection. Making a folder current when no path was current yet never
        // resets the index.
        m_selectedIndex = -1;
        UpdateAllViews(nullptr, -1);
    }
    m_currentFolderPath = path;
    m_currentFolder = folder;
    SetModified();
    if (!quiet) {
        UpdateAllViews(nullptr, -1);
    }
}

QString CDeviceDoc::GetCurrentFolderPath()
{
    // The stored path itself is normalised in place, which is why this getter is not const.
    return NormalizeFolderPath(m_currentFolderPath);
}

void CDeviceDoc::SaveCurrentFolder()
{
    m_rememberedFolder = m_currentFolder;
    m_rememberedFolderPath = m_currentFolderPath;
}

void CDeviceDoc::RestoreCurrentFolder()
{
    m_currentFolder = m_rememberedFolder;
    m_currentFolderPath = m_rememberedFolderPath;
    // A second restore without a save in between leaves no current folder and an empty path.
    m_rememberedFolder = nullptr;
    m_rememberedFolderPath.clear();
}

// ---------------------------------------------------------------- series of the current folder

int CDeviceDoc::GetSeriesCount() const
{
    return m_currentFolder != nullptr ? m_currentFolder->GetSeriesCount() : 0;
}

TMeasSeries *CDeviceDoc::GetSeries(int i) const
{
    return m_currentFolder != nullptr ? m_currentFolder->GetSeries(i) : nullptr;
}

QString CDeviceDoc::GetSeriesName(int i) const
{
    return m_currentFolder != nullptr ? m_currentFolder->GetFileName(i) : QString();
}

void CDeviceDoc::SetSeriesName(int i, const QString &name)
{
    if (m_currentFolder != nullptr) {
        m_currentFolder->SetName(i, name);
    }
}

std::uint64_t CDeviceDoc::GetSeriesTime(int i) const
{
    return m_currentFolder != nullptr ? m_currentFolder->GetTime(i) : 0;
}

void CDeviceDoc::SetSeriesTime(int i, std::uint64_t timeStamp)
{
    if (m_currentFolder != nullptr) {
        m_currentFolder->SetTime(i, timeStamp);
    }
}

void CDeviceDoc::RemoveSeries(int i)
{
    if (m_currentFolder != nullptr) {
        m_currentFolder->RemoveSeries(i);
    }
}

std::uint8_t CDeviceDoc::GetSortMode() const
{
    return m_currentFolder != nullptr ? m_currentFolder->GetSortMode() : 0;
}

void CDeviceDoc::SortCurrentFolder(int mode)
{
    if (m_currentFolder != nullptr) {
        m_currentFolder->Sort(mode);
    }
}

bool CDeviceDoc::HasCorrosionSeries() const
{
    if (m_currentFolder == nullptr) {
        return false;
    }
    for (int i = 0; i < m_currentFolder->GetSeriesCount(); ++i) {
        if (m_currentFolder->IsCorrosionSeries(i)) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- clipboard origin

void CDeviceDoc::SetFolderCutPending(bool flag)
{
    // Passing false clears any origin, a series one included.
    m_clipboardOrigin = flag ? EClipboardOrigin::FolderCut : EClipboardOrigin::None;
}

void CDeviceDoc::SetFolderCopyPending(bool flag)
{
    m_clipboardOrigin = flag ? EClipboardOrigin::FolderCopied : EClipboardOrigin::None;
}

void CDeviceDoc::SetSeriesCopyPending()
{
    m_clipboardOrigin = EClipboardOrigin::SeriesCopied;
}

// ---------------------------------------------------------------- title

QString CDeviceDoc::GetTitle(bool nameOnly) const
{
    if (m_projectPath.isEmpty()) {
        // With neither a path nor folders the title is empty.
        return HasFolders() ? LoadResString(IdsUnnamed) : QString();
    }
    if (!nameOnly) {
        return m_projectPath;
    }
    // Example: "/data/site.abc" gives "site.abc", then chopped to "site"; a path without '/' gives
    // an empty name.
    const qsizetype slash = m_projectPath.lastIndexOf(u'/');
    if (slash < 0) {
        return {};
    }
    QString name = m_projectPath.mid(slash + 1);
    if (m_projectPath.contains(u'.')) {
        name.chop(4);
    }
    return name;
}

// ---------------------------------------------------------------- main window

void CDeviceDoc::MergeCorrosion(int i)
{
    // Without a registered hook nothing happens.
    if (const auto hook = GetDocumentHooks().mergeCorrosion) {
        hook(i);
    }
}

void CDeviceDoc::ShowMergedSeries(int i)
{
    // A negative index is refused before the lookup; an index GetSeries cannot resolve, or no
    // current folder, ends here too.
    const TMeasSeries *series = i >= 0 ? GetSeries(i) : nullptr;
    if (series == nullptr) {
        return;
    }
    if (const auto hook = GetDocumentHooks().switchMergedDocument) {
        hook(i, series->mergedDocument);
    }
}
