/*
 * Tests how connection-wizard settings are read from and written to the registry. A stored value
 * is taken only when it has the expected kind and lies within its range; otherwise the field gets
 * a fixed fallback. Save writes values that Load reads back. Each test works under a key of its
 * own, made unique by a fresh UUID, so cases and runs never see each other's values. The range
 * test is table-driven: each case stores one named value, loads it, and checks one int field
 * through a pointer to member.
 */
#include "device/ConnWizardSettings.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace Device;

namespace {

// A key of its own for each test, below the upgrade tool's settings.
QString FreshKey()
{
    // Id128 formats the UUID as 32 hex digits with no braces or dashes, so it can be used as a
    // registry key name.
    return QStringLiteral("Software\\Zevrak\\ZvUpgrade\\Settings\\Test%1")
        .arg(QUuid::createUuid().toString(QUuid::Id128));
}

// An ASSERT inside a void helper returns only from the helper, so a failed write is reported but
// the calling test goes on.
void Store(const QString &key, const QString &name, const RegistryValue &value)
{
    ASSERT_TRUE(CRegistry(key).WriteValue(name, value));
}

RegistryValue Dword(std::uint32_t number)
{
    RegistryValue value;
    value.kind = RegistryValue::Dword;
    value.number = number;
    return value;
}

RegistryValue Text(const QString &text)
{
    // The kind keeps RegistryValue's default, which the cases use as a type other than Dword.
    RegistryValue value;
    value.text = text;
    return value;
}

} // namespace

TEST(ConnWizardSettings, StoredValuesAreTakenWithinTheirRangesOnly)
{
    struct Case
    {
        const char *name;
        RegistryValue stored;
        // A pointer to member picks which int field of the loaded settings this case compares.
        int CConnWizardSettings::*field;
        int expected;
    };
    // Ranges as the cases show them: ComPort keeps 1 to 9999 and gets 1 for 0 or 10000; Express
    // keeps 0 but turns 5, or a text "0", into 1; DeviceType keeps 39 and gets 0 for 40; CommPort
    // keeps 4 and gets 0 for 9999.
    const Case cases[] = {
        {"ComPort", Dword(9999), &CConnWizardSettings::comPort, 9999}, // one range both ways
        {"ComPort", Dword(9998), &CConnWizardSettings::comPort, 9998},
        {"ComPort", Dword(0), &CConnWizardSettings::comPort, 1},
        {"ComPort", Dword(10000), &CConnWizardSettings::comPort, 1},
        {"Express", Dword(5), &CConnWizardSettings::express, 1},
        {"Express", Dword(0), &CConnWizardSettings::express, 0},
        {"Express", Text(QStringLiteral("0")), &CConnWizardSettings::express, 1}, // another type
        {"Stop Scan", Dword(0), &CConnWizardSettings::stopScan, 0},
        {"Scan", Dword(0), &CConnWizardSettings::scan, 0},
        {"DeviceType", Dword(40), &CConnWizardSettings::deviceType, 0},
        {"DeviceType", Dword(39), &CConnWizardSettings::deviceType, 39},
        {"CommPort", Dword(4), &CConnWizardSettings::interfaceKind, 4},
        {"CommPort", Dword(9999), &CConnWizardSettings::interfaceKind, 0},
    };
    for (const Case &c : cases) {
        // The trace names the value and its number; for a text case the number is whatever
        // RegistryValue defaults it to.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored.number));
        const QString key = FreshKey();
        Store(key, QString::fromLatin1(c.name), c.stored);
        CConnWizardSettings settings;
        // Load succeeds whenever the key exists, even when the stored value is refused and the
        // field falls back.
        ASSERT_TRUE(settings.Load(key));
        EXPECT_EQ(settings.*c.field, c.expected);
    }
}

TEST(ConnWizardSettings, RoundTripAndWhatIsWritten)
{
    const QString key = FreshKey();
    CConnWizardSettings saved;
    saved.express = 0;
    saved.deviceType = 3;
    saved.interfaceKind = 4;
    saved.comPort = 9999;
    saved.scan = 0;
    saved.stopScan = 0;
    saved.ipAddress = QStringLiteral("192.168.100.200"); // 15 characters
    saved.serverUsername = QStringLiteral("a@b.c");
    // The second argument overrides the deviceType field of 3, which is why 10 is read back.
    ASSERT_TRUE(saved.Save(key, 10)); // the chosen instrument's type wins

    CConnWizardSettings loaded;
    ASSERT_TRUE(loaded.Load(key));
    EXPECT_EQ(loaded.express, 0);
    EXPECT_EQ(loaded.deviceType, 10);
    EXPECT_EQ(loaded.interfaceKind, 4);
    EXPECT_EQ(loaded.comPort, 9999);
    EXPECT_EQ(loaded.scan, 0);
    EXPECT_EQ(loaded.stopScan, 0);
    EXPECT_EQ(loaded.ipAddress, saved.ipAddress);
    EXPECT_EQ(loaded.serverUsername, saved.serverUsername);

    // A port out of range is written as 1; the values keep their kinds.
    saved.comPort = 0;
    // Without a type argument, Save writes the field's own deviceType of 3, as the check that
    // follows shows.
    ASSERT_TRUE(saved.Save(key));
    const CRegistry registry(key);
    EXPECT_EQ(registry.ReadValue(QStringLiteral("ComPort"))->number, 1u);
    EXPECT_EQ(registry.ReadValue(QStringLiteral("DeviceType"))->number, 3u);
    EXPECT_EQ(registry.ReadValue(QStringLiteral("IP Address"))->kind, RegistryValue::String);

    // Texts: too long, or of another type, give nothing.
    Store(key, QStringLiteral("IP Address"), Text(QString(260, u'1')));
    // A DWORD under a text setting's name counts as the wrong type.
    Store(key, QStringLiteral("Server Username"), Dword(7));
    // Loading into an object that already holds values: the refused texts clear those fields to
    // empty instead of keeping the earlier ones.
    ASSERT_TRUE(loaded.Load(key));
    EXPECT_TRUE(loaded.ipAddress.isEmpty());
    EXPECT_TRUE(loaded.serverUsername.isEmpty());
}

TEST(ConnWizardSettings, AMissingKeyKeepsTheDefaults)
{
    CConnWizardSettings settings;
    settings.comPort = 7;
    // Both a missing key and an empty key name make Load fail and leave comPort at the 7 set
    // before.
    EXPECT_FALSE(settings.Load(FreshKey()));
    EXPECT_FALSE(settings.Load(QString()));
    EXPECT_EQ(settings.comPort, 7);
    // Save refuses an empty key name.
    EXPECT_FALSE(settings.Save(QString()));

    // A default-built object shows the fallbacks: express, scan, stopScan and comPort start at 1,
    // deviceType and interfaceKind at 0.
    const CConnWizardSettings defaults;
    EXPECT_EQ(defaults.express, 1);
    EXPECT_EQ(defaults.scan, 1);
    EXPECT_EQ(defaults.stopScan, 1);
    EXPECT_EQ(defaults.comPort, 1);
    EXPECT_EQ(defaults.deviceType, 0);
    EXPECT_EQ(defaults.interfaceKind, 0);
}
