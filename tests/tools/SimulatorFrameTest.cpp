/*
 * Drives the simulator's binary frame protocol over a raw socket, with frames written out in hex.
 * Each test checks the bytes that come back and the state the simulator reports afterwards,
 * including how injected faults change the answers. Reference checksums are computed here,
 * independently of the simulator, so a checksum error in the simulator cannot hide behind its own
 * code.
 */
#include "tests/tools/SimClient.h"

using namespace SimTest;
using InstrumentSim::Fault;
using InstrumentSim::Simulator;

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Reference checksums written out here rather than taken from the simulator.
quint16 Crc16Arc(const QByteArray &data)
{
    // Reflected CRC-16/ARC: starting from zero, each byte is xored into the low end and shifted
    // out bit by bit with polynomial 0xA001; "123456789" gives 0xBB3D.
    quint16 crc = 0;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
    }
    return crc;
}

quint32 Crc32(const QByteArray &data)
{
    // Reflected CRC-32: all-ones start, polynomial 0xEDB88320 and the result inverted; "123456789"
    // gives 0xCBF43926.
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

class SimulatorFrames : public SimFixture
{};

} // namespace

TEST_F(SimulatorFrames, LocksAndReleasesTheInstrument)
{
    Client c(m_sim.Port());
    c.Send(Hex("C2F4103C"));
    EXPECT_EQ(c.Read(2), Hex("0100"));
    EXPECT_TRUE(m_sim.RemoteLocked());
    EXPECT_EQ(m_sim.LockSeconds(), 60);
    c.Send(Hex("C2F41100"));
    EXPECT_EQ(c.Read(2), Hex("0100"));
    EXPECT_FALSE(m_sim.RemoteLocked());
    // Commands keys frames by command and subcommand and stores each frame as it arrived, so each
    // key here holds just the one frame sent.
    EXPECT_EQ(m_sim.Commands(QStringLiteral("F4.10")), std::vector{Hex("C2F4103C")});
    EXPECT_EQ(m_sim.Commands(QStringLiteral("F4.11")), std::vector{Hex("C2F41100")});

    // A silent instrument is not locked.
    m_sim.SetFault(QStringLiteral("F4.10"), Fault::Silence, 1);
    c.Send(Hex("C2F4103C"));
    // A 300 ms wait is enough to show silence; the fault's count of one is spent on this frame.
    EXPECT_TRUE(c.Read(1, 300).isEmpty());
    EXPECT_FALSE(m_sim.RemoteLocked());
}

TEST_F(SimulatorFrames, AnswersHardwareIdResyncAndUnknownFrames)
{
    Client c(m_sim.Port());
    c.Send(Hex("C0F1"));
    EXPECT_EQ(c.Read(5), Hex("040001020D"));
    c.Send(Hex("C8F6") + Hex("0005555AAAAFFFF0"));
    EXPECT_EQ(c.Read(1), Hex("F0"));
    c.Send(Hex("C0F5"));
    EXPECT_EQ(c.Read(1), Hex("F3"));

    m_sim.SetFault(QStringLiteral("F1"), Fault::BadCount, 1);
    c.Send(Hex("C0F1"));
    // With the count fault the answer arrives one byte shorter than the normal five, and nothing
    // follows it.
    EXPECT_EQ(c.Read(4), Hex("03000102"));
    EXPECT_TRUE(c.Read(1, 300).isEmpty());
    m_sim.SetFault(QStringLiteral("F1"), Fault::Status, 1);
    c.Send(Hex("C0F1"));
    // The status fault answers with the same single byte that the unknown frame got above.
    EXPECT_EQ(c.Read(1), Hex("F3"));
    EXPECT_TRUE(c.Read(1, 300).isEmpty());
}

TEST_F(SimulatorFrames, BuildsExtendedAnswersWithTheirChecksums)
{
    const QByteArray data = QByteArrayLiteral("123456789");
    // The header carries the payload length, 09 here and 03 below, and the mode fixes the checksum
    // that follows: one byte for mode 1, CRC-16/ARC for mode 2 and CRC-32 for mode 4, both
    // little-endian, and none for mode 3.
    EXPECT_EQ(Simulator::ExtendedAnswer(1, data), Hex("EF01090000") + data + Hex("A1"));
    EXPECT_EQ(Simulator::ExtendedAnswer(2, data), Hex("EF02090000") + data + Hex("3DBB"));
    EXPECT_EQ(Simulator::ExtendedAnswer(4, data), Hex("EF04090000") + data + Hex("2639F4CB"));
    EXPECT_EQ(Simulator::ExtendedAnswer(3, data), Hex("EF03090000") + data);
    // With the flag set, the first checksum byte differs in its lowest bit.
    EXPECT_EQ(Simulator::ExtendedAnswer(2, data, true), Hex("EF02090000") + data + Hex("3CBB"));

    // The stored answer replaces the reply to F5 frames, so the three-byte payload comes back with
    // the altered checksum.
    m_sim.SetBinaryAnswer(QStringLiteral("F5"), Simulator::ExtendedAnswer(2, Hex("0A0B0C"), true));
    Client c(m_sim.Port());
    c.Send(Hex("C1F507"));
    EXPECT_EQ(c.Read(10), Hex("EF02030000") + Hex("0A0B0C") + Hex("2637"));
}

