/*
 * Tests the classic drivers' firmware update steps: handing over to a loader, erasing, sending
 * S-records, leaving, refusing what they cannot do, and Pullmax's calibration check afterwards.
 * The ClassicUpdate fixture identifies a driver with the time-outs as specified and scripts the
 * loader with standing answers. Run wraps two S-records in one package block and runs the update
 * job; it returns the code the recorder received. The Pullmax tests leave the pty and attach a
 * ScriptedStream directly, then inspect the bytes written to it.
 */
#include "ClassicLink.h"

#include "drivers/HumitrackDevice.h"
#include "drivers/OhmivexDevice.h"
#include "drivers/PullmaxDevice.h"
#include "drivers/VevaVarDevice.h"

#include "device/DeviceJob.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/UpdateJob.h"
#include "tests/device/MemoryStream.h"
#include "tests/device/ScriptedStream.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PackageBuilder.h"

using namespace Device;

namespace {

// Loader frames exactly as they appear on the line, CR LF included, compared byte for byte with
// the peer log.
const QByteArray EnterFrame = "SC030000FC\r\n";
const QByteArray Mode2Frame = "SC030202F8\r\n";
const QByteArray SelectFrame = "SC030102F9\r\n";
const QByteArray EraseFrame = "SE030000FC\r\n";
const QByteArray LeaveFrame = "SX030000FC\r\n";

// Formatted like the stream log's write entries, so indexOf finds the point in the log where a
// frame went out.
QString Written(const QByteArray &bytes)
{
    return QStringLiteral("write ") + QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

class ClassicUpdate : public ClassicLink
{
protected:
    // The driver identified with the signature the packages name.
    template <class Driver>
    Driver &Identified(NTypes type, const QByteArray &answer, double scale = 1.0)
    {
        auto &device = Attach<Driver>(type, scale);
        // Always rather than Queue: the update asks "@ID@" again, and that later question also
        // needs an answer.
        peer.Always("@ID@", KvTest::ScriptedPeer::Reply(answer));
        {
            // The answer must not miss a shortened time-out on a busy
            // machine; only the steps under test run with it.
            const auto asSpecified = Device::CZvCommands::ScaleTimeoutsForTesting(1.0);
            TDeviceIdent ident;
            EXPECT_TRUE(device.Identify(ident));
        }
        // Only the exchange under test stays in the logs.
        peer.ClearLog();
        stream->ClearLog();
        return device;
    }

    // The loader's answers, and 'P' for every S-record.
    void AnswerLoader(const QByteArray &loaderCommand)
    {
        // The loader command gets one zero byte, and each loader frame gets its own letter.
        peer.Always(loaderCommand, QByteArray(1, '\0'));
        peer.Always(Mode2Frame, "G");
        peer.Always(SelectFrame, "G");
        peer.Always(EraseFrame, "E");
        peer.Always(LeaveFrame, "X");
        // Only S1 records are acknowledged; anything else goes unanswered.
        peer.SetFallback([](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
            if (m.kind == KvTest::PeerMessage::Record && m.bytes.startsWith("S1"))
                return QByteArray("P");
            return std::nullopt;
        });
    }

    // The package names `deviceType` and a hardware range of 0 to 0, and it carries a single block
    // for module `target`.
    int Run(std::uint32_t deviceType, std::uint8_t target)
    {
        PackageBuilder::Package package;
        package.deviceType = deviceType;
        package.hwLow = 0;
        package.hwHigh = 0;
        // The block's length and its data come from the same sub-header bytes, so they always
        // agree.
        PackageBuilder::Block block{std::uint32_t(PackageBuilder::SubHeaderBlock(records).size())};
        // The kind that StepsRefuseWhatTheyCannotDo shows is sent; kind 0x30 is passed over.
        block.kind = 0x40;
        block.module = target;
        block.data = PackageBuilder::SubHeaderBlock(records);
        package.blocks = {block};
        SJobEntry job;
        job.type = JobUpdate;
        job.callback = &recorder;
        job.device = driver.get();
        job.packageStream = new MemoryStream(package.Bytes());
        RunUpdateJob(job);
        // Stays -1 if the job never reports that it finished.
        return recorder.code;
    }

    // The same two records as `records`, but as separate entries, because the peer logs each
    // record as its own message.
    QList<QByteArray> Records() const
    {
        return {PackageBuilder::SRecord(0x0000, {1, 2, 3}), PackageBuilder::SRecord(0x0003, {4, 5})};
    }

    const QByteArray records = PackageBuilder::SRecord(0x0000, {1, 2, 3}) + PackageBuilder::SRecord(0x0003, {4, 5});
    StepRecorder recorder;
};

TEST_F(ClassicUpdate, VevaVarHandsOverToItsLoaderAndErasesInModeTwo)
{
    auto &device = Identified<CVevaVarDevice>(DevVevaVar, "VV;A1;S;10000001;1.0.0");
    AnswerLoader(QByteArray::fromHex("C0CE"));
    // The type matches the identified signature, and target 2 asks for mode two.
    EXPECT_EQ(Run(0x10000001, 2), 0);
    QList<QByteArray> expected{"@ID@", QByteArray::fromHex("C0CE")};
    for (int i = 0; i < 15; ++i)
        expected << EnterFrame;
    expected << Mode2Frame << EraseFrame << Records() << LeaveFrame;
    EXPECT_EQ(peer.Log(), expected);
    // Fifteen sleeps of 50 on the virtual clock, matching the fifteen EnterFrames.
    EXPECT_EQ(clock.Sleeps(), std::vector<std::int64_t>(15, 50));
    const QStringList log = stream->Log();
    const qsizetype erase = log.indexOf(Written(EraseFrame));
    ASSERT_GT(erase, 0);
    EXPECT_EQ(log.mid(0, erase).filter(QStringLiteral("timeouts")).last(), QStringLiteral("timeouts 35000/35000"));
    // The time-outs before the erase come back after it.
    EXPECT_EQ(log.mid(erase).filter(QStringLiteral("timeouts")).value(0), QStringLiteral("timeouts 3000/3000"));
    // The loader mode is kept after the update.
    EXPECT_EQ(device.GetLoaderMode(), 2);
    EXPECT_TRUE(recorder.messages.contains(QStringLiteral("Erase Memory")));
}

TEST_F(ClassicUpdate, VevaVarEraseWithoutAnswerRestoresTheTimeoutsAndTheNextInitSkipsTheLoaderCommand)
{
    // A scale of 0.01 makes the unanswered erase time out quickly.
    auto &device = Identified<CVevaVarDevice>(DevVevaVar, "VV;A1;S;10000001;1.0.0", 0.01);
    // Everything is answered except EraseFrame.
    peer.Always(QByteArray::fromHex("C0CE"), QByteArray(1, '\0'));
    peer.Always(Mode2Frame, "G");
    CPackageHeader package;
    EXPECT_EQ(device.UpdateInit(package), ErrCommunication);
    const QStringList timeouts = stream->Log(QStringLiteral("timeouts"));
    ASSERT_GE(timeouts.size(), 3);
    // The entry two before the last set the time-outs before the erase lengthened them, so
    // equality shows they were put back after the failure.
    EXPECT_EQ(timeouts.last(), timeouts[timeouts.size() - 3]);
    // The failed erase leaves the instrument in its loader.
    EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkUpdate);

    peer.ClearLog();
    peer.Always(EraseFrame, "E");
    // Already in the loader, the second init skips the loader command and the EnterFrames and
    // sends only Mode2Frame and EraseFrame.
    EXPECT_EQ(device.UpdateInit(package), ErrOk);
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{Mode2Frame, EraseFrame}));
}

