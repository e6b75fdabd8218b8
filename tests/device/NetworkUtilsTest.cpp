#include "FakeWlan.h"

#include "device/NetworkAdapters.h"
#include "device/Wlan.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Utility;

namespace {

void WriteFile(const QString &path, const QByteArray &content)
{
    // ASSERT in a helper returns from the helper only, so the calling test goes on after a failed
    // write; the path shows which file it was.
    ASSERT_TRUE(KvTest::WriteFile(path, content)) << path.toStdString();
}

const QByteArray RouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// One tab-separated row in the column order of RouteHeader; gateway, flags and counters are fixed,
// destination and mask are passed as hex text.
QByteArray RouteRow(const char *name, const char *destination, int metric, const char *mask)
{
    return QByteArray(name) + '\t' + destination + "\t0102A8C0\t0003\t0\t0\t" + QByteArray::number(metric) + '\t' +
           mask + "\t0\t0\t0\n";
}

} // namespace

TEST(NetworkUtils, SignalFollowsTheQuality)
{
    // The pairs fit quality capped at 100, halved with integer division, minus 100: 1 gives 0 -
    // 100 = -100, 99 gives 49 - 100 = -51, and 250 is capped and gives -50.
    const std::pair<int, int> cases[] = {{0, -100}, {1, -100}, {99, -51}, {100, -50}, {250, -50}};
    for (const auto &[quality, dbm] : cases) {
        EXPECT_EQ(SignalFromQuality(quality), dbm) << quality;
    }
}

TEST(NetworkUtils, TheDefaultRouteWithTheSmallestMetricWins)
{
    const QString root = KvTest::NewTempFolder(QStringLiteral("net"));
    WriteFile(root + QStringLiteral("/sys/class/net/eth0/ifindex"), "2\n");
    WriteFile(root + QStringLiteral("/sys/class/net/wlan0/ifindex"), "3\n");
    // The guard is kept in a local so reads go to root until the test ends.
    const auto readsRoot = UseNetworkRootForTesting(root);
    struct Case
    {
        QByteArray table;
        int index;
    };
    // With metrics 25 and 10, wlan0 wins and its ifindex 3 is returned; with equal metrics the
    // first row, eth0 with index 2, is kept.
    const Case cases[] = {
        {RouteHeader + RouteRow("eth0", "00000000", 25, "00000000") + RouteRow("wlan0", "00000000", 10, "00000000"), 3},
        {RouteHeader + RouteRow("eth0", "00000000", 10, "00000000") + RouteRow("wlan0", "00000000", 10, "00000000"), 2},
        // Only routes to a network: none is the default.
        {RouteHeader + RouteRow("eth0", "0002A8C0", 0, "00FFFFFF"), -1},
        {QByteArray(), -1},
    };
    for (const Case &c : cases) {
        // Only the route file changes between cases; the ifindex files stay.
        WriteFile(root + QStringLiteral("/proc/net/route"), c.table);
        EXPECT_EQ(GetDefaultRouteInterface(), c.index) << c.table.toStdString();
    }
}

