#include "platform/Registry.h"

#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <array>
#include <mutex>

namespace {

// Values are stored with their kind in front, "dword:<decimal>" or
// "sz:<text>", so the text after the first colon may hold any character.
const QString kDwordTag = QStringLiteral("dword:");
const QString kStringTag = QStringLiteral("sz:");

// Registry limits of the program: ReadString's 4096-byte buffer, WriteString's
// 4095 characters.
constexpr qsizetype kMaxReadUnits = 2047;
constexpr qsizetype kMaxWriteUnits = 4095;

std::mutex writeErrorMutex;
QString writeErrorText;

// QSettings reads '/' and '\' in a key as group separators; registry value
// names may hold both, and may be empty (the key's default value).
QString EncodeName(const QString &name)
{
    if (name.isEmpty()) {
        return QStringLiteral("%");
    }
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%') {
            out += QStringLiteral("%25");
        } else if (c == u'/') {
            out += QStringLiteral("%2F");
        } else if (c == u'\\') {
            out += QStringLiteral("%5C");
        } else {
            out += c;
        }
    }
    return out;
}

// Value names are case-insensitive in the registry: an existing value keeps
// the spelling it was first written with.
QString FindKey(const QSettings &settings, const QString &encoded)
{
    if (settings.contains(encoded)) {
        return encoded;
    }
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys) {
        if (key.compare(encoded, Qt::CaseInsensitive) == 0) {
            return key;
        }
    }
    return {};
}

RegistryValue Decode(const QVariant &stored)
{
    // A value edited by hand may lack its tag, or be read by QSettings as a
    // list when it holds commas; it then counts as a string.
    const QString raw =
        stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(u',') : stored.toString();
    RegistryValue value;
    if (raw.startsWith(kDwordTag)) {
        bool ok = false;
        const QStringView digits = QStringView(raw).mid(kDwordTag.size());
        const std::uint32_t number = digits.toUInt(&ok, 10);
        if (ok && !digits.isEmpty() && digits.front().isDigit()) {
            value.kind = RegistryValue::Dword;
            value.number = number;
            return value;
        }
    }
    value.kind = RegistryValue::String;
    value.text = raw.startsWith(kStringTag) ? raw.mid(kStringTag.size()) : raw;
    return value;
}

QString Encode(const RegistryValue &value)
{
    if (value.kind == RegistryValue::Dword) {
        return kDwordTag + QString::number(value.number);
    }
    return kStringTag + value.text;
}

// The value as the bytes the registry would hand out: a DWORD in 4 bytes, a
// string in UTF-16 units with its terminating zero.
std::size_t SizeOf(const RegistryValue &value)
{
    if (value.kind == RegistryValue::Dword) {
        return 4;
    }
    return static_cast<std::size_t>(value.text.size() + 1) * 2;
}

QString ConfigFolder()
{
    // Read at every call: tests and the upgrade tool's start set it freshly.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return xdg;
    }
    return QDir::homePath() + QStringLiteral("/.config");
}

bool IsFileNamePart(const QString &part)
{
    return part != u"." && part != u".." && !part.contains(u'/') && !part.contains(QChar(0));
}

void ReportWriteFailure()
{
    QString text;
    {
        std::lock_guard lock(writeErrorMutex);
        text = writeErrorText;
    }
    if (text.isEmpty()) {
        text = LoadResString(IdsRegistryWriteError);
    }
    // Nobody waits for the answer; a worker that the UI thread may be
    // joining must not wait for the box either.
    PostMessageBox(text, {}, MB_ICONERROR | MB_OK);
}

} // namespace

CRegistry::CRegistry(QString subkey, RegistryRoot root, std::uint32_t extraAccess)
    : m_subkey(std::move(subkey)), m_root(root), m_extraAccess(extraAccess)
{
}

CRegistry::~CRegistry() = default;

void CRegistry::SetKey(QString subkey, RegistryRoot root, std::uint32_t extraAccess)
{
    m_subkey = std::move(subkey);
    m_root = root;
    m_extraAccess = extraAccess;
}

