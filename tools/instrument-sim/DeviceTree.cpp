/*
 * Builds the simulated instrument's file tree, turns it into a flat listing, and resolves
 * backslash paths against it for reading, deleting, saving and moving. Build lays down a fixed
 * skeleton and, through Fill, mirrors a disk folder below the measurements node. Disk files keep
 * only their path, and Servable checks them both when they are listed and again in FileBody before
 * their bytes are handed out. Find is the lookup every other operation shares: starting from the
 * root's own name, it matches each path part case-insensitively against one level of children.
 * Edits only rearrange nodes in memory.
 */
#include "tools/instrument-sim/DeviceTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace InstrumentSim {

namespace {

// Flags value written in a folder's listing entry; files get 0.
constexpr int kFolderFlag = 0x1000;
// Deepest level filled or listed. The listing writes depth as two hex digits, so 0xFF is the
// largest value that fits.
constexpr int kMaxDepth = 0xFF;

// A FAT card cannot hold these, and the listing could not carry them.
bool NameFitsListing(const QString &name)
{
    // Refuses any name holding a quote, a backslash or a control character below 0x20. Such
    // entries are skipped while filling, and such names are refused for saved or moved files.
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c == u'"' || c == u'\\' || c.unicode() < 0x20; });
}

std::unique_ptr<DeviceTree::Node> Folder(const QString &name)
{
    auto node = std::make_unique<DeviceTree::Node>();
    node->name = name;
    node->folder = true;
    return node;
}

std::unique_ptr<DeviceTree::Node> MemoryFile(const QString &name, const QByteArray &data)
{
    auto node = std::make_unique<DeviceTree::Node>();
    node->name = name;
    node->data = data;
    return node;
}

// Only regular files whose every link resolves inside the served folder
// (given canonical) are shown or read: a link out of it, a device, a pipe or
// a socket would hand out or block on something nobody chose to serve.
bool Servable(const QString &diskPath, const QString &canonicalRoot)
{
    // An empty root, meaning no folder was given or it could not be resolved, serves nothing.
    if (canonicalRoot.isEmpty()) {
        return false;
    }
    // canonicalFilePath follows every link and gives an empty string for a path that does not
    // exist, which then fails the prefix test.
    const QString resolved = QFileInfo(diskPath).canonicalFilePath();
    // The trailing slash stops a sibling such as "/data/meas2" from passing as inside
    // "/data/meas".
    const QString prefix = canonicalRoot.endsWith(u'/') ? canonicalRoot : canonicalRoot + u'/';
    if (!resolved.startsWith(prefix)) {
        return false;
    }
    struct stat st
    {};
    // stat looks at the target of the resolved path; only a regular file passes.
    return ::stat(QFile::encodeName(resolved).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void Fill(DeviceTree::Node &folder, const QString &diskFolder, const QString &canonicalRoot, int depth)
{
    // depth is the level the new children will be listed at, so a tree filled from 3 stops adding
    // entries below level 255.
    if (depth > kMaxDepth) {
        return;
    }
    // Hidden entries are included, and sorting by name fixes their order in the listing.
    const QFileInfoList entries =
        QDir(diskFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : entries) {
        if (!NameFitsListing(info.fileName())) {
            continue;
        }
        // Linked folders are never entered (they may leave the root or loop).
        const bool folderNode = info.isDir() && !info.isSymLink();
        // Real folders are kept without the Servable test; files that fail it are left out of the
        // tree.
        if (!folderNode && !Servable(info.filePath(), canonicalRoot)) {
            continue;
        }
        auto node = std::make_unique<DeviceTree::Node>();
        node->name = info.fileName();
        node->folder = folderNode;
        if (node->folder) {
            Fill(*node, info.filePath(), canonicalRoot, depth + 1);
        } else {
            // Only the path is kept; the bytes are read when the file is asked for.
            node->diskPath = info.filePath();
        }
        folder.children.push_back(std::move(node));
    }
}

void List(const DeviceTree::Node &node, int depth, QString &out)
{
    if (depth > kMaxDepth) {
        return;
    }
    // Each entry is the flags and depth in upper-case hex, then the quoted name. For example, the
    // measurements folder at depth 2 gives 1000;02;"measurements";. toUpper runs before the name
    // is appended, so names keep their case.
    out += QStringLiteral("%1;%2;")
               .arg(node.folder ? kFolderFlag : 0, 4, 16, QLatin1Char('0'))
               .arg(depth, 2, 16, QLatin1Char('0'))
               .toUpper();
    out += u'"' + node.name + QStringLiteral("\";");
    // Children follow their parent directly, which gives depth-first order.
    for (const auto &child : node.children) {
        List(*child, depth + 1, out);
    }
}

} // namespace

// Replaces the whole tree, so every delete, save and move made earlier is dropped.
void DeviceTree::Build(const QString &rootFolder, bool siblings)
{
    // The root node is the card itself, listed at depth 0.
    m_root = Folder(QStringLiteral("SD Card"));
    if (siblings) {
        auto system = Folder(QStringLiteral("System"));
        system->children.push_back(MemoryFile(QStringLiteral("boot.cfg"), "boot=1\r\n"));
        m_root->children.push_back(std::move(system));
    }
    auto family = Folder(QStringLiteral("0D020100"));
    auto measurements = Folder(QStringLiteral("measurements"));
    // An empty or unresolvable folder leaves measurements empty and makes every disk path
    // unservable.
    m_canonicalRoot = rootFolder.isEmpty() ? QString() : QFileInfo(rootFolder).canonicalFilePath();
    if (!m_canonicalRoot.isEmpty()) {
        // Children of measurements sit at depth 3: the card is 0, the family folder 1 and
        // measurements 2.
        Fill(*measurements, m_canonicalRoot, m_canonicalRoot, 3);
    }
    family->children.push_back(std::move(measurements));
    if (siblings) {
        auto settings = Folder(QStringLiteral("settings"));
        settings->children.push_back(MemoryFile(QStringLiteral("user.cfg"), "units=metric\r\n"));
        family->children.push_back(std::move(settings));
    }
    m_root->children.push_back(std::move(family));
}

QString DeviceTree::Listing() const
{
    QString out;
    List(*m_root, 0, out);
    return out;
}

QStringList DeviceTree::Split(const QString &devicePath)
{
    // For example, \SD Card\\x.txt gives the two parts "SD Card" and "x.txt".
    return devicePath.split(u'\\', Qt::SkipEmptyParts);
}

DeviceTree::Node *DeviceTree::Find(const QStringList &parts, Node **parent) const
{
    // The first part must name the root itself; an empty path finds nothing.
    if (parts.isEmpty() || parts.front().compare(m_root->name, Qt::CaseInsensitive) != 0) {
        return nullptr;
    }
    Node *up = nullptr;
    Node *node = m_root.get();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // The first child whose name matches without regard to case is taken.
        const auto it = std::find_if(node->children.begin(), node->children.end(), [&](const auto &c) {
            return c->name.compare(parts[i], Qt::CaseInsensitive) == 0;
        });
        if (it == node->children.end()) {
            return nullptr;
        }
        up = node;
        node = it->get();
    }
    // The parent is written only on success, and it stays null when the path names the root.
    if (parent) {
        *parent = up;
    }
    return node;
}