TEST_F(ClassicUpdate, OhmivexSelectsTheLoaderAroundEraseAndLeave)
{
    auto &device = Identified<COhmivexDevice>(DevOhmivex, "OX;A1;OX1;0A000001;1.0.0");
    AnswerLoader(QByteArray::fromHex("C1D201"));
    EXPECT_EQ(Run(0x0A000001, 0), 0);
    QList<QByteArray> expected{"@ID@", QByteArray::fromHex("C1D201")};
    for (int i = 0; i < 5; ++i)
        expected << EnterFrame;
    // Unlike VevaVar, Ohmivex sends SelectFrame both before the erase and before leaving.
    expected << SelectFrame << EraseFrame << Records() << SelectFrame << LeaveFrame;
    EXPECT_EQ(peer.Log(), expected);
    // Leaving the loader returns the link to the application.
    EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkApplication);
    // The erase time-outs stay for the records.
    const QStringList log = stream->Log();
    const qsizetype erase = log.indexOf(Written(EraseFrame));
    ASSERT_GT(erase, 0);
    EXPECT_EQ(log.mid(0, erase).filter(QStringLiteral("timeouts")).last(), QStringLiteral("timeouts 15000/15000"));
}

TEST_F(ClassicUpdate, StepsRefuseWhatTheyCannotDo)
{
    auto &device = Identified<CVevaVarDevice>(DevVevaVar, "VV;A1;S;10000001;1.0.0", 0.05);
    CPackageHeader package;

    // Blocks in another mode: only mode 2 can be reached, unless the block
    // needs no change.
    SBlockDescriptor block;
    block.targetModule = 1;
    // Module 1 cannot be reached, so the step is refused.
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrNotReady);
    block.enterMode = 0x08;
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrOk);
    // Neither call sends anything.
    EXPECT_TRUE(peer.Log().isEmpty());

    // Only S-record blocks are sent, and only with a sound sub-header.
    struct Case
    {
        std::uint8_t kind;
        QByteArray data;
        NError_code result;
        qsizetype left; // bytes of the package not read
    };
    const Case cases[] = {
        {0x30, PackageBuilder::SubHeaderBlock(records), ErrOk, PackageBuilder::SubHeaderBlock(records).size()},
        {0x40, PackageBuilder::SubHeaderBlock(records, 15), ErrNotReady, -1},
        {0x40, PackageBuilder::SubHeaderBlock(records, 513), ErrNotReady, -1},
        {0x40, PackageBuilder::SubHeaderBlock(records, 16, 4), ErrNotReady, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.toHex().left(40).constData());
        MemoryStream file(c.data);
        // The file lives on the stack, so it is detached at the end of each row before it goes out
        // of scope.
        ASSERT_TRUE(device.SetUpdateFile(&file));
        SBlockDescriptor transfer;
        transfer.payloadKind = c.kind;
        transfer.dataLength = std::uint32_t(c.data.size());
        EXPECT_EQ(device.UpdateTransfer(transfer), c.result);
        if (c.left >= 0)
            EXPECT_EQ(file.GetPosition(), 0u);
        device.DetachUpdateFile();
    }
    EXPECT_TRUE(peer.Log().isEmpty());

    auto &humitrack = Attach<CHumitrackDevice>(DevHumitrack);
    // Humitrack refuses both init and entering a mode.
    EXPECT_EQ(humitrack.UpdateInit(package), ErrNotReady);
    EXPECT_EQ(humitrack.UpdateEnterMode(package, block), ErrNotReady);
}

