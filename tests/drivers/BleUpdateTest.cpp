/*
 * Tests firmware updates through BLE-linked drivers, driven by packages that PackageBuilder
 * assembles for the signature the instrument reports. The BleUpdate fixture identifies a Rikosch
 * driver and scripts the loader's one-letter answers to each mode frame. Its fallback acknowledges
 * S-records and module data frames, and RunUpdate plays the whole package while StepRecorder
 * collects the progress texts. Tests compare the exact frame order the peer received, the
 * time-outs written to the stream, the fake clock's sleeps and the link state afterwards. Some
 * tests call UpdateInit or UpdateLeaveMode directly on a header read from a MemoryStream to check
 * a single step.
 */
#include "DriverLink.h"

#include "device/Callback.h"
#include "device/DeviceJob.h"
#include "device/PackageHeader.h"
#include "device/UpdateFrames.h"
#include "device/UpdateJob.h"
#include "tests/device/MemoryStream.h"
#include "tests/support/PackageBuilder.h"

using namespace Device;

namespace {

// The loader frames are matched byte for byte against the peer log, including their trailing CR
// LF.
const QByteArray SelectFrame = "SC030102F9\r\n";
const QByteArray EnterFrame = "SC030000FC\r\n";
const QByteArray EraseFrame = "SE030000FC\r\n";
const QByteArray VerifyFrame = "SV030000FC\r\n";
const QByteArray LeaveFrame = "SX030000FC\r\n";
const QByteArray ModuleAck = QByteArray::fromHex("01000000FFFF17");

} // namespace

class BleUpdate : public DriverLink
{
protected:
    // Type 20, identified with the signature the packages name.
    CBleModuleDevice &Identified(double scale = 1.0)
    {
        // Clears both logs after identifying so each test sees only the traffic of the update
        // itself.
        auto &device = Attach(DevRikoschLive, scale);
        Answer("@ID@", "RK3000;A1;RL02-1;1A000001;1.0.0");
        TDeviceIdent ident;
        EXPECT_TRUE(device.Identify(ident));
        peer.ClearLog();
        stream->ClearLog();
        return device;
    }

    // The loader's answers and 'P' for every S-record; the module's for
    // ":"-record frames.
    void AnswerLoader()
    {
        // Always answers repeat for every occurrence of a frame. The fallback covers any message
        // with no scripted answer: S1 records get 'P', module frames whose second byte is 0x37 or
        // 0x39 get ModuleAck, and anything else goes unanswered.
        Answer("BDR", "ok");
        peer.Always(EnterFrame, "B");
        peer.Always(SelectFrame, "G");
        peer.Always(EraseFrame, "E");
        peer.Always(VerifyFrame, "V");
        peer.Always(LeaveFrame, "X");
        peer.SetFallback([](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
            if (m.kind == KvTest::PeerMessage::Record && m.bytes.startsWith("S1"))
                return QByteArray("P");
            if (m.kind == KvTest::PeerMessage::ModuleFrame && (m.bytes[1] == 0x37 || m.bytes[1] == 0x39))
                return ModuleAck;
            return std::nullopt;
        });
    }

    static PackageBuilder::Package Package(std::vector<PackageBuilder::Block> blocks, std::uint16_t kind = 1)
    {
        // 0x1A000001 matches the signature in Identified's answer. kind 1 is the instrument
        // package and KindModule2 the module package.
        return PackageBuilder::ForDevice(0x1A000001, std::move(blocks), kind);
    }

    static PackageBuilder::Block Block(std::uint8_t kind, const QByteArray &data)
    {
        return PackageBuilder::DataBlock(kind, data);
    }

    int Run(const PackageBuilder::Package &package) { return RunUpdate(package, recorder); }

    // Two S-records, at address 0x0000 with three bytes and at 0x0003 with two, so the second
    // follows directly after the first.
    const QByteArray records = PackageBuilder::SRecord(0x0000, {1, 2, 3}) + PackageBuilder::SRecord(0x0003, {4, 5});
    StepRecorder recorder;
};