TEST(NetworkUtils, AdaptersAreFoundByTypeStateAndIndex)
{
    const QString root = KvTest::NewTempFolder(QStringLiteral("net"));
    const QString net = root + QStringLiteral("/sys/class/net/");
    WriteFile(net + QStringLiteral("enp1/type"), "1\n");
    WriteFile(net + QStringLiteral("enp1/operstate"), "up\n");
    WriteFile(net + QStringLiteral("wlp2/type"), "1\n");
    WriteFile(net + QStringLiteral("wlp2/operstate"), "dormant\n");
    // The wireless folder is what makes wlp2 WiFi; its type file says 1, as enp1's does.
    QDir().mkpath(net + QStringLiteral("wlp2/wireless"));
    WriteFile(net + QStringLiteral("lo/type"), "772\n");
    std::vector<SAdapter> adapters = ReadAdapters(root);
    // Expected in name order enp1, lo, wlp2, with lo keeping its raw type 772.
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].type, IfTypeEthernet);
    EXPECT_TRUE(adapters[0].operational);
    EXPECT_EQ(adapters[1].type, 772);
    EXPECT_EQ(adapters[2].type, IfTypeWifi);
    EXPECT_FALSE(adapters[2].operational);

    adapters[0].index = 2;
    adapters[2].index = 3;
    for (SAdapter &a : adapters) {
        // Each adapter gets an address because one with none is not found, as the last check
        // shows.
        a.unicastAddresses = 1;
    }
    QString description;
    int index = 2;
    // With the last argument true the lookup goes by index and writes the name to description; the
    // third and fourth arguments demand Ethernet and an operational state.
    EXPECT_TRUE(FindAdapterIn(adapters, index, true, true, description, true));
    EXPECT_EQ(description, QStringLiteral("enp1"));
    index = 3;
    EXPECT_FALSE(FindAdapterIn(adapters, index, true, false, description, true)) << "not Ethernet";
    EXPECT_FALSE(FindAdapterIn(adapters, index, false, true, description, true)) << "not up";
    EXPECT_TRUE(FindAdapterIn(adapters, index, false, false, description, true));
    description = QStringLiteral("enp1");
    index = 0;
    // With the last argument false the lookup goes by description and fills in the index.
    EXPECT_TRUE(FindAdapterIn(adapters, index, true, false, description, false));
    EXPECT_EQ(index, 2);
    adapters[0].unicastAddresses = 0;
    EXPECT_FALSE(FindAdapterIn(adapters, index, true, false, description, false)) << "no address";
}

TEST(NetworkUtils, TheProfileDocumentCarriesTheNetworkWholeAndEscaped)
{
    const QStringList lines = BuildWlanProfileXml(QStringLiteral("a<b&\"c"), QStringLiteral("p&ss<word>")).split(u'\n');
    // 27 lines plus the empty piece after the final line feed.
    ASSERT_EQ(lines.size(), 28);
    EXPECT_EQ(lines.last(), QString()) << "every line ends in a line feed";
    // lines[1] is compared with itself, and only its start is checked below; the name is escaped
    // in both places, while the hex line holds the raw bytes unescaped.
    const QStringList expected{
        QStringLiteral("<?xml version=\"1.0\"?>"),
        lines[1],
        QStringLiteral("<name>a&lt;b&amp;&quot;c</name>"),
        QStringLiteral("<SSIDConfig>"),
        QStringLiteral("<SSID>"),
        QStringLiteral("<hex>613C62262263</hex>"),
        QStringLiteral("<name>a&lt;b&amp;&quot;c</name>"),
        QStringLiteral("</SSID>"),
        QStringLiteral("</SSIDConfig>"),
        QStringLiteral("<connectionType>ESS</connectionType>"),
        QStringLiteral("<connectionMode>auto</connectionMode>"),
        QStringLiteral("<autoSwitch>false</autoSwitch>"),
        QStringLiteral("<MSM>"),
        QStringLiteral("<security>"),
        QStringLiteral("<authEncryption>"),
        QStringLiteral("<authentication>WPA2PSK</authentication>"),
        QStringLiteral("<encryption>AES</encryption>"),
        QStringLiteral("<useOneX>false</useOneX>"),
        QStringLiteral("</authEncryption>"),
        QStringLiteral("<sharedKey>"),
        QStringLiteral("<keyType>passPhrase</keyType>"),
        QStringLiteral("<protected>false</protected>"),
        QStringLiteral("<keyMaterial>p&amp;ss&lt;word&gt;</keyMaterial>"),
        QStringLiteral("</sharedKey>"),
        QStringLiteral("</security>"),
        QStringLiteral("</MSM>"),
        QStringLiteral("</WLANProfile>"),
        QString(),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("<WLANProfile xmlns=")));

    // One byte per character: é gives E9, not the two UTF-8 bytes C3 A9.
    const std::pair<QString, QString> hex[] = {{QStringLiteral("AB"), QStringLiteral("<hex>4142</hex>")},
                                               {QString(QChar(0xE9)), QStringLiteral("<hex>E9</hex>")}};
    for (const auto &[ssid, line] : hex) {
        EXPECT_EQ(BuildWlanProfileXml(ssid, QStringLiteral("12345678")).split(u'\n')[5], line);
    }
}

