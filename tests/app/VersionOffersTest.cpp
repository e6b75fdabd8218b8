/*
 * Tests CVersionOffers, which turns version messages into upgrade menu items, along with
 * UpdateDevice and OpenMakerPage. Offer packs a 64-bit version with PackVersionMessage and feeds
 * it to OnMessage as a message's two parameters; Version builds that 64-bit value from four parts.
 * The menu test sends offers in a mixed order and checks the items, the title, and that a zero
 * version withdraws an offer. The upgrade tool tests run a recording shell script as the tool. The
 * maker page test captures URLs through the open hook instead of opening them.
 */
#include "app/MakerPages.h"
#include "app/UpgradeTool.h"
#include "app/VersionOffers.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

namespace {

using Item = CVersionOffers::SItem;

void Offer(CVersionOffers &offers, unsigned id, std::uint64_t version)
{
    // The version travels split over wParam and lParam, and OnMessage must accept the message.
    const TVersionMessage m = PackVersionMessage(version);
    ASSERT_TRUE(offers.OnMessage(id, m.wParam, m.lParam));
}

constexpr std::uint64_t Version(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    // Each part takes 16 bits, highest part first: Version(2, 4, 1, 7) is 0x0002000400010007. A
    // part of 65536 or more spills into the part above it.
    return a << 48 | b << 32 | c << 16 | d;
}

// Expected items, a text and a number each, compared whole with the items the offers produce.
const Item kApp{QStringLiteral("Update Kardometer Vada to Version 2.4.1"), 2065};
const Item kDeviceApp{QStringLiteral("Update the application of device to version 2.5.0"), 104};
const Item kDeviceOs{QStringLiteral("Update the OS of device to version 1.1.0"), 104};

TEST(VersionOffersTest, MenuItemsFollowTheOffers)
{
    CVersionOffers offers;
    EXPECT_FALSE(offers.HasMenu());
    Offer(offers, UM_APP_VERSION, Version(2, 4, 1, 7));
    // The item text shows only three parts; the fourth part, 7, does not appear in it.
    EXPECT_EQ(offers.Items(), std::vector<Item>{kApp});
    EXPECT_EQ(offers.MenuTitle(), QStringLiteral("New version available!"));
    // A zero version withdraws the application offer, which leaves no menu.
    Offer(offers, UM_APP_VERSION, 0);
    EXPECT_FALSE(offers.HasMenu());

    // An OS offer alone has its menu too; items keep their order.
    Offer(offers, UM_DEVICE_OS_VERSION, Version(1, 1, 0, 0));
    EXPECT_EQ(offers.Items(), std::vector<Item>{kDeviceOs});
    Offer(offers, UM_APP_VERSION, Version(2, 4, 1, 0));
    EXPECT_EQ(offers.Items(), (std::vector<Item>{kApp, kDeviceOs}));
    // Whatever order the offers arrive in, the items stay in the order application, device
    // application, device OS.
    Offer(offers, UM_DEVICE_APP_VERSION, Version(2, 5, 0, 0));
    EXPECT_EQ(offers.Items(), (std::vector<Item>{kApp, kDeviceApp, kDeviceOs}));

    // 2.0.0.0 is a version, not "none".
    Offer(offers, UM_APP_VERSION, Version(2, 0, 0, 0));
    // The stored version reads back with the same parts that were sent.
    EXPECT_EQ(offers.Offer(CVersionOffers::OfferApplication), CVersion::FromParts(2, 0, 0, 0));
    // A message that is not a version message is refused.
    EXPECT_FALSE(offers.OnMessage(UM_DOC_CHANGED, 1, 1));
}

class UpgradeToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = KvTest::NewTempFolder(QStringLiteral("tool"));
        tool = QDir(folder).filePath(QStringLiteral("ZvUpgrade"));
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes each argument on its own line into argv.txt, beside the script itself.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv.txt\"\n");
        script.close();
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
    EXPECT_EQ(argv.readAll(), "-DeviceTypeList\n0d-02010-0\n");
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
    // A failed start keeps all three offers.
    EXPECT_EQ(offers.Items(), (std::vector<Item>{kApp, kDeviceApp, kDeviceOs}));
}

TEST(MakerPagesTest, PagesOpenOnTheWebHostThroughTheOpenerOnly)
{
    QList<QUrl> opened;
    // Records each URL and reports success, so no page is really opened.
    SetOpenUrlHook([&](const QUrl &url) {
        opened << url;
        return true;
    });
    SUpdateSettings settings = SUpdateSettings::Defaults();
    settings.webHost = QStringLiteral("www.example.org");
    EXPECT_TRUE(OpenMakerPage(NMakerPage::Home, settings));
    EXPECT_TRUE(OpenMakerPage(NMakerPage::ProductRegistration, settings));
    EXPECT_TRUE(OpenMakerPage(NMakerPage::CustomerFeedback, settings));
    // With no web host, OpenMakerPage fails and the hook gets no URL, so opened ends up with three
    // entries.
    settings.webHost.clear();
    EXPECT_FALSE(OpenMakerPage(NMakerPage::Home, settings));
    // The hook is cleared before the test ends because it holds a reference to the local list
    // opened.
    SetOpenUrlHook({});
    EXPECT_EQ(opened,
              (QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/")),
                           QUrl(QStringLiteral("https://www.example.org/servicesfeedback/product-registration.html")),
                           QUrl(QStringLiteral("https://www.example.org/servicesfeedback/feedback.html"))}));
}

} // namespace
