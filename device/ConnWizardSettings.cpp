/*
 * Reads and writes the connection wizard's values as DWORD and REG_SZ entries of one registry key.
 * Load passes each entry through a type check, and then through a flag rule, a range or a
 * text-length rule. An entry that fails falls back to the member's default. Save writes the
 * members back, forcing only the COM port into its range.
 */
#include "device/ConnWizardSettings.h"

#include "device/DeviceTypes.h"
#include "platform/Registry.h"

#include <optional>

namespace Device {

namespace {

// A REG_SZ the wizard takes: not empty and at most this long.
constexpr qsizetype kMaxText = 259;

// Only a DWORD counts; a string holding digits is treated as missing.
std::optional<std::uint32_t> Dword(const CRegistry &registry, const QString &name)
{
    const auto value = registry.ReadValue(name);
    if (!value || value->kind != RegistryValue::Dword) {
        return std::nullopt;
    }
    return value->number;
}

// Stored 0 gives 0; anything else, another type or nothing gives 1.
int Flag(const CRegistry &registry, const QString &name)
{
    const auto number = Dword(registry, name);
    return number && *number == 0 ? 0 : 1;
}

// Example: "ComPort" stored as 0 is below MinComPort and gives the fallback 1. The bounds are
// inclusive.
int Ranged(const CRegistry &registry, const QString &name, std::uint32_t low, std::uint32_t high, int fallback)
{
    const auto number = Dword(registry, name);
    return number && *number >= low && *number <= high ? int(*number) : fallback;
}

QString Text(const CRegistry &registry, const QString &name)
{
    const auto value = registry.ReadValue(name);
    // Both an empty string and one over kMaxText (260 characters, for example) give the empty
    // default.
    if (!value || value->kind != RegistryValue::String || value->text.isEmpty() || value->text.size() > kMaxText) {
        return {};
    }
    const qsizetype zero = value->text.indexOf(QChar(0));
    // A stored string may carry a terminating NUL; the text is cut at the first one.
    return zero < 0 ? value->text : value->text.left(zero);
}

} // namespace

const QString CConnWizardSettings::Key = QStringLiteral("Software\\Zevrak\\ZvUpgrade\\Settings\\ConnWizard");

bool CConnWizardSettings::Load(const QString &key)
{
    const CRegistry registry(key);
    // A missing key leaves the members as they were.
    if (key.isEmpty() || !registry.KeyExists()) {
        return false;
    }
    // Each member is assigned, either from the registry or from a fallback equal to its default,
    // so a Load also undoes changes made since the previous one.
    express = Flag(registry, QStringLiteral("Express"));
    deviceType = Ranged(registry, QStringLiteral("DeviceType"), 0, DevNone - 1, 0);
    comPort = Ranged(registry, QStringLiteral("ComPort"), MinComPort, MaxComPort, 1);
    interfaceKind = Ranged(registry, QStringLiteral("CommPort"), 1, 9998, 0);
    scan = Flag(registry, QStringLiteral("Scan"));
    stopScan = Flag(registry, QStringLiteral("Stop Scan"));
    ipAddress = Text(registry, QStringLiteral("IP Address"));
    serverUsername = Text(registry, QStringLiteral("Server Username"));
    return true;
}

bool CConnWizardSettings::Save(const QString &key, int chosenType) const
{
    if (key.isEmpty()) {
        return false;
    }
    const CRegistry registry(key);
    auto dword = [&](const char *name, int value) {
        RegistryValue stored;
        stored.kind = RegistryValue::Dword;
        stored.number = std::uint32_t(value);
        return registry.WriteValue(QString::fromLatin1(name), stored);
    };
    auto text = [&](const char *name, const QString &value) {
        RegistryValue stored;
        stored.kind = RegistryValue::String;
        stored.text = value;
        return registry.WriteValue(QString::fromLatin1(name), stored);
    };
    // Only the port is put back into range before writing; the other numbers go out as they are.
    const int port = comPort >= MinComPort && comPort <= MaxComPort ? comPort : 1;
    // && stops at the first failed write, so the values after it keep what the registry held.
    return dword("Express", express) && dword("DeviceType", chosenType >= 0 ? chosenType : deviceType) &&
           dword("ComPort", port) && dword("CommPort", interfaceKind) && dword("Scan", scan) &&
           dword("Stop Scan", stopScan) && text("IP Address", ipAddress) && text("Server Username", serverUsername);
}

} // namespace Device