TEST(NetworkUtils, ScanListsEveryAdapterWithItsNetworks)
{
    FakeWlan wlan;
    wlan.AddAdapter(QStringLiteral("wlan0"), true);
    wlan.AddNetwork(QStringLiteral("wlan0"), QByteArray("Home"), 99, 2);
    // The NUL cuts this SSID, so it is listed as "Cut".
    wlan.AddNetwork(QStringLiteral("wlan0"), QByteArray("Cut\0off", 7), 0);
    wlan.AddAdapter(QStringLiteral("wlan1"), true);

    TWlanIntfArray adapters;
    ASSERT_TRUE(WlanScanNetworks(adapters));
    // Adapters are scanned in the order the service lists them, with a wait of 10000 when none is
    // passed; no close is logged.
    EXPECT_EQ(wlan.calls, (QStringList{QStringLiteral("open"), QStringLiteral("scan wlan0 10000"),
                                       QStringLiteral("scan wlan1 10000")}));
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_TRUE(adapters[0].connected);
    EXPECT_FALSE(adapters[1].connected) << "connected only with a network listed";
    ASSERT_EQ(adapters[0].networks.size(), 2u);
    const TWlanNetInfo &home = adapters[0].networks[0];
    EXPECT_EQ(home.ssid, QStringLiteral("Home"));
    EXPECT_EQ(home.signal, -51);
    EXPECT_EQ(home.accessPoints, 2u);
    EXPECT_EQ(InterfaceNameFromGuid(home.interfaceId), QStringLiteral("wlan0"));
    EXPECT_EQ(adapters[0].networks[1].ssid, QStringLiteral("Cut"));

    // A failing scan empties the array; no service leaves it untouched.
    wlan.scanWorks = false;
    EXPECT_FALSE(WlanScanNetworks(adapters, 50));
    EXPECT_TRUE(adapters.empty());
    adapters.resize(1);
    wlan.canOpen = false;
    EXPECT_FALSE(WlanScanNetworks(adapters));
    EXPECT_EQ(adapters.size(), 1u);
}

TEST(NetworkUtils, AJoinSendsAtMostThirtyTwoSsidBytes)
{
    FakeWlan wlan;
    TWlanNetInfo net;
    // Forty characters; only the first 32 bytes reach Connect, with a wait of 20000, while the
    // profile's name holds the whole SSID.
    net.ssid = QStringLiteral("0123456789012345678901234567890123456789");
    net.interfaceId = GuidFromInterfaceName(QStringLiteral("wlan1"));
    ASSERT_TRUE(WlanConnectTemp(net, QStringLiteral("secret-pass")));
    EXPECT_EQ(wlan.calls.last(), QStringLiteral("connect wlan1 %1 20000")
                                     .arg(QString::fromLatin1(QByteArray("01234567890123456789012345678901").toHex())));
    EXPECT_TRUE(wlan.lastProfile.contains(QStringLiteral("<name>") + net.ssid + QStringLiteral("</name>")));

    // Pass phrases WPA2 cannot take never reach the service.
    wlan.calls.clear();
    // Five characters is too short, 64 too long and a tab not printable for a WPA2 pass phrase,
    // which takes 8 to 63 printable ASCII characters; the empty log shows the service is not even
    // opened.
    for (const QString &bad : {QStringLiteral("short"), QString(64, u'x'), QStringLiteral("tab\there1")}) {
        EXPECT_FALSE(WlanConnectTemp(net, bad));
    }
    EXPECT_TRUE(wlan.calls.isEmpty());

    EXPECT_TRUE(WlanDisconnectIntf(net));
    EXPECT_EQ(wlan.calls.last(), QStringLiteral("close"));
}
