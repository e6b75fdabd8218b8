/*
 * Builds update settings from a value lookup: either the built-in network defaults alone, or
 * stored registry values with the defaults filling the gaps. Also holds a process-wide environment
 * override behind a mutex. UpdateEnvironment hands out a copy of the override when one is set.
 * Otherwise it returns the build's version and product name, with ComputerDnsDomain as the domain
 * lookup.
 */
#include "update/UpdateSettings.h"

#include "platform/NetworkDefaults.h"
#include "platform/Registry.h"
#include "streams/BuildVersion.h"

#include <QHash>
#include <QStringList>

#include <mutex>
#include <optional>

#include <netdb.h>
#include <unistd.h>

namespace {

SUpdateSettings FromValues(const std::function<QString(const QString &)> &value)
{
    SUpdateSettings s;
    s.host = value(QStringLiteral("Host"));
    bool ok = false;
    const int port = value(QStringLiteral("Port")).toInt(&ok);
    // A port that is not an integer in 1..65535 falls back to 21.
    s.port = ok && port > 0 && port < 65536 ? port : 21;
    s.user = value(QStringLiteral("User"));
    s.password = value(QStringLiteral("Password"));
    s.webHost = value(QStringLiteral("WebHost"));
    s.dnsDomain = value(QStringLiteral("DnsDomain"));
    s.upgradeTool = value(QStringLiteral("UpgradeTool"));
    return s;
}

std::mutex &EnvironmentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<SUpdateEnvironment> &EnvironmentOverride()
{
    static std::optional<SUpdateEnvironment> environment;
    return environment;
}

} // namespace

SUpdateSettings SUpdateSettings::Defaults()
{
    const QHash<QString, QString> defaults = NetworkDefaults();
    return FromValues([&](const QString &name) { return defaults.value(name); });
}

SUpdateSettings SUpdateSettings::Load()
{
    const QHash<QString, QString> defaults = NetworkDefaults();
    const CRegistry registry(UpdateSettingsKey());
    return FromValues([&](const QString &name) {
        const std::optional<RegistryValue> stored = registry.ReadValue(name);
        if (!stored) {
            return defaults.value(name);
        }
        // A stored DWORD is turned into decimal text so that FromValues parses it like any other
        // value.
        return stored->kind == RegistryValue::Dword ? QString::number(stored->number) : stored->text;
    });
}

QString UpdateSettingsKey()
{
    return QStringLiteral("Software\\Zevrak\\%1\\Update").arg(QLatin1String(BuildVersion::ProductName));
}

QString ComputerDnsDomain()
{
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when
    // gethostname fills the buffer.
    if (gethostname(host, sizeof host - 1) != 0) {
        return {};
    }
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    addrinfo *found = nullptr;
    // When the lookup fails or returns no canonical name, the plain host name is used. For example
    // "pc1.office.local" gives "office.local", while "pc1" gives an empty domain.
    QString canonical = QString::fromLocal8Bit(host);
    if (getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
        if (found->ai_canonname) {
            canonical = QString::fromLocal8Bit(found->ai_canonname);
        }
        freeaddrinfo(found);
    }
    const qsizetype dot = canonical.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : canonical.mid(dot + 1);
}

SUpdateEnvironment UpdateEnvironment()
{
    {
        // The lock covers only reading the override; the built-in environment is built outside it.
        const std::lock_guard lock(EnvironmentMutex());
        if (EnvironmentOverride()) {
            return *EnvironmentOverride();
        }
    }
    return {CVersion(QLatin1String(BuildVersion::VersionText)), QLatin1String(BuildVersion::ProductName),
            ComputerDnsDomain};
}

void SetUpdateEnvironment(SUpdateEnvironment environment)
{
    const std::lock_guard lock(EnvironmentMutex());
    if (environment.productName.isEmpty()) {
        EnvironmentOverride().reset();
    } else {
        EnvironmentOverride() = std::move(environment);
    }
}
