/*
 * Checks the device factory against one expectation per instrument type, written out by hand. For
 * each type, CreateDevice must build the right class carrying the row's names, port mask, family
 * code, serial settings, live transport, serial-number mask and network name prefixes, and a copy
 * made with CreateInstance must be of the same class. Other tests check that ids without a driver
 * give nothing, and that a test-only row and driver can be put in place for a scope and then
 * removed. Registering a driver whose type has no row throws a logic_error naming the id. Drivers
 * with no instrument attached fail identification and return no contents. Info key names and
 * update error texts are checked against fixed tables.
 */
#include "device/ClassicDrivers.h"
#include "device/DeviceTypeTable.h"
#include "device/LiveDrivers.h"
#include "device/ModuleDrivers.h"
#include "device/PlatformDevice.h"
#include "device/ZvDevice.h"
#include "resources/StringIds.h"

#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <typeinfo>
#include <vector>

using namespace Device;

namespace {

// Sentinel for the transport column: the type must not build a CLiveDevice at all.
constexpr int None = -1;   // not a live driver
// Sentinel for the transport column: the live driver must report the transport passed to
// CreateDevice, which is 7 in the main test.
constexpr int Caller = -2; // the live driver takes the caller's transport

// One type as the test expects it. Every column is compared with what the factory or the lookup
// functions return for that id.
struct ExpectedRow
{
    int id;
    const char *typeName;
    const char *displayName;
    // Compared with GetPortMask; the values come from the list as written.
    std::uint32_t ports;
    int family;
    // Baud rate expected in the driver's serial port settings; flow, readMs and writeMs below are
    // compared in the same way.
    std::uint32_t baud;
    int flow;
    int readMs;
    int writeMs;
    int transport; // None, Caller or the fixed value
    const char *mask;
    // Range that GetSerialNumberMask writes through its out parameters; -1 and -1 where the type
    // has none.
    int low;
    int high;
    // Empty means GetNetworkNamePrefixes must leave the caller's list as it was; otherwise the
    // list must equal these prefixes in this order.
    std::vector<const char *> prefixes;
    // Expected result of GetClassFlag for the built driver.
    bool classFlag;
    bool (*isA)(CZvDevice *); // the class, through its family base
};

template <class T>
bool Is(CZvDevice *d)
{
    // A pointer dynamic_cast gives null unless the object is a T or derives from one, so each row
    // checks the family base and not the exact class.
    return dynamic_cast<T *>(d) != nullptr;
}

// Written out from the instrument type list, not from the production table.
const std::vector<ExpectedRow> &Rows()
{
    // Ids not listed here, such as 11, 12, 15, 16 and 38, must also be absent from DeviceTypeRows,
    // because the main test compares the two id sets before checking any row. The display name may
    // differ from the type name, as for ids 13 and 24.
    static const std::vector<ExpectedRow> rows = {
        {0, "Harvolt 3", "Harvolt 3", 7, 3, 9600, 0, 500, 10, None, "", -1, -1, {}, false, Is<COfflineClassicDevice>},
        {1,
         "Harvolt Spinett / Harvolt Cadetto",
         "Harvolt Spinett / Harvolt Cadetto",
         1,
         4,
         38400,
         4,
         1000,
         50,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {2,
         "SilverRikosch",
         "SilverRikosch",
         1,
         5,
         38400,
         4,
         1000,
         50,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {3,
         "Derorarovu",
         "Derorarovu",
         1,
         6,
         19200,
         0,
         1500,
         50,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {4,
         "PaperRikosch",
         "PaperRikosch",
         1,
         7,
         38400,
         4,
         1000,
         50,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {5,
         "Galvastor 3",
         "Galvastor 3",
         2,
         8,
         9600,
         0,
         500,
         10,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {6,
         "Ultrak Lab",
         "Ultrak Lab",
         1,
         9,
         115200,
         0,
         1500,
         50,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {7, "Ohmivex", "Ohmivex", 1, 10, 19200, 0, 1500, 50, None, "", -1, -1, {}, false, Is<COfflineClassicDevice>},
        {8,
         "Phenolix",
         "Phenolix",
         1,
         11,
         19200,
         0,
         1500,
         1000,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {9, "PW-2", "PW-2", 1, 12, 19200, 0, 1500, 50, None, "", -1, -1, {}, false, Is<COfflineClassicDevice>},
        {10, "Raveruda", "Raveruda", 6, 13, 19200, 0, 500, 10, None, "", -1, -1, {}, true, Is<CPlatformDevice>},
        {13, "Vevavar", "VevaVar", 1, 16, 115200, 0, 1500, 50, None, "", -1, -1, {}, false, Is<COfflineClassicDevice>},
        {14,
         "RockRikosch",
         "RockRikosch",
         1,
         17,
         38400,
         4,
         1000,
         50,
         None,
         "",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {17,
         "Harvolt Live Leeb D",
         "Harvolt Live Leeb D",
         1,
         22,
         19200,
         0,
         1500,
         1000,
         None,
         "",
         -1,
         -1,
         {},
         true,
         Is<COfflineModuleDevice>},
        {18,
         "Ultrak Array",
         "Ultrak Array",
         8,
         23,
         9600,
         0,
         500,
         10,
         Caller,
         "UE05-XXX-XXXX",
         -1,
         -1,
         {"UltrakLiveArray"},
         false,
         Is<COfflineLiveDevice>},
        {19,
         "Zevrak RV3000",
         "Zevrak RV3000",
         8,
         25,
         9600,
         0,
         500,
         10,
         Caller,
         "KR03-XXX-XXXX",
         -1,
         -1,
         {"ZevrakGPR", "_QAV-KR03"},
         false,
         Is<COfflineLiveDevice>},
        {20,
         "Rikosch RK3000",
         "Rikosch RK3000",
         1,
         26,
         115200,
         0,
         1500,
         1000,
         None,
         "RL0X-XXX-XXXX",
         1,
         2,
         {},
         true,
         Is<COfflineModuleDevice>},
        {21,
         "Harvolt Live UCI Probe",
         "Harvolt Live UCI Probe",
         1,
         27,
         115200,
         0,
         1500,
         1000,
         None,
         "HT50-XXX-XXXX",
         -1,
         -1,
         {},
         true,
         Is<COfflineModuleDevice>},
        {22,
         "Rikosch RK3200",
         "Rikosch RK3200",
         1,
         29,
         115200,
         0,
         1500,
         1000,
         None,
         "RK3X-XXX-XXXX",
         2,
         5,
         {},
         true,
         Is<COfflineModuleDevice>},
        {23,
         "Zevrak RV3300",
         "Zevrak RV3300",
         8,
         30,
         9600,
         0,
         500,
         10,
         Caller,
         "RV33-XXX-XXXX",
         -1,
         -1,
         {"ZevrakRV3300", "_QAV-RV33"},
         false,
         Is<COfflineLiveDevice>},
        {24,
         "Zevrak UX3000",
         "UX3000",
         8,
         31,
         9600,
         0,
         500,
         10,
         3,
         "UX30-XXX-XXXX",
         -1,
         -1,
         {"ZevrakUX3000", "_QAV"},
         false,
         Is<COfflineLiveDevice>},
        {25,
         "Lustrano LG3000",
         "Lustrano LG3000",
         1,
         33,
         115200,
         0,
         1500,
         1000,
         None,
         "LG30-XXX-XXXX",
         -1,
         -1,
         {},
         false,
         Is<COfflineModuleDevice>},
        {26,
         "Zevrak MQ3000",
         "Zevrak MQ3000",
         1,
         34,
         115200,
         0,
         6000,
         3000,
         3,
         "MQ30-XXX-XXXX",
         -1,
         -1,
         {},
         true,
         Is<COfflineLiveDevice>},
        {27,
         "Zevrak RW3000",
         "Zevrak RW3000",
         8,
         35,
         9600,
         0,
         500,
         10,
         Caller,
         "RW30-XXX-XXXX",
         -1,
         -1,
         {"ZevrakRW3000", "_QAV-RW30"},
         false,
         Is<COfflineLiveDevice>},
        {28,
         "Map MQ3300",
         "Map MQ3300",
         12,
         36,
         9600,
         0,
         500,
         10,
         Caller,
         "MQ33-XXX-XXXX",
         -1,
         -1,
         {"MQ3300", "_QAV"},
         false,
         Is<COfflineLiveDevice>},
        {29,
         "Ultrak UZ3000",
         "Ultrak UZ3000",
         1,
         37,
         115200,
         0,
         1500,
         1000,
         None,
         "UZ30-XXX-XXXX",
         -1,
         -1,
         {},
         false,
         Is<COfflineModuleDevice>},
        {30,
         "Ultrak UD3050",
         "Ultrak UD3050",
         8,
         39,
         9600,
         0,
         500,
         10,
         Caller,
         "UD30-XXX-XXXX",
         -1,
         -1,
         {"QELM", "ZevrakUD3050", "_QAV-UD30"},
         false,
         Is<COfflineLiveDevice>},
        {31,
         "Zevrak RV3100",
         "Zevrak RV3100",
         8,
         40,
         9600,
         0,
         500,
         10,
         Caller,
         "RV31-XXX-XXXX",
         -1,
         -1,
         {"ZevrakRV3100", "_QAV-RV31"},
         false,
         Is<COfflineLiveDevice>},
        {32,
         "Kardometer KR3000",
         "Kardometer KR3000",
         1,
         42,
         115200,
         0,
         1500,
         50,
         None,
         "KR30-XXX-XXXX",
         -1,
         -1,
         {},
         false,
         Is<COfflineClassicDevice>},
        {33,
         "Zevrak RW4000",
         "Zevrak RW4000",
         8,
         43,
         9600,
         0,
         500,
         10,
         Caller,
         "RW40-XXX-XXXX",
         -1,
         -1,
         {"ZevrakRW4000", "_QAV-RW40"},
         false,
         Is<COfflineLiveDevice>},
        {34,
         "Rikosch RP3000",
         "Rikosch RP3000",
         1,
         44,
         115200,
         0,
         1500,
         1000,
         None,
         "RP3X-XXX-XXXX",
         0,
         0,
         {},
         true,
         Is<COfflineModuleDevice>},
        {35,
         "Rikosch RQ3000",
         "Rikosch RQ3000",
         1,
         45,
         115200,
         0,
         1500,
         1000,
         None,
         "RQ3X-XXX-XXXX",
         0,
         1,
         {},
         true,
         Is<COfflineModuleDevice>},
        {36,
         "Kardometer KR3500",
         "Kardometer KR3500",
         1,
         46,
         115200,
         0,
         1500,
         1000,
         None,
         "KR35-XXX-XXXX",
         -1,
         -1,
         {},
         true,
         Is<COfflineModuleDevice>},
        {37,
         "Zevrak RY3000",
         "Zevrak RY3000",
         8,
         47,
         9600,
         0,
         500,
         10,
         Caller,
         "RY30-XXX-XXXX",
         -1,
         -1,
         {"ZevrakRY3000", "_QAV-RY30"},
         false,
         Is<COfflineLiveDevice>},
        {39, "Humitrack", "Humitrack", 1, 0, 9600, 0, 1500, 50, None, "", -1, -1, {}, false, Is<COfflineClassicDevice>},
    };
    // Built once, on the first call, and shared by every test that walks the rows.
    return rows;
}

} // namespace

TEST(DeviceFactory, IdsWithoutADriverGiveNothing)
{
    // Ids that must have no driver: the listed ones, plus DevNone, the id after it, the test-only
    // id while no test table is in place, and -1.
    std::vector<int> ids(std::begin(TypeIdsWithoutDriver), std::end(TypeIdsWithoutDriver));
    ids.insert(ids.end(), {DevNone, DevNone + 1, DevTestOnly, -1});
    for (int id : ids) {
        const auto type = static_cast<NTypes>(id);
        // For each such id, no driver is built, the type name is a null QString rather than merely
        // empty, and the prefix list keeps its "kept" entry.
        EXPECT_EQ(CreateDevice(type, 0), nullptr) << id;
        EXPECT_TRUE(GetDeviceTypeName(type).isNull()) << id;
        QStringList prefixes{QStringLiteral("kept")};
        GetNetworkNamePrefixes(type, prefixes);
        EXPECT_EQ(prefixes, QStringList{QStringLiteral("kept")}) << id;
    }
}

TEST(DeviceFactory, EveryTypeRowBuildsItsDriverWithTheRowsValues)
{
    // The same types here as in the table: a new row needs its expected
    // values written out above.
    std::set<int> expectedIds, tableIds;
    for (const ExpectedRow &row : Rows())
        expectedIds.insert(row.id);
    for (const SDeviceTypeRow &row : DeviceTypeRows)
        tableIds.insert(row.type);
    // Set equality, so a row added to the table without an expectation here, or the other way
    // round, fails before any row is checked.
    ASSERT_EQ(expectedIds, tableIds);
    for (const ExpectedRow &row : Rows()) {
        SCOPED_TRACE(row.id);
        const auto type = static_cast<NTypes>(row.id);
        // 7 is the transport passed in; rows marked Caller expect to get 7 back, and rows with a
        // fixed value ignore it.
        std::unique_ptr<CZvDevice> device(CreateDevice(type, 7));
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(row.isA(device.get()));

        EXPECT_EQ(device->GetTypeId(), type);
        EXPECT_EQ(device->GetDisplayName(), QString::fromUtf8(row.displayName));
        EXPECT_EQ(GetDeviceTypeName(type), QString::fromUtf8(row.typeName));
        EXPECT_EQ(device->GetPortMask(), row.ports);
        EXPECT_EQ(device->GetFamilyCode(), row.family);
        EXPECT_EQ(device->GetClassFlag(), row.classFlag);

        const StreamIO::TRs232Settings &s = *device->GetPortSettings();
        // These serial settings are the same for every row: marker 0xA500, 8 data bits, parity 0,
        // stop bits 0, and queues of 1024 for receive and 256 for send. Only baud, flow and the
        // timeouts vary by row.
        EXPECT_EQ(s.marker, 0xA500u);
        EXPECT_EQ(s.baudRate, row.baud);
        EXPECT_EQ(s.dataBits, 8);
        EXPECT_EQ(s.parity, 0u);
        EXPECT_EQ(s.stopBits, 0u);
        EXPECT_EQ(s.flowControl, row.flow);
        EXPECT_EQ(s.rxQueue, 1024);
        EXPECT_EQ(s.txQueue, 256);
        EXPECT_EQ(s.readTimeout, row.readMs);
        EXPECT_EQ(s.writeTimeout, row.writeMs);

        auto *live = dynamic_cast<CLiveDevice *>(device.get());
        if (row.transport == None) {
            EXPECT_EQ(live, nullptr);
        } else {
            ASSERT_NE(live, nullptr);
            // Example: row 18 is Caller and must report 7; row 24 has a fixed 3 and reports 3 even
            // though 7 was passed.
            EXPECT_EQ(live->GetTransport(), row.transport == Caller ? 7 : row.transport);
        }

        // Both start at 99, so a lookup that left them untouched fails; rows without a range
        // expect -1 written back.
        int low = 99, high = 99;
        EXPECT_EQ(GetSerialNumberMask(type, &low, &high), QString::fromUtf8(row.mask));
        EXPECT_EQ(low, row.low);
        EXPECT_EQ(high, row.high);

        QStringList prefixes{QStringLiteral("kept")};
        GetNetworkNamePrefixes(type, prefixes);
        QStringList expected{QStringLiteral("kept")};
        // When the type has prefixes, the expected list is replaced, not extended, so "kept" must
        // be gone from the result.
        if (!row.prefixes.empty()) {
            expected.clear();
            for (const char *prefix : row.prefixes)
                expected.append(QString::fromLatin1(prefix));
        }
        EXPECT_EQ(prefixes, expected);

        // A copy is of the same class; live copies are built for a WLAN search.
        std::unique_ptr<CZvDevice> copy(device->CreateInstance());
        // For DevOrbivue, CreateInstance gives no copy; continue skips the class and transport
        // checks that need one.
        if (row.id == DevOrbivue) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*device));
        if (auto *liveCopy = dynamic_cast<CLiveDevice *>(copy.get())) {
            // Every live copy reports transport 3, whatever transport the driver it was copied
            // from has.
            EXPECT_EQ(liveCopy->GetTransport(), 3);
        }
    }
}

namespace {

// The id kept for tests, which has no row in the product table, as the first and last checks here
// show.
constexpr NTypes TestType = DevTestOnly;

// A driver that exists only here, for the id kept for tests.
class CTestOnlyDevice : public COfflineClassicDevice
{
public:
    // Building one needs a row for TestType in the table in force; without it the constructor
    // throws, as the last test shows.
    CTestOnlyDevice() : COfflineClassicDevice(TestType) {}
};

std::vector<SDeviceTypeRow> TableWithTestType()
{
    // The product table is copied whole and one row is added, so every real type keeps working
    // while the test table is in place.
    std::vector<SDeviceTypeRow> rows(DeviceTypeRows.begin(), DeviceTypeRows.end());
    // standIn Module means that, with no driver registered, CreateDevice builds a
    // COfflineModuleDevice for this id from the row.
    rows.push_back({.type = TestType,
                    .typeName = u"Test meter",
                    .displayName = u"Test meter 1",
                    .portMask = PortSerial,
                    .familyCode = 0x7E,
                    .baudRate = 57600,
                    .readTimeoutMs = 700,
                    .writeTimeoutMs = 70,
                    .standIn = EStandIn::Module,
                    .serialMask = u"TM01-XXX-XXXX",
                    .wlanPrefixes = {u"TestNet"},
                    .classFlag = true});
    return rows;
}

} // namespace

TEST(DeviceFactory, ATestOnlyDriverNeedsOnlyARowAndARegistration)
{
    const std::vector<SDeviceTypeRow> rows = TableWithTestType();
    {
        // The test table is in force only while this scope lives; afterwards the product table is
        // back, and the id gives nothing again.
        const CScopedTypeRows scope(rows);
        // The row alone: its name, mask and prefixes, and the stand-in it names.
        EXPECT_EQ(GetDeviceTypeName(TestType), QStringLiteral("Test meter"));
        EXPECT_EQ(GetSerialNumberMask(TestType), QStringLiteral("TM01-XXX-XXXX"));
        QStringList prefixes;
        GetNetworkNamePrefixes(TestType, prefixes);
        EXPECT_EQ(prefixes, QStringList{QStringLiteral("TestNet")});
        std::unique_ptr<CZvDevice> standIn(CreateDevice(TestType));
        ASSERT_NE(standIn, nullptr);
        EXPECT_EQ(typeid(*standIn), typeid(COfflineModuleDevice));
        EXPECT_TRUE(standIn->GetClassFlag());

        // With its registration, its own class, set up from the row.
        {
            // Registered only for this inner scope; while it lives, CreateDevice builds
            // CTestOnlyDevice with the row's display name, family code, baud and read timeout.
            const CScopedDriver registered = ScopedDriver<CTestOnlyDevice>(TestType);
            std::unique_ptr<CZvDevice> device(CreateDevice(TestType));
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(typeid(*device), typeid(CTestOnlyDevice));
            EXPECT_EQ(device->GetDisplayName(), QStringLiteral("Test meter 1"));
            EXPECT_EQ(device->GetFamilyCode(), 0x7E);
            EXPECT_EQ(device->GetPortSettings()->baudRate, 57600u);
            EXPECT_EQ(device->GetPortSettings()->readTimeout, 700);
        }
        // The registration gone, the stand-in again.
        std::unique_ptr<CZvDevice> again(CreateDevice(TestType));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(typeid(*again), typeid(COfflineModuleDevice));
    }
    // The product's table again: the id has no driver.
    EXPECT_EQ(CreateDevice(TestType), nullptr);
    // Outside the scoped table the name is a null QString, as for any id without a row.
    EXPECT_TRUE(GetDeviceTypeName(TestType).isNull());
}

TEST(DeviceFactory, ADriverWithoutARowIsRefusedNamingItsId)
{
    // Returns the text of a thrown logic_error, or a null QString when nothing is thrown; any
    // other exception type passes through to the test.
    const auto saysWhich = [](const std::function<void()> &action) {
        try {
            action();
        } catch (const std::logic_error &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // Covers the test-only id, the first id without a driver, and DevNone; none has a row in the
    // product table.
    for (const NTypes type : {TestType, NTypes(TypeIdsWithoutDriver[0]), DevNone}) {
        SCOPED_TRACE(type);
        const QString registered = saysWhich([type] { RegisterDriver<CTestOnlyDevice>(type); });
        // The message must name the refused id, in the form "type N has no row".
        EXPECT_TRUE(registered.contains(QStringLiteral("type %1 has no row").arg(int(type))))
            << registered.toStdString();
    }
    // A refused registration must not leave a driver behind for the id.
    EXPECT_EQ(CreateDevice(TestType), nullptr) << "the refused registration left nothing behind";
    // Building the driver directly is refused as well, and that message also names DeviceTypeRows.
    const QString built = saysWhich([] { CTestOnlyDevice device; });
    EXPECT_TRUE(built.contains(QStringLiteral("type %1 has no row").arg(int(TestType)))) << built.toStdString();
    EXPECT_TRUE(built.contains(QStringLiteral("DeviceTypeRows"))) << built.toStdString();
}

TEST(DeviceFactory, OtherInstrumentsAnswerAsADriverWithoutAnInstrument)
{
    for (const ExpectedRow &row : Rows()) {
        // DevPlatform is skipped; every other row's driver is built with transport 0 and no
        // instrument attached.
        if (row.id == DevPlatform)
            continue;
        SCOPED_TRACE(row.id);
        std::unique_ptr<CZvDevice> device(CreateDevice(static_cast<NTypes>(row.id), 0));
        TDeviceIdent ident;
        // With nothing attached, Identify fails and the info text and serial number stay empty.
        EXPECT_FALSE(device->Identify(ident));
        EXPECT_TRUE(device->GetInfoText().isEmpty());
        EXPECT_TRUE(device->GetSerialNumber().isEmpty());
        CContents contents;
        // One entry is put in first, so the check that follows shows GetContents empties the list
        // when it fails.
        contents.Add(SContentEntry{});
        EXPECT_FALSE(device->GetContents(contents));
        EXPECT_EQ(contents.Count(), 0);
    }
}

TEST(DeviceFactory, SerialNumberMaskOfATypeWithoutOneIsEmpty)
{
    int low = 5, high = 5;
    // Low and high start at 5 and are still set to -1 for a type with no mask.
    const QString mask = GetSerialNumberMask(DevPlatform, &low, &high);
    EXPECT_TRUE(mask.isEmpty());
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, -1);
    // The form without out parameters returns the same mask.
    EXPECT_EQ(GetSerialNumberMask(DevRikoschLive), QStringLiteral("RL0X-XXX-XXXX"));
}

TEST(DeviceFactory, InfoKeyNames)
{
    // Field indexes and the key names expected for them; indexes 26 and -1 give "unknown_key", and
    // 10 and 20, like 11 and 21, share a name.
    const std::pair<int, const char *> keys[] = {
        {0, "probeName"},  {9, "dongleType"},   {10, "bluetooth"},   {11, "wifi"}, {19, "connectionType"},
        {20, "bluetooth"}, {21, "wifi"},        {22, "cable"},       {23, "="},    {24, "&"},
        {25, ""},          {26, "unknown_key"}, {-1, "unknown_key"},
    };
    for (const auto &[field, key] : keys)
        EXPECT_EQ(GetInfoKeyName(field), QString::fromLatin1(key)) << field;
}

TEST(DeviceFactory, UpdateErrorTexts)
{
    // The advice text follows the message for codes 1, 3, 4, 5, 6 and 12; codes 7 to 11 and 16
    // give their message alone.
    const QString advice = QStringLiteral("\r\nPlease restart the device and this Application and retry the Update.\r\n"
                                          "In case the error persists, contact a Zevrak service centre.");
    // Codes 1 and 12 share one message with the code filled in; codes 4 and 5 take their text from
    // the string resources.
    const std::pair<int, QString> cases[] = {
        {12, QStringLiteral("An error (12) occurred during the device Update.") + advice},
        {1, QStringLiteral("An error (1) occurred during the device Update.") + advice},
        {3, QStringLiteral("An error occurred during data upload process.") + advice},
        {4, LoadResString(IdsProgram) + advice},
        {5, LoadResString(IdsModeChange) + advice},
        {6, QStringLiteral("A communication error occurred during the device Update.") + advice},
        {7, QStringLiteral("An error occurred during file read.")},
        {8, QStringLiteral("The update packet does not match the device type.")},
        {9, QStringLiteral("The process was aborted by the user.")},
        {10, QStringLiteral("The update packet does not support this Hardware (Hardware Revision).")},
        {11, QStringLiteral("The update packet needs another OS Version than the one in your device.")},
        {16, QStringLiteral("The device is not connected with a power adaptor and the battery voltage "
                            "is too low.\r\nPlease connect the device with the power adaptor and retry.")},
    };
    // Any driver will do here; the Harvolt 3 driver is built with transport 0.
    std::unique_ptr<CZvDevice> device(CreateDevice(DevHarvolt3Se, 0));
    for (const auto &[code, text] : cases) {
        QString out;
        device->GetUpdateErrorText(out, code);
        EXPECT_EQ(out, text) << code;
    }
    EXPECT_NE(LoadResString(IdsProgram), QStringLiteral("???"));
    EXPECT_NE(LoadResString(IdsModeChange), QStringLiteral("???"));
}
