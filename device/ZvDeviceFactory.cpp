#include "device/ZvDevice.h"

#include "device/ClassicDrivers.h"
#include "device/DeviceTypeTable.h"
#include "device/LiveDrivers.h"
#include "device/ModuleDrivers.h"
#include "device/PlatformDevice.h"

#include <array>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace Device {

namespace {

// A test's table in place of DeviceTypeRows; null: none.
HookSlot<const std::span<const SDeviceTypeRow> *> &TestRowsSlot()
{
    // Starts null, so ActiveDeviceTypeRows falls back to the built-in DeviceTypeRows until a test
    // overrides it.
    static HookSlot<const std::span<const SDeviceTypeRow> *> slot(nullptr);
    return slot;
}

// One constructor per type id, the test-only one included; filled at start,
// before any worker runs, and read from every thread afterwards. Changes
// replace the whole table, one at a time.
constexpr std::size_t TypeSlots = std::size_t(DevTestOnly) + 1;
using TConstructors = std::array<DeviceConstructor, TypeSlots>;

HookSlot<TConstructors> &ConstructorsSlot()
{
    static HookSlot<TConstructors> slot{TConstructors{}};
    return slot;
}

// Puts `constructor` in the type's place and returns what was there.
DeviceConstructor ExchangeConstructor(NTypes type, DeviceConstructor constructor)
{
    // The lock only orders writers against each other; without it two registrations could each
    // copy the old table, and the second Set would drop the first change.
    static std::mutex changing;
    std::lock_guard lock(changing);
    TConstructors table = ConstructorsSlot().Get();
    // The index is not range-checked here, so callers must pass a type with a slot.
    const DeviceConstructor previous = std::exchange(table[std::size_t(type)], constructor);
    ConstructorsSlot().Set(table);
    return previous;
}

// Only ids from 0 up to DevTestOnly index the constructor array; negative or larger ids have no
// slot.
bool HasSlot(NTypes type)
{
    return type >= 0 && std::size_t(type) < TypeSlots;
}

[[noreturn]] void NoRow(NTypes type, const char *what)
{
    // For example, registering type 42 without a row throws "a driver registered: instrument type
    // 42 has no row in ...".
    throw std::logic_error(std::string(what) + ": instrument type " + std::to_string(int(type)) +
                           " has no row in Device::DeviceTypeRows (device/DeviceTypeTable.h); add its row first");
}

// The driver the device library builds itself for a type nobody registered.
CZvDevice *BuildStandIn(const SDeviceTypeRow &row, int transport)
{
    switch (row.standIn) {
    case EStandIn::Own: return new CPlatformDevice;
    case EStandIn::Classic: return new COfflineClassicDevice(row.type);
    case EStandIn::Module: return new COfflineModuleDevice(row.type);
    case EStandIn::Live: return new COfflineLiveDevice(row.type, transport);
    }
    // Reached only for a standIn value outside the four handled enumerators.
    return nullptr;
}

} // namespace

std::span<const SDeviceTypeRow> ActiveDeviceTypeRows()
{
    const std::span<const SDeviceTypeRow> *rows = TestRowsSlot().Get();
    return rows ? *rows : std::span<const SDeviceTypeRow>(DeviceTypeRows);
}

// The slot is pointed at this object's own copy of the span, so the rows that span views must
// outlive it.
CScopedTypeRows::CScopedTypeRows(std::span<const SDeviceTypeRow> rows)
    : m_rows(rows), m_installed(TestRowsSlot().Override(&m_rows))
{
}

const SDeviceTypeRow *FindDeviceType(NTypes type)
{
    // A linear scan in which the first row with a matching id wins, so a duplicate id later in the
    // table is never found.
    for (const SDeviceTypeRow &row : ActiveDeviceTypeRows()) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

const SDeviceTypeRow &DriverTypeRow(NTypes type)
{
    const SDeviceTypeRow *row = FindDeviceType(type);
    if (!row) {
        // Throws instead of returning null, so a driver constructor can use the row it gets
        // without checking it.
        NoRow(type, "a driver built");
    }
    return *row;
}

DeviceConstructor RegisterDeviceConstructor(NTypes type, DeviceConstructor constructor)
{
    if (constructor && (!HasSlot(type) || !FindDeviceType(type))) {
        NoRow(type, "a driver registered");
    }
    // Without a slot there is nothing to exchange, so the previous constructor reads as null.
    return HasSlot(type) ? ExchangeConstructor(type, constructor) : nullptr;
}

CScopedDriver::CScopedDriver(NTypes type, DeviceConstructor constructor)
    : m_type(type), m_previous(RegisterDeviceConstructor(type, constructor))
{
}

CScopedDriver::~CScopedDriver()
{
    // Whatever was registered for the type in the meantime is overwritten, not only this object's
    // own registration.
    ExchangeConstructor(m_type, m_previous);
}

CZvDevice *CreateDevice(NTypes type, int transport)
{
    // HasSlot comes first because the constructor array below is indexed by the type.
    const SDeviceTypeRow *row = HasSlot(type) ? FindDeviceType(type) : nullptr;
    if (!row) {
        return nullptr;
    }
    // For example, CreateDevice(type) with the default 0 builds such a row's driver with
    // CLiveDevice::WlanTransport instead.
    if (row->transport == ETransport::Always3) {
        transport = CLiveDevice::WlanTransport;
    }
    if (const DeviceConstructor constructor = ConstructorsSlot().Get()[std::size_t(type)]) {
        return constructor(transport);
    }
    return BuildStandIn(*row, transport);
}

QString GetDeviceTypeName(NTypes type)
{
    const SDeviceTypeRow *row = FindDeviceType(type);
    // An id without a row gives a null QString, unlike GetSerialNumberMask's empty one.
    return row ? QString::fromUtf16(row->typeName) : QString();
}

QString GetSerialNumberMask(NTypes type, int *digitLow, int *digitHigh)
{
    const SDeviceTypeRow *row = FindDeviceType(type);
    // Both bounds are written even when the type has no row, so callers never read stale values.
    if (digitLow)
        *digitLow = row ? row->digitLow : -1;
    if (digitHigh)
        *digitHigh = row ? row->digitHigh : -1;
    // An empty mask in the row comes back as a non-null empty text.
    return row && row->serialMask[0] ? QString::fromUtf16(row->serialMask) : QStringLiteral("");
}

void GetNetworkNamePrefixes(NTypes type, QStringList &out)
{
    const SDeviceTypeRow *row = FindDeviceType(type);
    // Only the first prefix is checked, so a row whose first entry is null leaves `out` as it was,
    // even if later entries are set.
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
    // The array index is the field number. "bluetooth" and "wifi" appear twice, at 10/20 and
    // 11/21, and 23 to 25 are "=", "&" and an empty key.
    static constexpr const char *keys[] = {
        "probeName",
        "probeAppVersion",
        "probeSN",
        "probeSignature",
        "probeHWRevision",
        "dongleName",
        "dongleAppVersion",
        "dongleSN",
        "dongleHWRevision",
        "dongleType",
        "bluetooth",
        "wifi",
        "module2Type",
        "GNSS",
        "module2SN",
        "module2AppVersion",
        "module2HWRevision",
        "module2Name",
        "uBlox",
        "connectionType",
        "bluetooth",
        "wifi",
        "cable",
        "=",
        "&",
        "",
    };
    // For example, field 26 or -1 gives "unknown_key".
    if (field < 0 || field >= static_cast<int>(std::size(keys)))
        return QStringLiteral("unknown_key");
    return QString::fromLatin1(keys[field]);
}

} // namespace Device
