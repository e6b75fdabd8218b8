/*
 * Tests UpdateDevice, which starts the device upgrade tool for the device offers held in a
 * CVersionOffers. SetUp writes a small shell script in place of the tool and fills offers with an
 * application offer, a device application offer and a device OS offer. The script records each of
 * its arguments, one per line, in argv.txt beside itself, so the test can read back what the tool
 * was given. One test checks those arguments, the registry settings written for the tool, and that
 * only the application offer remains. The other checks that a missing tool gives exactly one
 * message box naming its path and leaves every offer in place.
 */
#include "app/UpgradeTool.h"
#include "platform/Registry.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"
#include "tests/update/OfferSupport.h"
#include "update/VersionOffers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace {

using namespace OfferSupport;

class UpgradeToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = KvTest::NewTempFolder(QStringLiteral("tool"));
        tool = QDir(folder).filePath(QStringLiteral("ZvUpgrade"));
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv.txt\"\n");
        script.close();
        // Owner execute permission lets the script be started directly as the tool.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Offer(offers, UM_APP_VERSION, Version(2, 4, 1, 0));
        Offer(offers, UM_DEVICE_APP_VERSION, Version(2, 5, 0, 0));
        Offer(offers, UM_DEVICE_OS_VERSION, Version(1, 1, 0, 0));
    }

    QString folder;
    QString tool;
    CVersionOffers offers;
};

TEST_F(UpgradeToolTest, StartsTheToolWithItsArgumentsAndSettings)
{
    QWidget window;
    KvTest::MessageBoxRecorder boxes;
    ASSERT_TRUE(UpdateDevice(offers, tool, &window));
    QFile argv(QDir(folder).filePath(QStringLiteral("argv.txt")));
    ASSERT_TRUE(argv.open(QIODevice::ReadOnly));
    // The file is read right after UpdateDevice returns, so this check needs the script to have
    // run to its end by then.
    EXPECT_EQ(argv.readAll(), "-DeviceTypeList\n0d-02010-0\n");
    // The window must be enabled again once UpdateDevice has returned.
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(boxes.Boxes().empty());

    const QString exeFolder = QCoreApplication::applicationDirPath();
    const CRegistry settings(UpgradeToolSettingsKey());
    QString value;
    ASSERT_TRUE(settings.ReadString(QStringLiteral("Pfad"), value));
    EXPECT_EQ(value, exeFolder);
    ASSERT_TRUE(settings.ReadString(QStringLiteral("LanguageFile"), value));
    EXPECT_EQ(value, exeFolder + QStringLiteral("/ZvUpgrade.exe"));
    EXPECT_TRUE(CRegistry::LocationOf(UpgradeToolSettingsKey())->file.endsWith(QStringLiteral("Zevrak/ZvUpgrade.ini")));

    // Starting the tool uses up the two device offers; only the application offer stays.
    EXPECT_EQ(offers.Items(), std::vector<Item>{kApp});
}

TEST_F(UpgradeToolTest, AMissingToolIsReportedAndKeepsTheOffers)
{
    KvTest::MessageBoxRecorder boxes;
    const QString missing = QDir(folder).filePath(QStringLiteral("absent"));
    EXPECT_FALSE(UpdateDevice(offers, missing, nullptr));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(missing));
    // A failed start keeps all three offers, in their usual order.
    EXPECT_EQ(offers.Items(), (std::vector<Item>{kApp, kDeviceApp, kDeviceOs}));
}

} // namespace