namespace {

// A Pullmax leaving its loader, with the calibration exchanges `after`.
std::vector<ScriptedStream::Step> PullmaxFinish(const char *version, std::vector<ScriptedStream::Step> after)
{
    // The loader is left first; the identity answer carries `version`, and the calibration
    // exchanges follow it.
    std::vector<ScriptedStream::Step> steps{
        {SelectFrame, "G"},
        {LeaveFrame, "X"},
        ScriptedStream::Wake(),
        {"@ID@\r", QByteArray("PW2;A1;PL1;0C000001;") + version + "\r"},
    };
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}

QByteArray Calibration(std::uint8_t code)
{
    return QByteArray::fromHex("C4C1") + char(code);
}

} // namespace

namespace {

// Notes how many bytes had gone to the instrument when each status text came.
class WrittenAtMessage : public CCallback
{
public:
    explicit WrittenAtMessage(const ScriptedStream &link) : m_link(link) {}
    void OnDeviceFound(CZvDevice *) override {}
    // Stores each text with the number of bytes written so far, so a test can tell whether it came
    // after the last exchange.
    void OnMessage(const QString &text) override { messages.emplace_back(text, m_link.written.size()); }
    void OnFinished(const QString &, int) override {}
    void OnProgress(int, int, int) override {}

    std::vector<std::pair<QString, qsizetype>> messages;

private:
    const ScriptedStream &m_link;
};

} // namespace