TEST_F(BleUpdate, SRecordBlockGoesThroughTheLoaderModes)
{
    auto &device = Identified();
    AnswerLoader();
    EXPECT_EQ(Run(Package({Block(0x40, PackageBuilder::SubHeaderBlock(records))})), 0);
    // The loader sequence is BDR, enter, select, erase, both records, verify, select again, then
    // leave.
    const QList<QByteArray> expected{"BDR",
                                     EnterFrame,
                                     SelectFrame,
                                     EraseFrame,
                                     PackageBuilder::SRecord(0x0000, {1, 2, 3}),
                                     PackageBuilder::SRecord(0x0003, {4, 5}),
                                     VerifyFrame,
                                     SelectFrame,
                                     LeaveFrame};
    EXPECT_EQ(peer.Log(), expected);
    EXPECT_EQ(device.GetLinkState(), CBleModuleDevice::LinkApplication);
    // The erase and the records run under 15 s time-outs.
    const QStringList log = stream->Log();
    // The erase write is located in the stream log. The last time-out change before it must be
    // 15000/15000, and none may follow, so the erase and the records run under it.
    const qsizetype erase = log.indexOf(QStringLiteral("write ") + QString::fromLatin1(EraseFrame.toHex(' ')));
    ASSERT_GT(erase, 0);
    EXPECT_EQ(log.mid(0, erase).filter(QStringLiteral("timeouts")).last(), QStringLiteral("timeouts 15000/15000"));
    EXPECT_TRUE(log.mid(erase).filter(QStringLiteral("timeouts")).isEmpty());
    EXPECT_TRUE(recorder.messages.contains(QStringLiteral("Erase Memory")));
    EXPECT_TRUE(recorder.messages.contains(QStringLiteral("Transfer datablock to the device.")));
}

TEST_F(BleUpdate, LoaderThatNeverAnswersIsAskedFiveTimesAndTheTimeoutsComeBack)
{
    auto &device = Identified();
    AnswerLoader();
    peer.Always(EnterFrame, {});
    MemoryStream bytes(Package({Block(0x40, PackageBuilder::SubHeaderBlock(records))}).Bytes());
    CPackageHeader header;
    ASSERT_TRUE(header.Read(&bytes));
    // An enter frame that is never answered fails UpdateInit with ErrModeChange after five
    // attempts, each followed by a 50 ms sleep. The time-outs return to 3000/3000 and the link
    // stays in the application state.
    EXPECT_EQ(device.UpdateInit(header), ErrModeChange);
    EXPECT_EQ(peer.Log().count(EnterFrame), 5);
    const std::vector<std::int64_t> waits = clock.Sleeps();
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 50), 5);
    EXPECT_EQ(stream->Log(QStringLiteral("timeouts")).last(), QStringLiteral("timeouts 3000/3000"));
    EXPECT_EQ(device.GetLinkState(), CBleModuleDevice::LinkApplication);
}

TEST_F(BleUpdate, InstrumentAlreadyInItsLoaderStartsWithTheErase)
{
    auto &device = Attach(DevRikoschLive, 0.25);
    peer.Always(SelectFrame, "G");
    // Identification answered to the loader's SI frame leaves the driver in LinkUpdate. The update
    // then starts at select, skipping BDR and the enter frame.
    peer.Queue("SI030000FC\r\n", "RK3000;A1;RL02-1;1A000001;1.0.0");
    TDeviceIdent ident;
    ASSERT_TRUE(device.Identify(ident));
    ASSERT_EQ(device.GetLinkState(), CBleModuleDevice::LinkUpdate);
    peer.ClearLog();
    AnswerLoader();
    EXPECT_EQ(Run(Package({Block(0x40, PackageBuilder::SubHeaderBlock(records))})), 0);
    const QList<QByteArray> log = peer.Log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), SelectFrame);
    EXPECT_FALSE(log.contains("BDR"));
    EXPECT_FALSE(log.contains(EnterFrame));
}

TEST_F(BleUpdate, ModulePackageGoesAsColonRecordsAndResetsTheModule)
{
    Identified(0.25);
    AnswerLoader();
    Answer("BBS", "ok");
    peer.Always(ModuleFrame(0x38), QByteArray(15, 'm'));
    const QByteArray text = PackageBuilder::ColonRecordText({{1, 2, 3}, {4, 5}});
    // A KindModule2 package with a 0x50 block goes after BBS and a 0x38 frame, as one 0x37 data
    // frame and one 0x39 frame per colon record. It ends with 0x3B and BBoEx, includes a 2000 ms
    // sleep, and sends no S-record.
    EXPECT_EQ(Run(Package({Block(0x50, PackageBuilder::SubHeaderBlock(text))}, KindModule2)), 0);
    const QList<QByteArray> expected{"BBS",
                                     ModuleFrame(0x38),
                                     ModuleFrame(0x37, QByteArray::fromHex("010203")),
                                     ModuleFrame(0x39, QByteArray::fromHex("000000")),
                                     ModuleFrame(0x37, QByteArray::fromHex("0405")),
                                     ModuleFrame(0x39, QByteArray::fromHex("010001")),
                                     ModuleFrame(0x3B),
                                     "BBoEx"};
    EXPECT_EQ(peer.Log(), expected);
    const std::vector<std::int64_t> waits = clock.Sleeps();
    EXPECT_NE(std::find(waits.begin(), waits.end(), 2000), waits.end());
    for (const KvTest::PeerMessage &m : peer.Messages())
        EXPECT_NE(m.kind, KvTest::PeerMessage::Record) << m.bytes.constData();
}

