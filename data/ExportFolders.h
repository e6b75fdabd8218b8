#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The folders of one export below the target the user chose, looked at and
// made without following any link below that target: names come from
// instruments and project files, and a link planted among them must not
// carry a file elsewhere. The target itself may be a link; it is resolved
// once, when this object is made.
class CExportFolders
{
public:
    enum NState {
        Clear,     // what exists is real folders (and no link at the file)
        Link,      // a symbolic link in the way
        NotFolder, // a file where a folder is to be, or a folder at the file
    };

    explicit CExportFolders(QString target);
    ~CExportFolders();
    CExportFolders(const CExportFolders &) = delete;
    CExportFolders &operator=(const CExportFolders &) = delete;

    // Walks the levels of parts that exist already, and then the file names
    // in the innermost one when it exists. Makes nothing. fileIndex: the
    // file in the way, -1 when it is a folder level.
    NState Check(const QStringList &parts, const QStringList &fileNames, qsizetype *fileIndex) const;

    // Makes the target (with its missing levels) and every missing level of
    // parts below it; returns an open descriptor of the innermost folder,
    // valid while this object lives, or -1 (state tells why: Link or
    // NotFolder, Clear for any other failure).
    int Make(const QStringList &parts, NState *state);

private:
    // The target's descriptor, opened on first use; -1 when it is missing.
    int Target(bool create);
    bool StaysInside(int folderFd) const;

    QString m_target;
    QString m_realTarget;
    int m_targetFd = -1;
    std::vector<int> m_open; // descriptors handed out by Make
};