TEST_F(ClassicUpdate, PullmaxChecksItsCalibrationsFromVersion160)
{
    struct Case
    {
        const char *version;
        std::vector<ScriptedStream::Step> exchanges;
        QByteArray expectedWrites; // the calibration bytes written
        QString box;
        NError_code result;
    };
    // VevaVar-style check first, then ten attempts each for D1 and D2, all answered "x";
    // `rewrites` holds exactly the bytes these attempts write.
    std::vector<ScriptedStream::Step> failingRewrites{
        {Calibration(0xE3), "y"}, {Calibration(0xE1), "n"}, {Calibration(0xE2), "n"}};
    QByteArray rewrites = Calibration(0xE3) + Calibration(0xE1) + Calibration(0xE2);
    for (std::uint8_t code : {0xD1, 0xD2}) {
        for (int i = 0; i < 10; ++i) {
            failingRewrites.push_back({Calibration(code), "x"});
            rewrites += Calibration(code);
        }
    }
    // 1.5.9 writes no calibration bytes. An unanswered first question still ends in ErrOk. An "x"
    // answer for D2 is retried until "g" comes.
    const Case cases[] = {
        {"1.5.9", {}, {}, {}, ErrOk},
        {"1.6.0", {}, Calibration(0xE3), {}, ErrOk},
        {"1.6.0",
         {{Calibration(0xE3), "y"},
          {Calibration(0xE1), "y"},
          {Calibration(0xE2), "n"},
          {Calibration(0xD2), "x"},
          {Calibration(0xD2), "g"}},
         Calibration(0xE3) + Calibration(0xE1) + Calibration(0xE2) + Calibration(0xD2) + Calibration(0xD2),
         {},
         ErrOk},
        // The calibrations stay invalid: the update has not succeeded.
        {"1.6.0", failingRewrites, rewrites,
         QStringLiteral("Error(s):\nFailed to overwrite the factory calibration.\nFailed to overwrite the last used "
                        "calibration.\nPlease retry or contact Zevrak if the problem persists."),
         ErrCommunication},
    };
    const QString finished = QStringLiteral("Finished the device update successfully.");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version + std::string(" ") + std::to_string(c.exchanges.size()));
        KvTest::MessageBoxRecorder boxes;
        CPullmaxDevice device;
        auto *link = new ScriptedStream(PullmaxFinish(c.version, c.exchanges));
        ASSERT_TRUE(device.Attach(link, PortSerial));
        WrittenAtMessage messages(*link);
        ASSERT_TRUE(device.SetCallback(&messages));
        EXPECT_EQ(device.UpdateFinish(), c.result);
        const QByteArray written = link->written;
        const qsizetype id = written.indexOf("@ID@\r");
        // SelectFrame and LeaveFrame come first, so the identity question is never at offset 0.
        ASSERT_GT(id, 0);
        // Everything after "@ID@\r" (5 bytes) is calibration traffic.
        EXPECT_EQ(written.mid(id + 5), c.expectedWrites);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, c.box);
        }
        // Success is told only after the last calibration exchange.
        if (c.result == ErrOk) {
            ASSERT_EQ(messages.messages.size(), 1u);
            EXPECT_EQ(messages.messages[0].first, finished);
            // Equal to the total written, so the success text came only after the last write.
            EXPECT_EQ(messages.messages[0].second, written.size());
        } else {
            EXPECT_TRUE(messages.messages.empty());
        }
        // `messages` goes out of scope at the end of the iteration, so the callback is removed
        // first.
        device.DetachCallback();
    }

    // An instrument that does not identify cannot be checked.
    KvTest::MessageBoxRecorder boxes;
    CPullmaxDevice device;
    // Nothing answers "@ID@", so the version can't be read and the check fails with an error box.
    ASSERT_TRUE(device.Attach(new ScriptedStream({{SelectFrame, "G"}, {LeaveFrame, "X"}}), PortSerial));
    EXPECT_EQ(device.UpdateFinish(), ErrCommunication);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QStringLiteral("Error: Failed to verify calibration validity.")));
}

TEST_F(ClassicUpdate, PullmaxAbortedLeavesItsLoaderWithoutCheckingOrSuccess)
{
    KvTest::MessageBoxRecorder boxes;
    CPullmaxDevice device;
    auto *link = new ScriptedStream(PullmaxFinish("1.6.0", {{Calibration(0xE3), "y"}}));
    ASSERT_TRUE(device.Attach(link, PortSerial));
    WrittenAtMessage messages(*link);
    ASSERT_TRUE(device.SetCallback(&messages));
    // Set before UpdateFinish, so the step sees the abort from the start.
    AbortDeviceThread(0);
    EXPECT_EQ(device.UpdateFinish(), ErrAborted);
    // Cleared right away so that later tests do not start aborted.
    ClearDeviceThreadAbort();
    // Only the frames that leave the loader go out: no identity question and no calibration.
    EXPECT_EQ(link->written, SelectFrame + LeaveFrame);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
    device.DetachCallback();
}
