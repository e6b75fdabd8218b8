/*
 * Parses a depth-first "DIRS" listing into TDevFile entries for the subtree under one measurement
 * folder. A reader walks the text with a position cursor and splits each entry into hex flags, hex
 * depth and a quoted name. ParseDeviceFileList drives it in three stages: it finds a depth-1
 * folder ending in firstFolder, then a depth-2 folder ending in secondFolder, then collects
 * everything deeper until the depth falls back to 2 or less. A running folder path, cut back with
 * TruncatePath to each entry's depth, gives every entry its full path.
 */
#include "device/DeviceFileList.h"

namespace {

// Depth of the measurement folder in the listing; collected entries get level = depth - 2.
constexpr int kRootDepth = 2;

// Reads the listing front to back, one entry at a time.
class CListingReader
{
public:
    // Only a reference is kept, so the listing must outlive the reader.
    explicit CListingReader(const QString &text) : m_text(text) {}

    struct Entry
    {
        std::uint32_t flags = 0;
        int depth = 0;
        QString name;
    };
    enum class Result { Entry, End, Malformed };

    Result Next(Entry &entry)
    {
        // Leftover whitespace counts as the end, so a trailing newline after the last entry is not
        // malformed.
        if (QStringView(m_text).mid(m_pos).trimmed().isEmpty()) {
            return Result::End;
        }
        QStringView flags;
        QStringView depth;
        // Both fields must be closed by ';'; if either is missing, the entry is malformed rather
        // than the end of the listing.
        if (!Field(flags) || !Field(depth)) {
            return Result::Malformed;
        }
        // Hex never fails: a field with no hex digit gives 0, so "zz;01;" yields flags 0 and depth
        // 1 instead of Malformed.
        entry.flags = Hex(flags, 4);
        entry.depth = int(Hex(depth, 2));
        // The quote must directly follow the depth's ';'. The first quote after it closes the
        // name, so a name cannot hold '"'.
        if (m_pos >= m_text.size() || m_text[m_pos] != u'"') {
            return Result::Malformed;
        }
        const qsizetype close = m_text.indexOf(u'"', m_pos + 1);
        if (close < 0) {
            return Result::Malformed;
        }
        entry.name = m_text.mid(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
        // "DIRS" drops the last entry's ';'.
        if (m_pos < m_text.size()) {
            // After the closing quote, only ';' or the end of text is accepted; `"a" ;` is
            // malformed.
            if (m_text[m_pos] != u';') {
                return Result::Malformed;
            }
            ++m_pos;
        }
        return Result::Entry;
    }

private:
    // The text up to the next ';', which is consumed.
    bool Field(QStringView &field)
    {
        // On failure the cursor stays where it was.
        const qsizetype end = m_text.indexOf(u';', m_pos);
        if (end < 0) {
            return false;
        }
        field = QStringView(m_text).mid(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

    // Returns 0 to 15 for a hex digit in either letter case, or -1 otherwise.
    static int HexDigit(char16_t c)
    {
        if (c >= u'0' && c <= u'9') {
            return c - u'0';
        }
        if (c >= u'a' && c <= u'f') {
            return c - u'a' + 10;
        }
        if (c >= u'A' && c <= u'F') {
            return c - u'A' + 10;
        }
        return -1;
    }

    // Up to maxDigits hexadecimal digits after leading blanks, as "%04X"
    // reads them; 0 when the field does not start with one.
    static std::uint32_t Hex(QStringView field, int maxDigits)
    {
        qsizetype i = 0;
        while (i < field.size() && field[i].isSpace()) {
            ++i;
        }
        std::uint32_t value = 0;
        // Extra digits are ignored: "12345" with maxDigits 4 gives 0x1234 = 4660, and " 1A" with 2
        // gives 26.
        for (int digits = 0; digits < maxDigits && i < field.size(); ++digits, ++i) {
            const int digit = HexDigit(field[i].unicode());
            if (digit < 0) {
                break;
            }
            value = value * 16 + std::uint32_t(digit);
        }
        return value;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

bool ParseDeviceFileList(const QString &listing, const QString &firstFolder, const QString &secondFolder,
                         const QStringList &extensions, const std::vector<int> &extensionFlags, std::uint32_t addFlags,
                         TDevFileList &out, QString &rootPath)
{
    // Cleared first, so a false result leaves only the entries parsed before the bad one.
    out.clear();
    rootPath.clear();
    bool foundFirst = false;
    bool foundRoot = false;
    QString current;
    CListingReader reader(listing);
    CListingReader::Entry entry;
    for (;;) {
        switch (reader.Next(entry)) {
        case CListingReader::Result::End: return true;
        case CListingReader::Result::Malformed: return false;
        case CListingReader::Result::Entry: break;
        }
        const bool isFolder = (entry.flags & DevFileFolderFlag) != 0;
        if (!foundFirst) {
            // A suffix match, so a folder whose name merely ends with firstFolder also matches;
            // entries before the match are skipped.
            foundFirst = isFolder && entry.depth == 1 && entry.name.endsWith(firstFolder, Qt::CaseInsensitive);
            continue;
        }
        if (!foundRoot) {
            if (isFolder && entry.depth == kRootDepth && entry.name.endsWith(secondFolder, Qt::CaseInsensitive)) {
                foundRoot = true;
                // Built from the arguments, not from the names in the listing.
                rootPath = QStringLiteral("\\SD Card\\") + firstFolder + u'\\' + secondFolder;
                current = rootPath + u'\\';
            }
            continue;
        }
        // The first entry back at depth 2 or less ends the subtree, and the result is true even
        // when more listing follows.
        if (entry.depth <= kRootDepth) {
            return true; // the measurement folder's contents are over
        }
        // Relies on depth-first order. current starts as "\SD Card\F\S\" with four backslashes. A
        // depth-3 entry cuts after the fourth, leaving the root. A depth-4 entry also keeps the
        // folder last seen at depth 3.
        TruncatePath(current, entry.depth);
        auto file = std::make_unique<TDevFile>();
        file->level = entry.depth - kRootDepth;
        file->flags = entry.flags;
        file->name = entry.name;
        if (isFolder) {
            file->folder = 1;
            file->fullPath = current + entry.name + u'\\';
            // Updated even for a left-out $Fail folder, so the files inside it still get correct
            // paths.
            current = file->fullPath;
            // Tested on the full path, so folders nested below a $Fail folder are left out too.
            if (!current.contains(QLatin1String("\\$Fail"))) {
                out.push_back(std::move(file));
            }
            continue;
        }
        file->fullPath = current + entry.name;
        // The first matching extension wins, and its index selects the extensionFlags value; an
        // index past that vector's end gives no corrosion mark. A file matching no extension is
        // dropped and deleted when the loop iteration ends.
        for (qsizetype i = 0; i < extensions.size(); ++i) {
            const QString &extension = extensions[i];
            if (entry.name.size() >= extension.size() &&
                entry.name.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0) {
                file->flags |= addFlags;
                file->corrosionFile = std::size_t(i) < extensionFlags.size() && extensionFlags[std::size_t(i)] == 1;
                out.push_back(std::move(file));
                break;
            }
        }
    }
}

int CountPathSeparators(const QString &path)
{
    // "\SD Card\" has 2 backslashes, so it gives 1.
    return int(path.count(u'\\')) - 1;
}

QString TruncatePath(QString &path, int n)
{
    int seen = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        // seen is compared before it is incremented, so n = 0 cuts after the first backslash;
        // "\a\b\c" with n = 1 becomes "\a\".
        if (path[i] == u'\\' && seen++ == n) {
            path.truncate(i + 1);
            break;
        }
    }
    return path;
}