TEST_F(SimulatorFrames, SwitchesOperatingModeAcrossReconnects)
{
    {
        Client c(m_sim.Port());
        c.Send(Hex("C2F40005"));
        EXPECT_EQ(c.Read(2), Hex("0101"));
        c.Send(Hex("C2F40105"));
        EXPECT_EQ(c.Read(2), Hex("0100"));
        c.Send(Hex("C2F40305"));
        EXPECT_EQ(c.Read(4), Hex("03320000"));
        c.Send(Hex("C2F40205"));
        // No reply comes to this frame, and the mode changes afterwards, so WaitUntil polls for it
        // instead of checking at once.
        EXPECT_TRUE(c.Read(1, 200).isEmpty());
        ASSERT_TRUE(KvTest::WaitUntil([&] { return m_sim.OperatingMode() == 5; }));
    }
    // A new connection answers this query with 0101 where the first one got 0100, so the mode
    // outlived the old connection.
    Client d(m_sim.Port());
    d.Send(Hex("C2F40105"));
    EXPECT_EQ(d.Read(2), Hex("0101"));
    // Mode 4 restarts into the application mode 12.
    d.Send(Hex("C2F40204"));
    d.Send(Hex("C2F4010C"));
    EXPECT_EQ(d.Read(2), Hex("0101"));
}

TEST_F(SimulatorFrames, TakesKeyBlockTransfersAndProgramming)
{
    Client c(m_sim.Port());
    QByteArray key(128, Qt::Uninitialized);
    for (int i = 0; i < key.size(); ++i) {
        // Key bytes are i * 7 truncated to eight bits. The key's little-endian CRC-32 trails it,
        // and flipping the lowest CRC bit makes the simulator answer 01 instead of 00.
        key[i] = static_cast<char>(i * 7);
    }
    c.Send(Hex("C1F800") + key + Le32(Crc32(key)));
    EXPECT_EQ(c.Read(1), Hex("00"));
    EXPECT_EQ(m_sim.KeyBlock(), key);
    c.Send(Hex("C1F800") + key + Le32(Crc32(key) ^ 1));
    EXPECT_EQ(c.Read(1), Hex("01"));

    // Chunked: 10 bytes in chunks of 4, each followed by its CRC-32; the
    // first chunk is asked for again once.
    const QByteArray block = QByteArrayLiteral("0123456789");
    m_sim.SetFault(QStringLiteral("F8.01"), Fault::Resend, 1);
    c.Send(Hex("C9F80101") + Le32(10) + Hex("040000"));
    // The chunks are "0123", "4567" and "89". After the first one the simulator sends its two-byte
    // resend request and the chunk goes again; each chunk is then acknowledged with 00.
    for (qsizetype at = 0; at < block.size(); at += 4) {
        const QByteArray chunk = block.mid(at, 4);
        c.Send(chunk + Le32(Crc32(chunk)));
        if (at == 0) {
            EXPECT_EQ(c.Read(2), QByteArrayLiteral("\x01$"));
            c.Send(chunk + Le32(Crc32(chunk)));
        }
        EXPECT_EQ(c.Read(1), Hex("00"));
    }
    c.Send(Hex("C1F804"));
    EXPECT_EQ(c.Read(4), Hex("03140000"));
    c.Send(Hex("C1F802"));
    EXPECT_EQ(c.Read(1), Hex("00"));
    c.Send(Hex("C1F802")); // nothing left to program
    EXPECT_EQ(c.Read(1), Hex("01"));

    // Single block with CRC-16 when the instrument expects CRC-16.
    InstrumentSim::Config config;
    // SetConfig without a restart changes the checksum the live connection expects; the CRC-16 is
    // sent as the low two bytes of its little-endian form.
    config.transferChecksum = 1;
    m_sim.SetConfig(config);
    c.Send(Hex("C6F80101") + Le32(10) + block + Le32(Crc16Arc(block)).left(2));
    EXPECT_EQ(c.Read(1), Hex("00"));
    // The chunked and the single transfers each recorded the same block, but only one was
    // programmed, as the second C1F802 found nothing left.
    ASSERT_EQ(m_sim.ReceivedBlocks().size(), 2u);
    EXPECT_EQ(m_sim.ReceivedBlocks()[0], block);
    EXPECT_EQ(m_sim.ReceivedBlocks()[1], block);
    EXPECT_EQ(m_sim.ProgrammedBlocks(), 1);
}

TEST(Simulator, ListensOnLoopbackAddressesOnly)
{
    Simulator sim;
    // The wildcard address, a LAN address, IPv6 loopback and a host name are all refused; port 0
    // lets the system choose, and Port reports the choice.
    for (const char *address : {"0.0.0.0", "192.168.1.10", "::1", "localhost"}) {
        EXPECT_FALSE(sim.Start(QString::fromLatin1(address), 0)) << address;
    }
    ASSERT_TRUE(sim.Start(kAddress, 0));
    EXPECT_NE(sim.Port(), 0);
    Client c(sim.Port());
    EXPECT_TRUE(c.Connected());
    // Stopping also ends connections that are already open.
    sim.Stop();
    EXPECT_TRUE(c.Ended());
}
