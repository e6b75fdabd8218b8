/*
 * Keeps a list of at most MaxEntries paths in memory and mirrors it to numbered registry string
 * values under m_key; Add and Remove rewrite every slot.
 */
#include "app/RecentFileList.h"

#include "platform/Registry.h"

namespace {
QString ValueName(int index)
{
    // Index 0 is stored as "File1".
    return QStringLiteral("File%1").arg(index + 1);
}
} // namespace

CRecentFileList::CRecentFileList(QString key) : m_key(std::move(key)) {}

QString CRecentFileList::DefaultKey()
{
    return QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Recent File List");
}

void CRecentFileList::Load()
{
    m_entries.clear();
    const CRegistry registry(m_key);
    for (int i = 0; i < MaxEntries; ++i) {
        QString path;
        // Empty values, missing values and repeats of an earlier path are skipped.
        if (registry.ReadString(ValueName(i), path) && !path.isEmpty() && !m_entries.contains(path)) {
            m_entries << path;
        }
    }
}

void CRecentFileList::Add(const QString &path)
{
    if (path.isEmpty()) {
        return;
    }
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > MaxEntries) {
        m_entries.removeLast();
    }
    Save();
}

bool CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_entries.size()) {
        return false;
    }
    m_entries.removeAt(index);
    Save();
    return true;
}

void CRecentFileList::Save() const
{
    const CRegistry registry(m_key);
    for (int i = 0; i < MaxEntries; ++i) {
        // Slots past the end of the list are written empty, overwriting what a longer list left
        // there; Load skips them.
        registry.WriteString(ValueName(i), i < m_entries.size() ? m_entries[i] : QString());
    }
}
