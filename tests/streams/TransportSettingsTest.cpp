/*
 * Tests the transport settings helpers: errno values mapped to socket error codes, the table from
 * COM port numbers to device paths and its listing of devices under given dev and sys roots, and
 * the parsing of vendor and product id lists. Each test puts the settings it changed back to empty
 * at its end, so later tests see the defaults.
 */
#include "streams/ComPortMap.h"
#include "streams/SocketError.h"
#include "streams/TransportSettings.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace StreamIO;

namespace {

void Touch(const QString &path, const QByteArray &content = {})
{
    // Creates the parent folder first; section with 0 and -2 keeps everything before the last
    // slash.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(SocketError, ConnectionLossesMapToTheCodesTheStreamsActOn)
{
    EXPECT_EQ(WsaFromErrno(ENETRESET), 10052u);
    EXPECT_EQ(WsaFromErrno(ECONNABORTED), 10053u);
    EXPECT_EQ(WsaFromErrno(ECONNRESET), 10054u);
    // A broken pipe is reported like a reset connection, both as 10054.
    EXPECT_EQ(WsaFromErrno(EPIPE), 10054u);
    EXPECT_EQ(WsaFromErrno(ENOTCONN), 10057u);
    EXPECT_EQ(WsaFromErrno(ETIMEDOUT), 10060u);
    EXPECT_EQ(WsaFromErrno(ECONNREFUSED), 10061u);
}

TEST(ComPortMap, NumbersMapToLegacyPortsUnlessTheSettingsSayOtherwise)
{
    // Without an override, port n maps to ttyS with n minus one, so 3 gives ttyS2; setting an
    // empty path removes the override.
    EXPECT_EQ(ComPortDevicePath(3), QStringLiteral("/dev/ttyS2"));
    SetComPortDevicePath(3, QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(ComPortDevicePath(3), QStringLiteral("/dev/ttyUSB7"));
    SetComPortDevicePath(3, {});
    EXPECT_EQ(ComPortDevicePath(3), QStringLiteral("/dev/ttyS2"));
}

TEST(ComPortMap, ListOffersUartsAndKeepsNumbersOfUsbAdapters)
{
    const QString root = KvTest::NewTempFolder();
    const QString dev = root + QStringLiteral("/dev");
    const QString sys = root + QStringLiteral("/sys");
    Touch(dev + QStringLiteral("/ttyS0"));
    Touch(dev + QStringLiteral("/ttyS1"));
    Touch(sys + QStringLiteral("/class/tty/ttyS0/type"), "4\n");
    Touch(sys + QStringLiteral("/class/tty/ttyS1/type"), "0\n"); // no UART behind it
    Touch(dev + QStringLiteral("/ttyUSB0"));
    Touch(dev + QStringLiteral("/ttyACM0"));
    SetComPortDevicePath(33, QStringLiteral("/dev/elsewhere")); // 33 is taken

    const std::vector<TComPortEntry> expected = {
        {1, dev + QStringLiteral("/ttyS0")},
        {34, dev + QStringLiteral("/ttyACM0")},
        {35, dev + QStringLiteral("/ttyUSB0")},
    };
    // ttyS1 is left out because its type file reads 0; the adapters get 34 and 35, skipping 33,
    // which is already mapped, and the listing records those numbers in the map, as
    // ComPortDevicePath(35) shows.
    EXPECT_EQ(ListComPorts(dev, sys), expected);
    EXPECT_EQ(ComPortDevicePath(35), dev + QStringLiteral("/ttyUSB0"));

    // An adapter keeps its number when another one comes before it.
    Touch(dev + QStringLiteral("/ttyACM00"));
    const std::vector<TComPortEntry> again = ListComPorts(dev, sys);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[1], expected[1]);
    EXPECT_EQ(again[2], expected[2]);
    // The new adapter gets the next free number, 36, while the adapters listed before keep 34 and
    // 35.
    EXPECT_EQ(again[3].port, 36u);

    for (unsigned port : {33u, 34u, 35u, 36u}) {
        SetComPortDevicePath(port, {});
    }
}

TEST(TransportSettings, UsbIdListsSkipMalformedItems)
{
    // zz is not hex and 12345 is too long for an id, so both are skipped, like the empty item
    // after the last comma.
    const std::vector<TUsbId> ids = ParseUsbIds(QStringLiteral("1a2b:0003, zz:0001,12345:1,04d8:000A,"));
    const std::vector<TUsbId> expected = {{0x1a2b, 0x0003}, {0x04d8, 0x000a}};
    EXPECT_EQ(ids, expected);
    SetWinUsbDeviceIds(expected);
    EXPECT_EQ(WinUsbDeviceIds(), expected);
    EXPECT_TRUE(BulkUsbDeviceIds().empty());
    EXPECT_EQ(ConnectTimeoutMs(), 5000);
    SetWinUsbDeviceIds({});
}
