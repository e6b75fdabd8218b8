/*
 * Gathers texts that identify the running machine from the host name, the effective user's
 * password entry, statvfs of the root and small files below a root folder, and keeps one
 * process-wide copy of them. ReadMachineIdentity builds a fresh TMachineIdentity on every call.
 * CollectMachineIdentity stores one into the cache, and the cached getters read the whole identity
 * again whenever the field they ask for is still empty. The cache is shared under a mutex, but the
 * reading itself runs unlocked, so two callers may both read and the later store wins.
 */
#include "streams/MachineIdentity.h"

#include <QFile>

#include <mutex>

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The sources are a few lines long; anything larger is not what we expect.
constexpr qint64 MaxSourceSize = 64 * 1024;

// Returns an empty string both when the file cannot be opened and when it is empty, and callers
// treat both as missing; at most MaxSourceSize bytes are read, so a longer file is cut off.
QString ReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.read(MaxSourceSize));
}

QString ReadValueFile(const QString &path)
{
    return ReadSmallFile(path).trimmed();
}

// Keeps only the first dot-separated label, so "host.lab" becomes "host"; with no dot, indexOf
// gives -1 and left(-1) keeps the whole name. The zeroed buffer and the withheld last byte keep
// the name terminated even when gethostname truncates it.
QString HostLabel()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) {
        return {};
    }
    const QString host = QString::fromLocal8Bit(name);
    return host.left(host.indexOf(u'.'));
}

QString LoginName()
{
    // sysconf gives -1 when it knows no limit, and 16384 bytes are used then. Any lookup failure,
    // or an entry without a name, yields an empty login, which leaves userName empty.
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(suggested > 0 ? static_cast<qsizetype>(suggested) : 16384, '\0');
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), static_cast<std::size_t>(buffer.size()), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr) {
        return {};
    }
    return QString::fromLocal8Bit(found->pw_name);
}

QString VolumeSerial(const QString &root)
{
    struct statvfs info
    {};
    if (statvfs(QFile::encodeName(root).constData(), &info) != 0) {
        return {};
    }
    // Folds the 64-bit file-system id into 32 bits by XOR of its halves: an fsid of
    // 0x0000000100000002 gives 2 ^ 1 = 3, written "3" in upper-case hex with no leading zeros. A
    // fold of zero counts as unreadable and gives an empty text.
    const auto fsid = static_cast<unsigned long long>(info.f_fsid);
    const auto serial = static_cast<unsigned>((fsid ^ (fsid >> 32)) & 0xFFFFFFFFu);
    return serial == 0 ? QString() : QString::number(serial, 16).toUpper();
}

// One value of an os-release file: KEY=value, the value optionally in
// double quotes (with backslash escapes) or single quotes.
QString OsReleaseValue(const QString &text, QStringView key)
{
    const QStringList lines = text.split(u'\n');
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        // The '=' check right after the key keeps "ID" from matching "ID_LIKE=..." lines; the
        // first matching line wins.
        if (!line.startsWith(key) || line.size() <= key.size() || line[key.size()] != u'=') {
            continue;
        }
        const QString raw = line.mid(key.size() + 1);
        if (raw.size() >= 2 && raw.front() == u'\'' && raw.back() == u'\'') {
            return raw.mid(1, raw.size() - 2);
        }
        if (raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"') {
            QString value;
            // Inside double quotes a backslash is dropped and the next character is taken as is,
            // so "a\"b" gives a"b. A backslash just before the closing quote is kept, because i +
            // 2 is then not below the size.
            for (qsizetype i = 1; i + 1 < raw.size(); ++i) {
                if (raw[i] == u'\\' && i + 2 < raw.size()) {
                    ++i;
                }
                value += raw[i];
            }
            return value;
        }
        // An unquoted value is returned as written, including any inner spaces.
        return raw;
    }
    return {};
}

