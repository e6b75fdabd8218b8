/*
 * Tests the device search, which runs on the device worker thread over Ethernet, USB and serial
 * ports against instrument simulators. Each test fills SSearchParams and passes a SearchRecorder
 * to StartDeviceSearch. It then waits for the end event, or for the thread to go idle where none
 * comes, and compares the recorded events and status texts with expected lists. UsbInstruments
 * connects simulators to fake USB devices through bridges, and AbortingRecorder raises the abort
 * flag from inside a callback. Reference counts on the fake USB devices show which drivers still
 * hold a port open.
 */
#include "SearchRecorder.h"
#include "SimBridge.h"

#include "device/DeviceRecords.h"
#include "streams/ComPortMap.h"
#include "tests/support/VirtualClock.h"

#include <pty.h>

using namespace Device;

namespace {

using DeviceSearch = WorkerTest;

QString SearchText(const QString &address)
{
    // The first status text of a search; each later message repeats it and appends a line.
    return QStringLiteral("Search Raveruda device on Ethernet %1...").arg(address);
}

QString FoundLine(const char *serial)
{
    // The line appended to the status text for each identified instrument.
    return QStringLiteral("\r\n Raveruda   Serial: ") + QLatin1String(serial);
}

const StreamIO::TUsbId kUsbId{0x1a2b, 0x0010};

// Instruments behind the fake USB stack, each a simulator of its own with
// the serial number given, plugged in the order given (the enumeration
// order).
class UsbInstruments
{
public:
    explicit UsbInstruments(std::initializer_list<const char *> serials)
    {
        // The id is registered so that enumeration lists the plugged devices; the destructor
        // clears it again for later tests.
        StreamIO::SetWinUsbDeviceIds({kUsbId});
        int n = 0;
        for (const char *serial : serials) {
            InstrumentSim::Config config;
            config.serialNumber = QLatin1String(serial);
            // Each instrument gets its own simulator, so each answers with its own serial number.
            auto &sim = sims.emplace_back(std::make_unique<InstrumentSim::Simulator>(config));
            EXPECT_TRUE(sim->Start(QStringLiteral("127.0.0.46"), 0));
            // Devices are named usb-1, usb-2, … in plug order, and the tests match GetPortName
            // against these names.
            usb.push_back(backend.Plug(QStringLiteral("usb-%1").arg(++n), kUsbId));
            bridges.push_back(std::make_unique<SimBridge>(*sim, usb.back()));
        }
    }
    ~UsbInstruments() { StreamIO::SetWinUsbDeviceIds({}); }

    // Members are destroyed in reverse order: the bridges first, then the USB devices and the
    // simulators, and the backend last.
    FakeUsbBackend backend;
    std::vector<std::unique_ptr<InstrumentSim::Simulator>> sims;
    std::vector<std::shared_ptr<FakeUsbDevice>> usb;
    std::vector<std::unique_ptr<SimBridge>> bridges;
};

SSearchParams UsbSearch()
{
    SSearchParams params;
    params.deviceType = DevPlatform;
    params.portKind = PortUsb;
    return params;
}

// Raises the abort from inside a report: on the status text that names the
// first instrument (before its driver is handed out), or on the hand-out.
class AbortingRecorder : public SearchRecorder
{
public:
    enum class At { IdentityText, HandOut };
    explicit AbortingRecorder(At at) : m_at(at) {}

    void OnMessage(const QString &text) override
    {
        SearchRecorder::OnMessage(text);
        // The first message containing "Serial:" is the identification text, which arrives before
        // the driver is handed out.
        if (m_at == At::IdentityText && text.contains(QLatin1String("Serial:"))) {
            AbortDeviceThread(0);
        }
    }
    void OnDeviceFound(CZvDevice *device) override
    {
        const bool found = device != nullptr;
        SearchRecorder::OnDeviceFound(device);
        if (m_at == At::HandOut && found) {
            AbortDeviceThread(0);
        }
    }

private:
    At m_at;
};

} // namespace

TEST_F(DeviceSearch, EthernetSearchHandsOverTheIdentifiedInstrument)
{
    const QString address = KvTest::LoopbackAddress(41);
    InstrumentSim::Config config;
    config.serialNumber = QStringLiteral("SN1");
    StartInstrument(address, config);

    SearchRecorder recorder;
    const SSearchParams params = EthernetSearch(address);
    ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
    ASSERT_TRUE(recorder.WaitForEnd());

    // The second message is the search text plus the found line. It comes before the found event,
    // and the end event comes last.
    EXPECT_EQ(recorder.Events(), Texts({"message", "message", "found", "end"}));
    EXPECT_EQ(recorder.Messages(),
              (QStringList{SearchText(address), SearchText(address) + QStringLiteral("\r\n Raveruda   Serial: SN1")}));
    ASSERT_EQ(recorder.Devices().size(), 1u);

    // The driver arrives attached to its open stream, ready for this thread.
    std::unique_ptr<CZvDevice> device = recorder.TakeDevice();
    EXPECT_EQ(device->GetTypeId(), DevPlatform);
    EXPECT_EQ(device->GetPortType(), PortEthernet);
    EXPECT_EQ(device->GetPortName(), QStringLiteral("IP:%1:3728").arg(address));
    TDeviceIdent ident;
    ASSERT_TRUE(device->GetIdentity(ident));
    EXPECT_EQ(ident.serialNumber, QStringLiteral("SN1"));
}

