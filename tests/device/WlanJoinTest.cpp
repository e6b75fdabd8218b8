/*
 * Tests CWlanJoin::JoinDeviceWlan against FakeWlan, using a temporary folder as the network root
 * for the files read under /sys/class/net and /proc/net. SetUp redirects those reads through a
 * scoped restore and installs hooks that log busy and idle. The network-choice hook keeps the
 * offered list and picks its first entry. Tests cover the question asked when internet traffic
 * runs over the only WiFi adapter, the messages that end a join, a network seen by two adapters,
 * and pass-phrase padding and SSID matching.
 */
#include "FakeWlan.h"

#include "device/NetworkAdapters.h"
#include "device/WlanJoin.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

using namespace Device;
using Utility::TWlanIntfArray;

namespace {

void WriteFile(const QString &path, const QByteArray &content)
{
    ASSERT_TRUE(KvTest::WriteFile(path, content)) << path.toStdString();
}

// Type 19's networks are named with "ZevrakGPR".
constexpr NTypes kType = DevGPRLive;

class WlanJoinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = KvTest::NewTempFolder(QStringLiteral("net"));
        // Held in an optional so the restore is built after root exists and lasts as long as the
        // fixture.
        readsRoot.emplace(Utility::UseNetworkRootForTesting(root));
        hooks.setBusy = [this](bool on) { busy << (on ? QStringLiteral("busy") : QStringLiteral("idle")); };
        hooks.selectNetwork = [this](const TWlanIntfArray &adapters) -> std::optional<QString> {
            // The offered list is kept so tests can check the choice texts.
            offered = WlanChoices(adapters);
            if (offered.empty()) {
                // With nothing to offer the hook picks nothing.
                return std::nullopt;
            }
            return offered.front().ssid;
        };
    }

    // The default route runs over an operational WiFi adapter. The loopback
    // interface plays it: it is the one name with addresses on every system.
    void InternetOverWifi()
    {
        const QString lo = root + QStringLiteral("/sys/class/net/lo/");
        WriteFile(lo + QStringLiteral("ifindex"), "1\n");
        WriteFile(lo + QStringLiteral("operstate"), "up\n");
        QDir().mkpath(lo + QStringLiteral("wireless"));
        // Destination and mask of 00000000 make this line the default route, on lo.
        WriteFile(root + QStringLiteral("/proc/net/route"),
                  "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                  "lo\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
    }

    bool Join() { return CWlanJoin::JoinDeviceWlan(kType, hooks, joined); }

    QString root;
    std::optional<CScopedRestore> readsRoot;
    FakeWlan wlan;
    CWlanJoin::SHooks hooks;
    QStringList busy;
    std::vector<SWlanChoice> offered;
    Utility::TWlanNetInfo joined;
};

} // namespace

TEST_F(WlanJoinTest, InternetOverTheOnlyWifiAdapterAsksFirst)
{
    InternetOverWifi();
    wlan.AddAdapter(QStringLiteral("wlan0"));
    wlan.AddNetwork(QStringLiteral("wlan0"), "ZevrakGPR-1234");
    {
        KvTest::MessageBoxRecorder no(IDNO);
        // Answering No ends the join after the one question, before any connect call.
        EXPECT_FALSE(Join());
        ASSERT_EQ(no.Boxes().size(), 1u);
        EXPECT_TRUE(no.Boxes()[0].text.startsWith(QStringLiteral("The number of WiFi adapters might be insufficient")));
        EXPECT_EQ(no.Boxes()[0].flags, unsigned(MB_YESNO | MB_ICONERROR));
        EXPECT_FALSE(wlan.calls.join(u' ').contains(QStringLiteral("connect")));
    }
    KvTest::MessageBoxRecorder yes(IDYES);
    // Answering Yes asks the same question, then connects on wlan0.
    EXPECT_TRUE(Join());
    EXPECT_EQ(yes.Boxes().size(), 1u);
    EXPECT_EQ(joined.ssid, QStringLiteral("ZevrakGPR-1234"));
    EXPECT_TRUE(wlan.calls.last().startsWith(QStringLiteral("connect wlan0 ")));
}

