/*
 * Checks that the test peers keep answering across reconnections: a pseudo-terminal peer after the
 * port is closed and reopened, and a TCP peer on loopback across two connections in turn. Both
 * count the "@ID@" requests in the peer log, to show that each identification reached the peer.
 */
#include "DriverLink.h"

#include "streams/IpStream.h"

using namespace Device;

using PeerHarness = DriverLink;

TEST_F(PeerHarness, PtyPeerAnswersAgainAfterThePortWasClosedAndReopened)
{
    auto &device = Attach(DevRikoschLive);
    peer.Always("@ID@", KvTest::ScriptedPeer::Reply("RK3000;A1;RL02-1;1A000001;1.0.0"));
    TDeviceIdent ident;
    ASSERT_TRUE(device.Identify(ident));
    stream->Close();
    ASSERT_TRUE(stream->Reopen());
    EXPECT_TRUE(device.Identify(ident));
    EXPECT_EQ(peer.Log().count("@ID@"), 2);
    const QStringList log = stream->Log();
    // The stream log must hold the close before the reopen.
    EXPECT_LT(log.indexOf(QStringLiteral("close")), log.indexOf(QStringLiteral("reopen")));
}

TEST(TcpPeerHarness, AnswersOnLoopbackAndTakesTheNextConnection)
{
    Device::RegisterModuleDrivers();
    KvTest::TcpPeer peer;
    peer.Always("@ID@", KvTest::ScriptedPeer::Reply("RK3000;A1;RL02-1;1A000001;1.0.0"));
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE(connection);
        std::unique_ptr<CZvDevice> device(CreateDevice(DevRikoschLive));
        auto stream = std::make_unique<StreamIO::CIpStream>(peer.Address(), StreamIO::OpenRead | StreamIO::OpenWrite);
        ASSERT_TRUE(device->Attach(stream.release(), PortEthernet));
        TDeviceIdent ident;
        EXPECT_TRUE(device->Identify(ident));
        EXPECT_EQ(ident.serialNumber, QStringLiteral("RL02-1"));
        // Detach hands the stream back, and closing it ends this connection so the next pass opens
        // a new one.
        std::unique_ptr<StreamIO::CIoStream> done(device->Detach());
        done->Close();
    }
    EXPECT_EQ(peer.Log().count("@ID@"), 2);
}