TEST_F(DeviceSearch, EthernetFailuresAreReportedBeforeTheEnd)
{
    struct Case
    {
        int host;
        bool instrument;
        const char *signature;
        const char *failure;
    };
    // Host 42 has no instrument, so the port cannot be opened. Host 43 answers with a different
    // signature. Either way a second message carries the failure, and no found event comes before
    // the end.
    for (const Case &c : {Case{42, false, "", "could not open port."},
                          Case{43, true, "0E020100", "No device of the required type found."}}) {
        const QString address = KvTest::LoopbackAddress(c.host);
        SCOPED_TRACE(qPrintable(address));
        if (c.instrument) {
            InstrumentSim::Config config;
            config.signature = QString::fromLatin1(c.signature);
            StartInstrument(address, config);
        }
        SearchRecorder recorder;
        const SSearchParams params = EthernetSearch(address);
        ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
        ASSERT_TRUE(recorder.WaitForEnd());
        EXPECT_EQ(recorder.Events(), Texts({"message", "message", "end"}));
        EXPECT_EQ(recorder.Messages(), (QStringList{SearchText(address), SearchText(address) + QStringLiteral("\r\n") +
                                                                             QString::fromLatin1(c.failure)}));
        EXPECT_TRUE(recorder.Devices().empty());
    }
}

TEST_F(DeviceSearch, NothingToSearchReportsOnlyTheEnd)
{
    struct Case
    {
        NTypes type;
        int port;
    };
    // An unknown port kind; a type without a driver.
    for (const Case &c : {Case{DevPlatform, 3}, Case{NTypes(11), PortEthernet}}) {
        SearchRecorder recorder;
        SSearchParams params = EthernetSearch(KvTest::LoopbackAddress(44));
        params.deviceType = c.type;
        params.portKind = c.port;
        ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
        ASSERT_TRUE(recorder.WaitForEnd());
        // Neither case produces a status message, only the end event.
        EXPECT_EQ(recorder.Events(), Texts({"end"}));
    }
}

TEST_F(DeviceSearch, UsbSearchWithoutInstrumentsReportsTheSearchThenTheEnd)
{
    // No USB ids are configured, so no device is listed.
    SearchRecorder recorder;
    SSearchParams params;
    params.deviceType = DevPlatform;
    params.portKind = PortUsb;
    ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.Events(), Texts({"message", "end"}));
    EXPECT_EQ(recorder.Messages(), Texts({"Search Raveruda device on USB..."}));
}

TEST_F(DeviceSearch, UsbSearchHandsOverEveryInstrumentWithAGrowingStatusText)
{
    UsbInstruments instruments({"SN-A", "SN-B"});
    SearchRecorder recorder;
    const SSearchParams params = UsbSearch();
    ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
    ASSERT_TRUE(recorder.WaitForEnd());

    // Each identified instrument adds a longer status message followed by its found event, in
    // enumeration order.
    EXPECT_EQ(recorder.Events(), Texts({"message", "message", "found", "message", "found", "end"}));
    const QString search = QStringLiteral("Search Raveruda device on USB...");
    EXPECT_EQ(recorder.Messages(),
              (QStringList{search, search + FoundLine("SN-A"), search + FoundLine("SN-A") + FoundLine("SN-B")}));
    ASSERT_EQ(recorder.Devices().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(recorder.Devices()[i]->GetPortType(), PortUsb);
        EXPECT_EQ(recorder.Devices()[i]->GetPortName(), QStringLiteral("usb-%1").arg(i + 1));
    }
}