TEST_F(WlanJoinTest, RefusalsEndTheJoinWithTheirMessage)
{
    struct Case
    {
        std::vector<std::pair<QByteArray, std::uint32_t>> networks; // name, access points
        const char *message;
    };
    // A lone device network with two access points is not checked for duplicates, so the join
    // succeeds without a box.
    const Case cases[] = {
        {{{"Office", 1}}, "No device WLAN networks detected!"},
        {{{"ZevrakGPR-1234", 2}, {"Office", 1}},
         "There are multiple devices with the same net name (SSID: ZevrakGPR-1234)\nMake sure only one device is switched on!"},
        // Alone in the list it is not examined.
        {{{"ZevrakGPR-1234", 2}}, nullptr},
    };
    for (const Case &c : cases) {
        FakeWlan fresh;
        fresh.AddAdapter(QStringLiteral("wlan0"));
        for (const auto &[name, points] : c.networks) {
            fresh.AddNetwork(QStringLiteral("wlan0"), name, 80, points);
        }
        KvTest::MessageBoxRecorder boxes;
        // Join succeeds only in the case that expects no message.
        EXPECT_EQ(Join(), c.message == nullptr);
        ASSERT_EQ(boxes.Boxes().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.message));
        }
        // Every case ends with busy reset to idle, refusals included.
        EXPECT_EQ(busy.last(), QStringLiteral("idle"));
    }
}

TEST_F(WlanJoinTest, ANetworkSeenByTwoAdaptersIsListedOnceAndJoinedOnTheSecond)
{
    wlan.AddAdapter(QStringLiteral("wlan0"));
    wlan.AddAdapter(QStringLiteral("wlan1"));
    wlan.AddNetwork(QStringLiteral("wlan0"), "ZevrakGPR-1234", 40);
    wlan.AddNetwork(QStringLiteral("wlan0"), "Office");
    wlan.AddNetwork(QStringLiteral("wlan1"), "ZevrakGPR-1234", 90);
    KvTest::MessageBoxRecorder boxes;
    ASSERT_TRUE(Join());
    ASSERT_EQ(offered.size(), 1u);
    // The offered text uses the first adapter's level, although the join goes to wlan1.
    EXPECT_EQ(offered[0].text, QStringLiteral("ZevrakGPR-1234\t(RSSI dBm: -80)")) << "the first adapter's level";
    EXPECT_EQ(Utility::InterfaceNameFromGuid(joined.interfaceId), QStringLiteral("wlan1"));
    EXPECT_EQ(wlan.lastPassPhrase, CWlanJoin::MakeWlanPassPhrase(QStringLiteral("ZevrakGPR-1234")));
    EXPECT_TRUE(boxes.Boxes().empty());

    // A join the service refuses names the network.
    wlan.joinWorks = false;
    // The same recorder is reused, so one box means only the join failure was reported.
    EXPECT_FALSE(Join());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Failed to connect to device network (ZevrakGPR-1234)!"));
}

TEST(WlanJoin, PassPhrasesArePaddedAndNetworksMatchByPrefix)
{
    // Short names are padded with '0' to eight characters; a 14-character name is kept as it is.
    EXPECT_EQ(CWlanJoin::MakeWlanPassPhrase(QStringLiteral("ab")), QStringLiteral("ab000000"));
    EXPECT_EQ(CWlanJoin::MakeWlanPassPhrase(QStringLiteral("ZevrakGPR-1234")), QStringLiteral("ZevrakGPR-1234"));

    TWlanIntfArray adapters(1);
    // Matching is case-sensitive: "zevrakgpr" does not match.
    for (const char *name : {"ZevrakGPR-KR03-0001", "xZevrakGPR", "_QAV-KR03", "zevrakgpr", "Office"}) {
        Utility::TWlanNetInfo net;
        net.ssid = QLatin1String(name);
        adapters[0].networks.push_back(net);
    }
    const bool expected[] = {true, true, true, false, false};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(NetworkMatchesDeviceType(kType, adapters, 0, n), expected[n]) << n;
        // DevPlatform has no prefixes, so nothing matches it.
        EXPECT_FALSE(NetworkMatchesDeviceType(DevPlatform, adapters, 0, n)) << "no prefixes";
    }
    // An adapter or network index out of range gives false.
    EXPECT_FALSE(NetworkMatchesDeviceType(kType, adapters, 1, 0));
    EXPECT_FALSE(NetworkMatchesDeviceType(kType, adapters, 0, 5));
    // Returns the three matches and marks the adapter usable.
    EXPECT_EQ(CWlanJoin::MarkDeviceNetworks(adapters, kType), 3);
    EXPECT_TRUE(adapters[0].usable);
}