std::optional<DeviceTree::Body> DeviceTree::FileBody(const QString &devicePath) const
{
    const Node *node = Find(Split(devicePath));
    if (!node || node->folder) {
        return std::nullopt;
    }
    // The disk may have changed since the listing was made.
    if (!node->diskPath.isEmpty() && !Servable(node->diskPath, m_canonicalRoot)) {
        return std::nullopt;
    }
    // A disk file yields its path with empty data; a memory file yields its bytes with an empty
    // path.
    return Body{node->data, node->diskPath};
}

DeviceTree::DeleteResult DeviceTree::Delete(const QString &devicePath, bool refuseNonEmpty)
{
    Node *parent = nullptr;
    Node *node = Find(Split(devicePath), &parent);
    if (!node) {
        return DeleteResult::NotFound;
    }
    // A null parent means the path named the card. A non-empty folder is refused only when
    // refuseNonEmpty is set; otherwise it goes with its whole subtree.
    if (!parent || (refuseNonEmpty && node->folder && !node->children.empty())) {
        return DeleteResult::Refused; // the card itself cannot go
    }
    auto &siblings = parent->children;
    // node was found among parent's children, so find_if reaches it here.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [node](const auto &c) { return c.get() == node; }));
    return DeleteResult::Deleted;
}

bool DeviceTree::Save(const QString &devicePath, const QByteArray &data)
{
    QStringList parts = Split(devicePath);
    // A path needs a folder part and a file name, so "\SD Card" alone is refused.
    if (parts.size() < 2 || !NameFitsListing(parts.back())) {
        return false;
    }
    const QString name = parts.takeLast();
    Node *folder = Find(parts);
    if (!folder || !folder->folder) {
        return false;
    }
    for (auto &child : folder->children) {
        if (child->name.compare(name, Qt::CaseInsensitive) == 0) {
            if (child->folder) {
                return false;
            }
            // Clearing diskPath makes FileBody return the saved bytes; the disk file is left
            // untouched.
            child->diskPath.clear();
            child->data = data;
            return true;
        }
    }
    // New files go after the existing children, so they appear last in their folder's listing.
    folder->children.push_back(MemoryFile(name, data));
    return true;
}

bool DeviceTree::Move(const QString &from, const QString &to)
{
    QStringList target = Split(to);
    Node *parent = nullptr;
    Node *node = Find(Split(from), &parent);
    // An existing target fails the move, a move onto the same name included. The card has no
    // parent and cannot be moved.
    if (!node || !parent || target.size() < 2 || !NameFitsListing(target.back()) || Find(target)) {
        return false;
    }
    const QString name = target.takeLast();
    Node *destination = Find(target);
    if (!destination || !destination->folder) {
        return false;
    }
    // A folder cannot go below itself.
    const QStringList source = Split(from);
    // target now holds the destination folder's parts. If the source is a prefix of it, the
    // destination lies inside the moved node or is the node itself, as in moving \SD Card\a into
    // \SD Card\a\b.
    if (target.size() >= source.size() &&
        std::equal(source.begin(), source.end(), target.begin(),
                   [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; })) {
        return false;
    }
    auto &siblings = parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [node](const auto &c) { return c.get() == node; });
    // The node keeps its children, data and disk path; only its name and parent change.
    std::unique_ptr<Node> moved = std::move(*it);
    siblings.erase(it);
    moved->name = name;
    destination->children.push_back(std::move(moved));
    return true;
}

} // namespace InstrumentSim
