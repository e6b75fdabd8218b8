#pragma once

#include <QString>
#include <QStringList>

// The most recently opened or saved projects, newest first, kept as "File1"
// .. "File10" under "Software\Zevrak\Kardometer Vada\Recent File List".
class CRecentFileList
{
public:
    static constexpr int MaxEntries = 10;

    explicit CRecentFileList(QString key = DefaultKey());

    static QString DefaultKey();

    // Reads the stored entries (empty values are skipped).
    void Load();
    const QStringList &Entries() const { return m_entries; }

    // Puts `path` first (an equal entry moves up) and stores the list.
    void Add(const QString &path);
    // Drops entry `index` and stores the list; false outside the list.
    bool Remove(int index);

private:
    void Save() const;

    QString m_key;
    QStringList m_entries;
};
