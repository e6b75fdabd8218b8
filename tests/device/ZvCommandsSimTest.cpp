#include "SimLink.h"
#include "ScriptedStream.h"

#include "device/DeviceRecords.h"

using Device::CZvCommands;
using InstrumentSim::Fault;
using InstrumentSim::Simulator;

namespace {

class ZvCommandsSim : public SimLinkTest
{
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        link = OpenLink();
        commands = std::make_unique<CZvCommands>(link.get());
        commands->SetLineEndMode(false, false);
    }
    void TearDown() override
    {
        commands.reset();
        link.reset();
        SimLinkTest::TearDown();
    }

    std::unique_ptr<StreamIO::CIpStream> link;
    std::unique_ptr<CZvCommands> commands;
};

QByteArray Raw(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes) {
        out.append(char(b));
    }
    return out;
}

} // namespace

TEST_F(ZvCommandsSim, RemoteLockWritesTheFrameAndTheWatchdogSeconds)
{
    ASSERT_TRUE(commands->SetRemoteMode(true, 60000));
    EXPECT_TRUE(sim->RemoteLocked());
    EXPECT_EQ(sim->LockSeconds(), 60);
    ASSERT_TRUE(commands->SetRemoteMode(false, 0));
    EXPECT_FALSE(sim->RemoteLocked());
    ASSERT_EQ(sim->Commands(QStringLiteral("F4.10")).size(), 1u);
    EXPECT_EQ(sim->Commands(QStringLiteral("F4.10"))[0], Raw({0xC2, 0xF4, 0x10, 0x3C}));
    EXPECT_EQ(sim->Commands(QStringLiteral("F4.11"))[0], Raw({0xC2, 0xF4, 0x11, 0x00}));
    EXPECT_EQ(commands->GetHardwareId(), 0x0D020100);
}

TEST_F(ZvCommandsSim, ListingHeaderIsCheckedInUtf16UnitsOfTheRightEncoding)
{
    const QString name = QStringLiteral("M\u00fcller_1_5.krd");
    PutFile(name, "x");
    commands->SetUtf8Mode(true);
    QString listing;
    ASSERT_TRUE(commands->ListDirectory(0, listing));
    EXPECT_TRUE(listing.contains(QLatin1Char('"') + name + QLatin1Char('"'))) << listing.toStdString();
    EXPECT_FALSE(listing.endsWith(QLatin1Char(';')));

    sim->SetFault(QStringLiteral("DIRS"), Fault::BadHeader, 1);
    EXPECT_FALSE(commands->ListDirectory(0, listing));
    EXPECT_TRUE(listing.isEmpty());

    // UTF-8 bytes read as Windows-1252 make more units than the header says.
    commands->SetUtf8Mode(false);
    EXPECT_FALSE(commands->ListDirectory(0, listing));

    Configure([](InstrumentSim::Config &c) { c.utf8 = false; });
    ASSERT_TRUE(commands->ListDirectory(0, listing));
    EXPECT_TRUE(listing.contains(QLatin1Char('"') + name + QLatin1Char('"')));
}

TEST_F(ZvCommandsSim, BodiesComeBackByteIdentical)
{
    const QByteArray body = PatternBytes(3'000'000);
    PutFile(QStringLiteral("big.krd"), body);
    SinkStream requested;
    ASSERT_TRUE(commands->RequestFile(DevicePath(QStringLiteral("big.krd")), &requested));
    EXPECT_TRUE(requested.data == body);

    SinkStream loaded;
    ASSERT_TRUE(commands->ReadFile(&loaded, DevicePath(QStringLiteral("big.krd"))));
    EXPECT_TRUE(loaded.data == body);

    // The path goes out with every backslash doubled.
    const QByteArray path = sim->Commands(QStringLiteral("REQF.path")).back();
    EXPECT_TRUE(path.endsWith("\\\\SD Card\\\\0D020100\\\\measurements\\\\big.krd")) << path.constData();
}

