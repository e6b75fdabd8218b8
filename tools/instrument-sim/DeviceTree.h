#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace InstrumentSim {

// The instrument's file system as the simulator shows it: a fixed skeleton
// ("\SD Card\0D020100\measurements\" and a few neighbours) with the
// measurement folder filled from a folder on disk. File bodies stay on disk
// until read; deleting, saving and moving change only this tree, never the
// disk, so a folder of real measurements can be served safely.
class DeviceTree
{
public:
    struct Node
    {
        QString name;
        bool folder = false;
        QString diskPath; // file read from disk, or empty
        QByteArray data;  // file held in memory (saved or built in)
        std::vector<std::unique_ptr<Node>> children;
    };

    // A file body: either bytes in memory or a file on disk to read.
    struct Body
    {
        QByteArray data;
        QString diskPath;
    };

    enum class DeleteResult { Deleted, NotFound, Refused };

    void Build(const QString &rootFolder, bool siblings);

    // The "DIRS" listing: every entry depth-first as
    // flags(4 hex);depth(2 hex);"name"; with the last ';' included.
    QString Listing() const;

    // Device paths are split at backslashes; empty parts are ignored and
    // names compare without regard to case, as on the instrument's FAT card.
    std::optional<Body> FileBody(const QString &devicePath) const;
    DeleteResult Delete(const QString &devicePath, bool refuseNonEmpty);
    bool Save(const QString &devicePath, const QByteArray &data);
    bool Move(const QString &from, const QString &to);

private:
    static QStringList Split(const QString &devicePath);
    Node *Find(const QStringList &parts, Node **parent = nullptr) const;

    std::unique_ptr<Node> m_root = std::make_unique<Node>();
    // The served folder with every link resolved; files outside it are not served.
    QString m_canonicalRoot;
};

} // namespace InstrumentSim