TEST_F(DeviceSearch, ReconnectOverUsbHandsOverOnlyTheWantedInstrument)
{
    // The virtual clock records sleeps instead of waiting, so delayMs shows up as the first
    // recorded sleep of 500.
    KvTest::VirtualClock clock;
    UsbInstruments instruments({"SN-A", "SN-B"});
    // Taken before the search: an equal count afterwards means the search released its hold on the
    // SN-A device.
    const long heldFirst = instruments.usb[0].use_count();
    SearchRecorder recorder;
    SSearchParams params = UsbSearch();
    params.serialNumber = QStringLiteral("SN-B");
    params.delayMs = 500;
    ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
    // A reconnect search sends no end event after the driver, so the test waits for the driver and
    // then for the thread to go idle.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Devices().size() == 1u; }));
    ASSERT_TRUE(WaitUntil(IsDeviceThreadIdle));

    ASSERT_FALSE(recorder.Messages().empty());
    EXPECT_EQ(recorder.Messages().front(), QStringLiteral("Await device answer for reconnection..."));
    EXPECT_EQ(recorder.Events().back(), QStringLiteral("found")) << "no end after the driver";
    ASSERT_EQ(recorder.Devices().size(), 1u);
    EXPECT_EQ(recorder.Devices()[0]->GetSerialNumber(), QStringLiteral("SN-B"));
    EXPECT_EQ(recorder.Devices()[0]->GetPortType(), PortUsb);
    EXPECT_EQ(recorder.Devices()[0]->GetPortName(), QStringLiteral("usb-2"));
    // The other instrument was asked who it is, then let go.
    EXPECT_FALSE(instruments.sims[0]->Commands(QStringLiteral("@ID@")).empty());
    EXPECT_EQ(instruments.usb[0].use_count(), heldFirst);
    ASSERT_FALSE(clock.Sleeps().empty());
    EXPECT_EQ(clock.Sleeps().front(), 500);
}

TEST_F(DeviceSearch, SearchAbortedAtItsFirstFindReportsNoEndAndTriesNothingMore)
{
    struct Case
    {
        AbortingRecorder::At at;
        QStringList events;
    };
    // Aborting on the identification text stops before the hand-out. Aborting on the hand-out
    // still delivers one driver.
    const Case cases[] = {
        // Identified but not yet handed out: the driver is deleted instead.
        {AbortingRecorder::At::IdentityText, Texts({"message", "message"})},
        {AbortingRecorder::At::HandOut, Texts({"message", "message", "found"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.events.size());
        UsbInstruments instruments({"SN-A", "SN-B"});
        const long held = instruments.usb[0].use_count();
        AbortingRecorder recorder(c.at);
        const SSearchParams params = UsbSearch();
        ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
        // The wait also needs the abort flag lowered again, which the test expects once the
        // aborted search has stopped.
        ASSERT_TRUE(WaitUntil([] { return IsDeviceThreadIdle() && !IsDeviceThreadAborted(); }));

        EXPECT_EQ(recorder.Events(), c.events);
        // Subtracting the two messages leaves the driver count: 0 when aborted at the
        // identification text, 1 when aborted at the hand-out.
        EXPECT_EQ(recorder.Devices().size(), std::size_t(c.events.size() - 2));
        // Only the driver handed out still holds the first instrument open.
        EXPECT_EQ(instruments.usb[0].use_count(), held + long(recorder.Devices().size()));
        // SN-B is never asked for its identity, so the search tries no further device after the
        // abort.
        EXPECT_TRUE(instruments.sims[1]->Commands(QStringLiteral("@ID@")).empty());
    }
}

TEST_F(DeviceSearch, SerialSearchIdentifiesTheInstrumentOnItsPort)
{
    constexpr unsigned kPort = 9;
    int master = -1;
    int slave = -1;
    char name[128] = {};
    // openpty writes the slave's path into name. That path becomes COM port 9, and the master end
    // is bridged to the simulator.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    StreamIO::SetComPortDevicePath(kPort, QString::fromLocal8Bit(name));
    InstrumentSim::Config config;
    config.serialNumber = QStringLiteral("SN-S");
    InstrumentSim::Simulator instrument(config);
    ASSERT_TRUE(instrument.Start(QStringLiteral("127.0.0.47"), 0));
    {
        SimBridge bridge(instrument, master);
        SearchRecorder recorder;
        SSearchParams params;
        params.deviceType = DevPlatform;
        params.portKind = PortSerial;
        params.comPort = int(kPort);
        ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
        ASSERT_TRUE(recorder.WaitForEnd());

        // The serial status text names the port as COM9: from the configured port number.
        const QString search = QStringLiteral("Search Raveruda device on Serial COM9:...");
        EXPECT_EQ(recorder.Events(), Texts({"message", "message", "found", "end"}));
        EXPECT_EQ(recorder.Messages(), (QStringList{search, search + FoundLine("SN-S")}));
        ASSERT_EQ(recorder.Devices().size(), 1u);
        EXPECT_EQ(recorder.Devices()[0]->GetPortType(), PortSerial);
    }
    // The mapping for port 9 is cleared so that later tests do not open this pseudo-terminal.
    StreamIO::SetComPortDevicePath(kPort, {});
    ::close(slave);
    ::close(master);
}