QString ProductId(const QString &root)
{
    // usr/lib/os-release is read only when etc/os-release is missing or empty.
    QString text = ReadSmallFile(root + QStringLiteral("etc/os-release"));
    if (text.isEmpty()) {
        text = ReadSmallFile(root + QStringLiteral("usr/lib/os-release"));
    }
    const QString id = OsReleaseValue(text, u"ID");
    const QString versionId = OsReleaseValue(text, u"VERSION_ID");
    // ID=debian with VERSION_ID="12" gives "debian-12"; when either is missing, PRETTY_NAME is
    // used, and that may be empty too.
    if (!id.isEmpty() && !versionId.isEmpty()) {
        return id + u'-' + versionId;
    }
    return OsReleaseValue(text, u"PRETTY_NAME");
}

QString MachineGuid(const QString &root)
{
    QString id = ReadValueFile(root + QStringLiteral("etc/machine-id"));
    if (id.isEmpty()) {
        id = ReadValueFile(root + QStringLiteral("var/lib/dbus/machine-id"));
    }
    // Anything but exactly 32 hex digits after trimming is rejected. The second file is tried only
    // when the first gave nothing, not when its content was malformed.
    if (id.size() != 32) {
        return {};
    }
    for (const QChar c : id) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return {};
        }
    }
    id = id.toLower();
    // "ABCDEF0123456789ABCDEF0123456789" becomes "abcdef01-2345-6789-abcd-ef0123456789".
    return id.mid(0, 8) + u'-' + id.mid(8, 4) + u'-' + id.mid(12, 4) + u'-' + id.mid(16, 4) + u'-' + id.mid(20);
}

// The server client calls from one thread, but a lock costs nothing here and
// keeps a second caller safe.
std::mutex CacheMutex;
// Starts with every field empty, so the first call to a cached getter reads the machine.
TMachineIdentity Cache;

void StoreIdentity(TMachineIdentity identity)
{
    const std::lock_guard lock(CacheMutex);
    Cache = std::move(identity);
}

// The cache, collected first while the text it is asked for is still empty.
TMachineIdentity CachedIdentity(QString TMachineIdentity::*wanted)
{
    {
        const std::lock_guard lock(CacheMutex);
        // Only the field named by wanted is tested; other empty fields do not cause a new read.
        if (!(Cache.*wanted).isEmpty()) {
            return Cache;
        }
    }
    // Read without the lock held, so the file and system calls do not block other callers. A value
    // that stays unreadable is read again on every call.
    TMachineIdentity identity = ReadMachineIdentity();
    StoreIdentity(identity);
    return identity;
}

} // namespace

TMachineIdentity ReadMachineIdentity(const QString &rootFolder)
{
    // "" becomes "/", and "/tmp/t" becomes "/tmp/t/", so the relative paths below can be appended
    // directly. The host name and the login always come from the running process, whatever the
    // root.
    QString root = rootFolder.isEmpty() ? QStringLiteral("/") : rootFolder;
    if (!root.endsWith(u'/')) {
        root += u'/';
    }
    TMachineIdentity identity;
    identity.computerName = HostLabel();
    identity.biosManufacturer = ReadValueFile(root + QStringLiteral("sys/class/dmi/id/sys_vendor"));
    identity.biosProduct = ReadValueFile(root + QStringLiteral("sys/class/dmi/id/product_name"));
    const QString login = LoginName();
    if (!login.isEmpty()) {
        identity.userName = identity.computerName.isEmpty() ? login : identity.computerName + u'\\' + login;
    }
    identity.volumeSerial = VolumeSerial(root);
    identity.productId = ProductId(root);
    identity.machineGuid = MachineGuid(root);
    return identity;
}

void CollectMachineIdentity()
{
    StoreIdentity(ReadMachineIdentity());
}

QString GetComputerNameCached()
{
    return CachedIdentity(&TMachineIdentity::computerName).computerName;
}

QString GetMachineGuidCached()
{
    return CachedIdentity(&TMachineIdentity::machineGuid).machineGuid;
}

TMachineIdentity GetMachineIdentityCached()
{
    // Keyed on computerName, so a cache with a name is returned as it is even when its other
    // fields are empty.
    return CachedIdentity(&TMachineIdentity::computerName);
}