TEST_F(BleUpdate, SubHeaderOutsideItsRangeSendsNoRecord)
{
    // Sub-header values 15 and 513 are both refused with ErrNotReady before any 0x37 data frame is
    // sent.
    for (std::uint32_t h : {15u, 513u}) {
        SCOPED_TRACE(h);
        Identified(0.25);
        AnswerLoader();
        Answer("BBS", "ok");
        peer.Always(ModuleFrame(0x38), QByteArray(15, 'm'));
        // Clears the recorder so progress texts from the previous value do not carry over.
        recorder = {};
        const QByteArray text = PackageBuilder::ColonRecordText({{1, 2, 3}});
        EXPECT_EQ(Run(Package({Block(0x50, PackageBuilder::SubHeaderBlock(text, h))}, KindModule2)), ErrNotReady);
        for (const QByteArray &m : peer.Log())
            EXPECT_FALSE(m.startsWith(ModuleFrame(0x37).left(2)));
        driver.reset();
    }
}

TEST_F(BleUpdate, BlocksWithoutRecordsAreLeftToTheJob)
{
    Identified();
    AnswerLoader();
    const QByteArray third = PackageBuilder::SRecord(0x0100, {9, 8, 7});
    // The middle 0x60 block's record at 0x0200 is never sent. It still counts as block 2 of 3 in
    // the progress text.
    EXPECT_EQ(Run(Package({Block(0x40, PackageBuilder::SubHeaderBlock(records)),
                           Block(0x60, PackageBuilder::SubHeaderBlock(PackageBuilder::SRecord(0x0200, {6}))),
                           Block(0x40, PackageBuilder::SubHeaderBlock(third))})),
              0);
    QList<QByteArray> sent;
    for (const QByteArray &m : peer.Log()) {
        if (m.startsWith("S1"))
            sent.append(m);
    }
    EXPECT_EQ(sent, (QList<QByteArray>{PackageBuilder::SRecord(0x0000, {1, 2, 3}),
                                       PackageBuilder::SRecord(0x0003, {4, 5}), third}));
    EXPECT_TRUE(recorder.messages.contains(QStringLiteral("Transfer datablock to the device. [2/3]")));
}

TEST_F(BleUpdate, BrokenPortEndsRikoschStepsButReachesTheJobFromAProbesModuleReset)
{
    MemoryStream instrumentBytes(Package({Block(0x40, PackageBuilder::SubHeaderBlock(records))}).Bytes());
    CPackageHeader instrument;
    ASSERT_TRUE(instrument.Read(&instrumentBytes));
    MemoryStream moduleBytes(Package({Block(0x50, {})}, KindModule2).Bytes());
    CPackageHeader module;
    ASSERT_TRUE(module.Read(&moduleBytes));
    SBlockDescriptor block;

    auto &rikosch = Attach(DevRikoschLive);
    stream->SetBroken(true);
    // With the port broken, the Rikosch driver's UpdateInit reports ErrCommunication, yet leaving
    // the module package still returns ErrOk.
    EXPECT_EQ(rikosch.UpdateInit(instrument), ErrCommunication);
    // The module reset fails quietly and the step still ends well.
    EXPECT_EQ(rikosch.UpdateLeaveMode(module, block), ErrOk);

    auto &probe = Attach(DevUCILive);
    stream->SetBroken(true);
    // The UCILive probe lets the same broken-port failure reach the caller as a FileException.
    EXPECT_THROW(probe.UpdateLeaveMode(module, block), FileException);
}

TEST_F(BleUpdate, LeebProbeRecoversTheModuleBeforeItsFirmwareUpdate)
{
    auto &probe = Attach(DevHarvoltDID);
    // BBS is refused twice before it is accepted. In between, the driver sends the C1C9 query,
    // OBTRST and BMR, and ORST comes after the accepted BBS. It sleeps 3000, 6000 and 1000 ms and
    // ends in LinkUpdate.
    Answer("BBS", "no");
    Answer("BBS", "no");
    Answer("BBS", "ok");
    Answer("BMR", "ok");
    peer.Queue(QByteArray::fromHex("C1C901"), QByteArray(1, '\0'));
    peer.Always(ModuleFrame(0x38), QByteArray(15, 'm'));
    MemoryStream bytes(Package({Block(0x50, {})}, KindModule2).Bytes());
    CPackageHeader module;
    ASSERT_TRUE(module.Read(&bytes));
    EXPECT_EQ(probe.UpdateInit(module), ErrOk);
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{"BBS", QByteArray::fromHex("C1C901"), "BBS", "OBTRST", "BMR", "BBS",
                                             "ORST", ModuleFrame(0x38)}));
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::int64_t>{3000, 6000, 1000}));
    EXPECT_EQ(probe.GetLinkState(), CBleModuleDevice::LinkUpdate);
}
