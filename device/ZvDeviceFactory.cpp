#include "device/ZvDevice.h"

#include "device/ClassicDrivers.h"
#include "device/DeviceTypeTable.h"
#include "device/LiveDrivers.h"
#include "device/ModuleDrivers.h"
#include "device/PlatformDevice.h"

#include <array>
#include <atomic>

namespace Device {

const SDeviceTypeRow *FindDeviceType(NTypes type)
{
    for (const SDeviceTypeRow &row : DeviceTypeRows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

namespace {

// One slot per type id; filled once at start, before any worker runs, and
// read from every thread afterwards.
std::array<std::atomic<DeviceConstructor>, DevNone> g_constructors{};

} // namespace

void RegisterDeviceConstructor(NTypes type, DeviceConstructor constructor)
{
    if (type >= 0 && type < DevNone) {
        g_constructors[std::size_t(type)].store(constructor);
    }
}

CZvDevice *CreateDevice(NTypes type, int transport)
{
    if (type >= 0 && type < DevNone) {
        if (const DeviceConstructor constructor = g_constructors[std::size_t(type)].load()) {
            return constructor(transport);
        }
    }
    switch (type) {
    case DevPlatform: return new CPlatformDevice;
    case DevUsMc: return new COfflineLiveDevice(type, transport);
    case DevGPRLive: return new COfflineLiveDevice(type, transport);
    case DevGPRPalmLive: return new COfflineLiveDevice(type, transport);
    case DevFDLive: return new COfflineLiveDevice(type, CLiveDevice::WlanTransport);
    case DevGPSLive: return new COfflineLiveDevice(type, CLiveDevice::WlanTransport);
    case DevGPRSLive: return new COfflineLiveDevice(type, transport);
    case DevOrbivue: return new COfflineLiveDevice(type, transport);
    case DevUsMcEnh: return new COfflineLiveDevice(type, transport);
    case DevRV3100Live: return new COfflineLiveDevice(type, transport);
    case DevGPRArrayLive: return new COfflineLiveDevice(type, transport);
    case DevGlossLive:
    case DevPileIntegLive:
    case DevHarvoltDID:
    case DevRikoschLive:
    case DevUCILive:
    case DevSilverRikoschLive:
    case DevPaperRikoschLive:
    case DevRockRikoschLive:
    case DevKardoCorrosion:
        return new COfflineModuleDevice(type);
    case DevGPRArrayVMLive: return new COfflineLiveDevice(type, transport);
    case DevHarvolt3Se:
    case DevSpinett:
    case DevRikosch:
    case DevPaperRikosch:
    case DevGalvastor2:
    case DevUltrakLab:
    case DevOhmivex:
    case DevPhenolix:
    case DevPullmax:
    case DevVevaVar:
    case DevRockRikosch:
    case DevHumitrack:
    case DevKardoSmart:
    case DevKardoLive:
        return new COfflineClassicDevice(type);
    case DevNone: break;
    }
    return nullptr;
}

QString GetDeviceTypeName(NTypes type)
{
    const SDeviceTypeRow *row = FindDeviceType(type);
    return row ? QString::fromUtf16(row->typeName) : QString();
}

QString GetSerialNumberMask(NTypes type, int *digitLow, int *digitHigh)
{
    const SDeviceTypeRow *row = FindDeviceType(type);
    const bool live = row && type >= DevUsMc && type <= DevGPRArrayVMLive;
    if (digitLow)
        *digitLow = live ? row->digitLow : -1;
    if (digitHigh)
        *digitHigh = live ? row->digitHigh : -1;
    return live ? QString::fromUtf16(row->serialMask) : QStringLiteral("");
}

void GetNetworkNamePrefixes(NTypes type, QStringList &out)
{
    const SDeviceTypeRow *row = FindDeviceType(type);
    if (!row || !row->wlanPrefixes[0])
        return;
    out.clear();
    for (const char16_t *prefix : row->wlanPrefixes) {
        if (prefix)
            out.append(QString::fromUtf16(prefix));
    }
}

QString GetInfoKeyName(int field)
{
    static constexpr const char *keys[] = {
        "probeName", "probeAppVersion", "probeSN", "probeSignature", "probeHWRevision",
        "dongleName", "dongleAppVersion", "dongleSN", "dongleHWRevision", "dongleType",
        "bluetooth", "wifi", "module2Type", "GNSS", "module2SN",
        "module2AppVersion", "module2HWRevision", "module2Name", "uBlox", "connectionType",
        "bluetooth", "wifi", "cable", "=", "&",
        "",
    };
    if (field < 0 || field >= static_cast<int>(std::size(keys)))
        return QStringLiteral("unknown_key");
    return QString::fromLatin1(keys[field]);
}

} // namespace Device
