/*
 * Runs the update job end to end through a real CPlatformDevice attached to the simulated
 * instrument's link, then reads the simulator's command log to see what reached the instrument.
 * The fixture builds one two-block package and wraps it in a MemoryStream for RunUpdateJob.
 * FinishRecorder keeps every OnFinished report, and it can act on a chosen OnMessage text, which
 * is how one test aborts mid-transfer. TearDown clears the device-thread abort so a test that
 * raised it does not hand it on to the next.
 */
#include "MemoryStream.h"
#include "tests/support/PackageBuilder.h"
#include "SimLink.h"

#include "device/Callback.h"
#include "device/DeviceThread.h"
#include "device/PlatformDevice.h"
#include "device/UpdateJob.h"

#include <QCryptographicHash>

#include <functional>

using namespace Device;
using namespace PackageBuilder;

namespace {

// Keeps each OnFinished (text, code) pair in arrival order, so a test can assert there was exactly
// one report and what it said.
class FinishRecorder : public CCallback
{
public:
    void OnDeviceFound(CZvDevice *) override {}
    void OnMessage(const QString &text) override
    {
        if (onMessage) {
            // A hook lets a test act at a precise step of the job, matched by the progress text
            // the job sends.
            onMessage(text);
        }
    }
    void OnFinished(const QString &text, int code) override { finished.emplace_back(text, code); }
    void OnProgress(int, int, int) override {}

    std::function<void(const QString &)> onMessage;
    std::vector<std::pair<QString, int>> finished;
};

class UpdateJobSim : public SimLinkTest
{
protected:
    void TearDown() override
    {
        // Clears any AbortDeviceThread a test raised, before the base teardown runs.
        ClearDeviceThreadAbort();
        SimLinkTest::TearDown();
    }

    // Two blocks programmed in mode 3, each with the key block offered, for
    // the simulator's hardware id and any hardware revision.
    QByteArray TwoBlocks() const
    {
        Package p;
        p.deviceType = 0x0D020100;
        p.os[0] = p.os[1] = p.os[2] = 0;
        p.hwLow = p.hwHigh = 0;
        // The package's one component spans both blocks.
        p.components[0].blockCount = 2;
        // Each declared length is taken from the block's own data, so the package stays consistent
        // if the pattern sizes change.
        p.blocks = {Block{std::uint32_t(first.size()), 0x03, 0x43, 0x02, 0, first},
                    Block{std::uint32_t(second.size()), 0x03, 0x43, 0x02, 0, second}};
        return p.Bytes();
    }

    void Run(const QByteArray &bytes, QByteArray sha = {})
    {
        CPlatformDevice driver;
        // release() hands the link out of the unique_ptr at Attach; if attaching fails the test
        // stops here.
        ASSERT_TRUE(driver.Attach(OpenLink().release(), PortEthernet));
        SJobEntry job;
        job.type = JobUpdate;
        job.callback = &callback;
        job.device = &driver;
        job.packageStream = new MemoryStream(bytes);
        // An empty sha is the default, which the abort test uses.
        job.packageSha256 = std::move(sha);
        RunUpdateJob(job);
    }

    // Different seeds give the two blocks different contents, so a swapped, truncated or merged
    // block shows up in ReceivedBlocks.
    const QByteArray first = PatternBytes(20000, 7);
    const QByteArray second = PatternBytes(9000, 8);
    FinishRecorder callback;
};

} // namespace

TEST_F(UpdateJobSim, TwoBlocksReachTheInstrumentUnchanged)
{
    const QByteArray bytes = TwoBlocks();
    // The digest is computed over the exact package bytes, so the check passes and programming
    // proceeds.
    Run(bytes, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    // Success is a single report with empty text and code 0.
    ASSERT_EQ(callback.finished, (std::vector<std::pair<QString, int>>{{QString(), 0}}));
    EXPECT_EQ(sim->Commands(QStringLiteral("F8.00")).size(), 1u) << "the key block once";
    // The test polls until both blocks are counted as programmed, because the job's report can
    // come before the simulator has counted them.
    ASSERT_TRUE(KvTest::WaitUntil([&] { return sim->ProgrammedBlocks() == 2; }));
    EXPECT_EQ(sim->ReceivedBlocks(), (std::vector<QByteArray>{first, second}));
}

TEST_F(UpdateJobSim, AnAbortInTheSecondBlockResynchronisesTheLink)
{
    // Aborted once the second block's last chunk is out, so that the
    // instrument is between frames when the link is resynchronised.
    callback.onMessage = [](const QString &text) {
        if (text == QStringLiteral("Write datablock. [2/2]")) {
            AbortDeviceThread(0);
        }
    };
    Run(TwoBlocks());
    // An abort ends the job with one report, code 9, and no success report.
    ASSERT_EQ(callback.finished,
              (std::vector<std::pair<QString, int>>{{QStringLiteral("The process was aborted by the user."), 9}}));
    ASSERT_TRUE(KvTest::WaitUntil([&] { return !sim->Commands(QStringLiteral("F6")).empty(); }));
    EXPECT_EQ(sim->Commands(QStringLiteral("F6")).front(), QByteArray::fromHex("C8F60005555AAAAFFFF0"));
    const std::vector<InstrumentSim::LogEntry> log = sim->CommandLog();
    // lastChunk ends as the index of the last F8.01 entry, and resync as the index of the first F6
    // entry.
    std::size_t lastChunk = 0, resync = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].command == QLatin1String("F8.01")) {
            lastChunk = i;
        } else if (log[i].command == QLatin1String("F6") && resync == 0) {
            resync = i;
        }
    }
    // The resynchronisation must follow the final chunk, so it cannot cut into a frame the
    // instrument is still receiving.
    EXPECT_GT(resync, lastChunk);
}

TEST_F(UpdateJobSim, AWrongDigestSendsNoFrame)
{
    const QByteArray bytes = TwoBlocks();
    // Hashing the bytes with an extra "x" gives a digest that cannot match the package.
    QByteArray digest = QCryptographicHash::hash(bytes + "x", QCryptographicHash::Sha256);
    // The log is cleared before Run, so it holds everything that attaching and the job send; none
    // of it may be an F command.
    sim->ClearLog();
    Run(bytes, digest);
    ASSERT_EQ(callback.finished,
              (std::vector<std::pair<QString, int>>{{QStringLiteral("An error occurred during file read."), 7}}));
    for (const InstrumentSim::LogEntry &entry : sim->CommandLog()) {
        EXPECT_FALSE(entry.command.startsWith(u'F')) << entry.command.toStdString();
    }
}