TEST_F(ZvCommandsSim, ExtendedAnswerWithBadChecksumIsReported)
{
    const QByteArray data("\x01\x02\x03", 3);
    std::uint8_t buffer[32] = {};
    sim->SetBinaryAnswer(QStringLiteral("F5"), Simulator::ExtendedAnswer(2, data, true));
    EXPECT_EQ(commands->BinaryCommand(0xF5, 0, buffer, sizeof buffer, 1000), CZvCommands::ResultChecksum);
    sim->SetBinaryAnswer(QStringLiteral("F5"), Simulator::ExtendedAnswer(2, data, false));
    EXPECT_EQ(commands->BinaryCommand(0xF5, 0, buffer, sizeof buffer, 1000), 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), 3), data);
    EXPECT_EQ(commands->BinaryCommand(0xF7, 0, buffer, sizeof buffer, 1000), 0xF3) << "unknown frame";
}

TEST_F(ZvCommandsSim, DeleteAndLoginEscapeWhatTheyCarry)
{
    const QString name = QStringLiteral("M\u00fcller_1_5.krd");
    PutFile(name, "x");
    commands->SetUtf8Mode(true);
    ASSERT_TRUE(commands->DeleteFile(DevicePath(name)));
    const QByteArray delf = sim->Commands(QStringLiteral("DELF")).back();
    EXPECT_EQ(delf, "\x10" "DELF \"\\\\SD Card\\\\0D020100\\\\measurements\\\\" + name.toUtf8() + "\"\r");
    QString listing;
    ASSERT_TRUE(commands->ListDirectory(0, listing));
    EXPECT_FALSE(listing.contains(name)) << "the instrument found the file by its UTF-8 name";

    TDeviceLogin login;
    login.user = QStringLiteral("In\"spector");
    login.password = QStringLiteral("pa\\ss\"");
    ASSERT_TRUE(commands->RemoteLogin(login));
    const QByteArray rlgi = sim->Commands(QStringLiteral("RLGI")).back();
    EXPECT_TRUE(rlgi.startsWith("\x10RLGI \"In\\\"spector\"; \"pa\\\\ss\\\"\"; 00000000")) << rlgi.constData();
    EXPECT_EQ(sim->LastLogin().user, QStringLiteral("In\"spector"));
    EXPECT_EQ(sim->LastLogin().password, QStringLiteral("pa\\ss\""));

    sim->ClearLog();
    EXPECT_FALSE(commands->DeleteFile(QString(600, QLatin1Char('a'))));
    EXPECT_TRUE(sim->CommandLog().empty()) << "nothing was sent";
}

TEST_F(ZvCommandsSim, LineEndModeIsAskedAndSwitchedToCrOnly)
{
    Configure([](InstrumentSim::Config &c) { c.crlf = true; });
    ASSERT_TRUE(commands->SetLineEndMode(false, true));
    EXPECT_FALSE(sim->CrLf());
    QString power;
    EXPECT_TRUE(commands->QueryPower(power));
    EXPECT_TRUE(power.startsWith(QLatin1String("4120;"))) << power.toStdString();
}

TEST_F(ZvCommandsSim, BlocksTravelWholeAndInChunks)
{
    const QByteArray block = PatternBytes(20000, 7);
    ScriptedStream source({}, QStringLiteral("pkg"));
    source.input = block + block;
    ASSERT_EQ(commands->TransferBlock(&source, 20000, 2, 0, nullptr), 20000u);
    ASSERT_EQ(commands->TransferBlock(&source, 20000, 2, 8192, nullptr), 20000u);
    ASSERT_TRUE(Eventually([&] { return sim->ReceivedBlocks().size() == 2; }));
    EXPECT_TRUE(sim->ReceivedBlocks()[0] == block);
    EXPECT_TRUE(sim->ReceivedBlocks()[1] == block);
    EXPECT_TRUE(commands->WriteDataBlock(nullptr, 2, true));
    EXPECT_TRUE(Eventually([&] { return sim->ProgrammedBlocks() == 1; }));
}
