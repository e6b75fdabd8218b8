// File names on the update server decide what is offered and fetched.
// Whatever the name, reading a version from it must not crash; a version is
// only found in a name of the right shape, and a name that passes as plain
// can never step out of a folder.
#include "update/UpdateNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!VersionFromInstallerName(name).IsEmpty() &&
        (!name.endsWith(QLatin1String(".exe")) || !name.contains(QLatin1String("_V_")))) {
        std::abort();
    }
    for (const int kind : {1, 2, 8, 12, 13}) {
        if (!ParseFirmwareFileVersion(name, kind).IsEmpty() &&
            (!name.endsWith(QLatin1String("lod")) || !name.contains(QLatin1String("-V")))) {
            std::abort();
        }
    }
    if (IsPlainFileName(name) && (name.contains(QLatin1Char('/')) || name == QLatin1String(".."))) {
        std::abort();
    }
    if (!MatchesPattern(name, QStringLiteral("*"))) {
        std::abort();
    }
    // The name as its own pattern, wildcards and all.
    if (!MatchesPattern(name, name)) {
        std::abort();
    }
    return 0;
}
