/*
 * Checks that drivers and status texts reported to a search result sink from a worker thread reach
 * the receivers only when this thread's event loop runs, that a found driver is deleted when its
 * receiver or the sink goes, and how found ports and list entries become text.
 */
#include "device/DeviceRecords.h"
#include "device/PlatformDevice.h"
#include "device/SearchResultSink.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

using namespace Device;

namespace {

// A driver that tells when it is deleted.
class TrackedDriver : public CPlatformDevice
{
public:
    // Holds a reference to the caller's flag, so the flag has to outlive the driver; the
    // destructor sets it to true.
    explicit TrackedDriver(bool &deleted) : m_deleted(deleted) {}
    ~TrackedDriver() override { m_deleted = true; }

private:
    bool &m_deleted;
};

} // namespace

TEST(SearchResultSink, AFoundDriverTravelsToTheReceiverOrIsFreedWithIt)
{
    bool deleted = false;
    std::vector<std::unique_ptr<CZvDevice>> received;
    QStringList status;
    {
        CSearchResultSink sink([&](std::unique_ptr<CZvDevice> device) { received.push_back(std::move(device)); },
                               [&](const QString &text) { status << text; });
        // Reported on another thread, delivered on this one's event loop.
        std::thread worker([&] {
            sink.OnMessage(QStringLiteral("searching"));
            sink.OnDeviceFound(new TrackedDriver(deleted));
            sink.OnDeviceFound(nullptr);
        });
        worker.join();
        EXPECT_TRUE(received.empty());
        // Delivery happens only here, on this thread. Before this call the receiver list stayed
        // empty even though the worker had finished.
        QCoreApplication::processEvents();
        ASSERT_EQ(received.size(), 2u);
        EXPECT_NE(received[0], nullptr);
        EXPECT_EQ(received[1], nullptr) << "the end of the search";
        EXPECT_EQ(status, QStringList{QStringLiteral("searching")});

        // A driver still on its way when the receiver goes is deleted.
        sink.OnDeviceFound(new TrackedDriver(deleted));
        // The vector holds the first driver by unique_ptr, so clearing it deletes that driver and
        // sets the flag. The second driver is still queued and untouched.
        received.clear();
        EXPECT_TRUE(deleted) << "the first driver went with the list";
        // Reset so the check after the block shows only the queued driver's fate.
        deleted = false;
    }
    // Leaving the block destroyed the sink, and the driver still queued in it was deleted with it.
    EXPECT_TRUE(deleted);
    QCoreApplication::processEvents();
    // Events still pending after the sink is gone deliver nothing to the receiver.
    EXPECT_TRUE(received.empty());
}

TEST(SearchResultSink, PortTextsOfTheFoundList)
{
    struct Case
    {
        const char *port;
        const char *text;
    };
    // A `COM` name keeps its colon, a `\\.\` prefix is dropped, IP and WS names lose their
    // trailing port, and a USB device path yields empty text.
    for (const Case &c :
         {Case{"COM3:", "@ COM3:"}, Case{"\\\\.\\COM12", "@ COM12"}, Case{"IP:10.0.0.7:3728", "@ IP:10.0.0.7"},
          Case{"WS:host:80", "@ WS:host"}, Case{"\\\\?\\usb#vid_1234&pid_5678#1", ""}}) {
        EXPECT_EQ(FoundDevicePortText(QString::fromLatin1(c.port)), QString::fromLatin1(c.text)) << c.port;
    }
    const TDeviceIdent ident{QStringLiteral("Raveruda"), QStringLiteral("2.3.0.0"), QStringLiteral("SN1")};
    // The entry is "Serial number: " plus the serial, four spaces, then the port text. With an
    // empty port text only the trailing spaces remain.
    EXPECT_EQ(FoundDeviceEntryText(ident, QStringLiteral("IP:127.0.0.5:3728")),
              QStringLiteral("Serial number: SN1    @ IP:127.0.0.5"));
    EXPECT_EQ(FoundDeviceEntryText(ident, QStringLiteral("usb-path")), QStringLiteral("Serial number: SN1    "));
}
