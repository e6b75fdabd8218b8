#include "SearchRecorder.h"

#include "device/DeviceRecords.h"

using namespace Device;

namespace {

using DeviceSearch = WorkerTest;

QString SearchText(const QString &address)
{
    return QStringLiteral("Search Raveruda device on Ethernet %1...").arg(address);
}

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
    struct Case {
        int host;
        bool instrument;
        const char *signature;
        const char *failure;
    };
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
        EXPECT_EQ(recorder.Messages(), (QStringList{SearchText(address), SearchText(address) + QStringLiteral("\r\n")
                                                                             + QString::fromLatin1(c.failure)}));
        EXPECT_TRUE(recorder.Devices().empty());
    }
}

TEST_F(DeviceSearch, NothingToSearchReportsOnlyTheEnd)
{
    struct Case {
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