std::optional<CRegistry::Location> CRegistry::LocationOf(const QString &subkey)
{
    const QStringList parts = subkey.split(u'\\', Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts[0].compare(u"Software", Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    for (const QString &part : parts) {
        if (!IsFileNamePart(part)) {
            return std::nullopt;
        }
    }
    Location location;
    location.file = ConfigFolder() + u'/' + parts[1] + u'/' + parts[2] + QStringLiteral(".ini");
    location.group = parts.mid(3).join(u'/');
    return location;
}

HookSlot<CRegistry::MachineSource> &CRegistry::MachineSourceSlot()
{
    static HookSlot<MachineSource> slot(
        [](const QString &, const QString &) { return std::optional<RegistryValue>(); });
    return slot;
}

void CRegistry::SetMachineSource(MachineSource source)
{
    MachineSourceSlot().Set(std::move(source));
}

void CRegistry::SetWriteErrorText(const QString &text)
{
    std::lock_guard lock(writeErrorMutex);
    writeErrorText = text;
}

std::optional<RegistryValue> CRegistry::Read(const QString &name) const
{
    if (m_root == HKEY_LOCAL_MACHINE) {
        return MachineSourceSlot().Call(m_subkey, name);
    }
    if (m_root != HKEY_CURRENT_USER) {
        return std::nullopt;
    }
    const auto location = LocationOf(m_subkey);
    if (!location || !QFileInfo(location->file).isFile()) {
        return std::nullopt;
    }
    QSettings settings(location->file, QSettings::IniFormat);
    if (!location->group.isEmpty()) {
        settings.beginGroup(location->group);
    }
    const QString key = FindKey(settings, EncodeName(name));
    if (key.isEmpty()) {
        return std::nullopt;
    }
    return Decode(settings.value(key));
}

bool CRegistry::Write(const QString &name, const RegistryValue &value) const
{
    if (m_root != HKEY_CURRENT_USER) {
        return false; // the machine's values are read-only here
    }
    const auto location = LocationOf(m_subkey);
    if (!location || !QDir().mkpath(QFileInfo(location->file).absolutePath())) {
        return false;
    }
    QSettings settings(location->file, QSettings::IniFormat);
    if (!location->group.isEmpty()) {
        settings.beginGroup(location->group);
    }
    const QString encoded = EncodeName(name);
    const QString existing = FindKey(settings, encoded);
    settings.setValue(existing.isEmpty() ? encoded : existing, Encode(value));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool CRegistry::KeyExists() const
{
    if (m_root == HKEY_LOCAL_MACHINE) {
        return true; // answered value by value by the machine source
    }
    const auto location = LocationOf(m_subkey);
    if (m_root != HKEY_CURRENT_USER || !location || !QFileInfo(location->file).isFile()) {
        return false;
    }
    QSettings settings(location->file, QSettings::IniFormat);
    if (location->group.isEmpty()) {
        return true;
    }
    settings.beginGroup(location->group);
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

bool CRegistry::ReadDword(const QString &name, std::uint32_t &value) const
{
    const auto stored = Read(name);
    if (!stored || SizeOf(*stored) > 4) {
        return false;
    }
    if (stored->kind == RegistryValue::Dword) {
        value = stored->number;
        return true;
    }
    // A string of at most one character: its UTF-16 units, little-endian.
    std::array<std::uint16_t, 2> units{};
    for (qsizetype i = 0; i < stored->text.size(); ++i) {
        units[static_cast<std::size_t>(i)] = stored->text[i].unicode();
    }
    value = units[0] | (std::uint32_t(units[1]) << 16);
    return true;
}

bool CRegistry::ReadBool(const QString &name, bool &value) const
{
    std::uint32_t number = 0;
    if (!ReadDword(name, number)) {
        return false;
    }
    value = number == 1;
    return true;
}

bool CRegistry::ReadString(const QString &name, QString &value) const
{
    value.clear();
    const auto stored = Read(name);
    if (!stored) {
        return false;
    }
    QString text;
    if (stored->kind == RegistryValue::Dword) {
        // The four bytes read as two UTF-16 units.
        const QChar units[2] = {QChar(char16_t(stored->number & 0xFFFF)), QChar(char16_t(stored->number >> 16))};
        text = QString(units, 2);
    } else {
        if (stored->text.size() > kMaxReadUnits) {
            return false;
        }
        text = stored->text;
    }
    const qsizetype zero = text.indexOf(QChar(0));
    value = zero < 0 ? text : text.left(zero);
    return true;
}

bool CRegistry::WriteDword(const QString &name, std::uint32_t value) const
{
    RegistryValue stored;
    stored.kind = RegistryValue::Dword;
    stored.number = value;
    if (!Write(name, stored)) {
        ReportWriteFailure();
    }
    return true;
}

bool CRegistry::WriteBool(const QString &name, bool value) const
{
    return WriteDword(name, value ? 1 : 0);
}

bool CRegistry::WriteString(const QString &name, const QString &value) const
{
    RegistryValue stored;
    stored.kind = RegistryValue::String;
    // A REG_SZ ends at its first zero for every reader.
    const qsizetype zero = value.indexOf(QChar(0));
    stored.text = value.left(std::min(zero < 0 ? value.size() : zero, kMaxWriteUnits));
    if (!Write(name, stored)) {
        ReportWriteFailure();
        return false;
    }
    return true;
}
