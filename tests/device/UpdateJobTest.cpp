/*
 * Unit tests of RunUpdateJob with a recording driver in place of an instrument. RecordingCallback
 * and RecordingDriver append to one shared QStringList, so each test compares the full
 * interleaving of job reports (progress, messages, finished) and driver steps (check, init,
 * enter/transfer/write/leave, skip, finish, recover) to an expected list. Lettered builds packages
 * whose block data are "A", "BB", "CCC" and so on, so each transfer's text shows which block it
 * read. After every job, the fixture's Run asserts that the job deleted its stream and cleared the
 * driver's callback.
 */
#include "MemoryStream.h"
#include "tests/support/PackageBuilder.h"

#include "device/Callback.h"
#include "device/DeviceRecords.h"
#include "device/PackageHeader.h"
#include "device/UpdateJob.h"
#include "device/ZvDevice.h"
#include "platform/FileException.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QStringList>

using namespace Device;
using namespace PackageBuilder;

namespace {

// Everything the job and the driver do, in one list, in order.
class RecordingCallback : public CCallback
{
public:
    // Holds a reference, so the list must outlive the callback; the fixture declares log before
    // callback for that reason.
    explicit RecordingCallback(QStringList &log) : m_log(log) {}
    void OnDeviceFound(CZvDevice *) override { m_log << QStringLiteral("found"); }
    void OnMessage(const QString &text) override { m_log << QStringLiteral("message ") + text; }
    void OnFinished(const QString &text, int code) override
    {
        // For example, a success is logged as finished 0 "", which is the Done constant.
        m_log << QStringLiteral("finished %1 \"%2\"").arg(code).arg(text);
    }
    void OnProgress(int percent, int stage, int duration) override
    {
        // Logged as percent, stage, duration; for example, the job's own block progress appears as
        // "progress 20,1,0".
        m_log << QStringLiteral("progress %1,%2,%3").arg(percent).arg(stage).arg(duration);
    }

private:
    QStringList &m_log;
};

// A driver whose update steps only record themselves; its transfer reads the
// block's data from the package (or nothing, for a chosen block).
class RecordingDriver : public CZvDevice
{
public:
    explicit RecordingDriver(QStringList &log)
        : CZvDevice(DevPlatform, QStringLiteral("Rec"), PortEthernet, 0), m_log(log)
    {
    }
    CZvDevice *CreateInstance() const override { return nullptr; }
    bool Identify(TDeviceIdent &) override { return false; }
    QString GetInfoText() override { return {}; }
    QString GetSerialNumber() const override { return {}; }
    bool GetContents(CContents &) override { return false; }

    // checkResult lets a test fail the first step; ErrDeviceType there ends the job with code 8.
    NError_code UpdateCheck(const CPackageHeader &) override { return Step(QStringLiteral("check"), checkResult); }
    NError_code UpdateInit(const CPackageHeader &) override { return Step(QStringLiteral("init")); }
    NError_code UpdateSkipBlock(const SBlockDescriptor &block) override
    {
        // Skipping moves the package stream past the block's data, so the next transfer starts at
        // its own block; "skip 2" is logged for "BB".
        m_updateFile->SeekTo(m_updateFile->GetPosition() + block.dataLength);
        return Step(QStringLiteral("skip %1").arg(block.dataLength));
    }
    NError_code UpdateEnterMode(const CPackageHeader &, const SBlockDescriptor &) override
    {
        // m_statusSuffix is inherited; the expected lists show it as " [i/n]" for packages of more
        // than one block and as empty for a single block.
        return Step(QStringLiteral("enter") + m_statusSuffix);
    }
    NError_code UpdateTransfer(const SBlockDescriptor &block) override
    {
        QByteArray data;
        // The counter is pre-incremented, so it is 1-based; readNothingIn 1 empties the first
        // transfer, and 0 never matches.
        if (++m_transfers != readNothingIn) {
            data.resize(qsizetype(block.dataLength));
            // The buffer shrinks to what Read returned, so a short read logs fewer letters and an
            // empty one logs "transfer " with nothing after it.
            data.resize(qsizetype(m_updateFile->Read(data.data(), block.dataLength)));
        }
        return Step(QStringLiteral("transfer ") + QString::fromLatin1(data));
    }
    NError_code UpdateWrite(const SBlockDescriptor &) override { return Step(QStringLiteral("write")); }
    NError_code UpdateLeaveMode(const CPackageHeader &, const SBlockDescriptor &) override
    {
        return Step(QStringLiteral("leave"));
    }
    NError_code UpdateFinish() override { return Step(QStringLiteral("finish")); }
    // Always reports recovery as successful; the failure tests expect "recover" before the
    // finished line whenever the job calls it.
    bool RecoverConnection() override
    {
        m_log << QStringLiteral("recover");
        return true;
    }

    NError_code checkResult = ErrOk;
    int readNothingIn = 0; // the transfer (1-based) that reads nothing

private:
    // Logs the step name and returns the chosen result, ErrOk by default.
    NError_code Step(const QString &name, NError_code result = ErrOk)
    {
        m_log << name;
        return result;
    }

    QStringList &m_log;
    int m_transfers = 0;
};

// A package stream that fails like a broken medium from a position on.
class FailingStream : public MemoryStream
{
public:
    FailingStream(QByteArray content, std::uint32_t failAt, bool *deleted)
        : MemoryStream(std::move(content), true, deleted), m_failAt(failAt)
    {
    }
    std::uint32_t Read(void *buffer, std::uint32_t count) override
    {
        // The read throws when it would end past failAt; a read ending exactly at failAt still
        // succeeds. For example, with failAt 100, position 90 and count 10 the sum is 100, which
        // is not greater, so the read goes ahead.
        if (position + count > m_failAt) {
            throw FileException(23, QStringLiteral("pkg"));
        }
        return MemoryStream::Read(buffer, count);
    }

private:
    std::uint32_t m_failAt;
};

// A package of blocks whose data are "A", "BB", "CCC", ... and one component
// per block.
Package Lettered(int blocks)
{
    // The Package defaults are cleared, so only the lettered blocks and their one-per-block
    // components remain.
    Package p;
    p.blocks.clear();
    p.components.clear();
    for (int i = 0; i < blocks; ++i) {
        // For i = 2 this gives "CCC".
        const QByteArray data(i + 1, char('A' + i));
        p.blocks.push_back(Block{std::uint32_t(data.size()), 0, 0, 0, 0, data});
        Component c;
        c.firstBlock = std::uint16_t(i);
        p.components.push_back(c);
    }
    return p;
}

class UpdateJob : public ::testing::Test
{
protected:
    // Runs the job over these package bytes; the stream is the job's.
    void Run(const QByteArray &bytes, CContents *selection = nullptr, QByteArray sha = {})
    {
        // The stream carries the fixture's streamDeleted flag, so the checks in the other overload
        // can see that the job deleted it.
        Run(new MemoryStream(bytes, true, &streamDeleted), selection, std::move(sha));
    }
    void Run(MemoryStream *stream, CContents *selection = nullptr, QByteArray sha = {})
    {
        SJobEntry job;
        job.type = JobUpdate;
        job.callback = &callback;
        job.device = &driver;
        job.packageStream = stream;
        job.blockSelection = selection;
        job.packageSha256 = std::move(sha);
        RunUpdateJob(job);
        // The job must delete its stream on success and on every failure path alike.
        EXPECT_TRUE(streamDeleted);
        EXPECT_EQ(driver.GetCallback(), nullptr);
    }

    // Gives the four driver steps for one programmed block, for example Block(" [1/2]", "A").
    static QStringList Block(const QString &suffix, const QString &data)
    {
        return {QStringLiteral("enter") + suffix, QStringLiteral("transfer ") + data, QStringLiteral("write"),
                QStringLiteral("leave")};
    }

    QStringList log;
    RecordingCallback callback{log};
    RecordingDriver driver{log};
    // Reset before each further Run in a test, because the flag stays true after the first job.
    bool streamDeleted = false;
};

const QString Done = QStringLiteral("finished 0 \"\"");

} // namespace

TEST_F(UpdateJob, ManyBlocksGetJobProgressBeforeEachBlock)
{
    Run(Lettered(5).Bytes());
    QStringList expected{QStringLiteral("check"), QStringLiteral("init")};
    for (int i = 0; i < 5; ++i) {
        // Five blocks give progress 20, 40, 60, 80 and 100, each reported before its block's
        // steps.
        expected << QStringLiteral("progress %1,1,0").arg((i + 1) * 20)
                 << Block(QStringLiteral(" [%1/5]").arg(i + 1), QString(i + 1, QChar('A' + i)));
    }
    expected << QStringLiteral("finish") << Done;
    EXPECT_EQ(log, expected);
    // With five blocks the job reports progress itself and m_stepProgress stays false.
    EXPECT_FALSE(callback.m_stepProgress);
}

TEST_F(UpdateJob, FewBlocksLeaveProgressToTheSteps)
{
    Run(Lettered(2).Bytes());
    // With two blocks no progress lines appear and m_stepProgress is set instead.
    EXPECT_TRUE(callback.m_stepProgress);
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("check"), QStringLiteral("init")} +
               Block(QStringLiteral(" [1/2]"), QStringLiteral("A")) +
               Block(QStringLiteral(" [2/2]"), QStringLiteral("BB")) + QStringList{QStringLiteral("finish"), Done}));

    log.clear();
    streamDeleted = false;
    // A single block gets no " [1/1]" suffix.
    Run(Lettered(1).Bytes());
    EXPECT_EQ(log, (QStringList{QStringLiteral("check"), QStringLiteral("init")} +
                    Block(QString(), QStringLiteral("A")) + QStringList{QStringLiteral("finish"), Done}));
}

TEST_F(UpdateJob, ASelectionSkipsTheBlocksOfMarkedComponents)
{
    // Components: block 0; blocks 1-2 (marked); block 3.
    Package p = Lettered(4);
    // Lettered(4) gives four one-block components; trimming to three and widening the second to
    // two blocks gives the layout in the comment above.
    p.components.resize(3);
    p.components[1].blockCount = 2;
    p.components[2].firstBlock = 3;
    CContents selection;
    for (const Component &c : p.components) {
        SContentEntry entry;
        entry.firstBlock = c.firstBlock;
        entry.blockCount = c.blockCount;
        selection.Add(entry);
    }
    // Only the middle component is skipped; progress jumps from 25 to 100 because skipped blocks
    // report none.
    selection.entries[1].presentFlags = SContentEntry::FlagSkip;
    Run(p.Bytes(), &selection);
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("check"), QStringLiteral("init"), QStringLiteral("progress 25,1,0")} +
               Block(QStringLiteral(" [1/4]"), QStringLiteral("A")) +
               QStringList{QStringLiteral("skip 2"), QStringLiteral("skip 3"), QStringLiteral("progress 100,1,0")} +
               Block(QStringLiteral(" [4/4]"), QStringLiteral("DDDD")) + QStringList{QStringLiteral("finish"), Done}));
}

TEST_F(UpdateJob, SelectionRangesNeverLeaveTheBlockTable)
{
    auto entry = [](std::uint16_t first, std::uint16_t count, bool skip) {
        SContentEntry e;
        e.firstBlock = first;
        e.blockCount = count;
        e.presentFlags = skip ? SContentEntry::FlagSkip : 0;
        return e;
    };
    struct Case
    {
        std::vector<SContentEntry> entries;
        std::uint32_t components;
        std::vector<std::uint8_t> flags;
    };
    const Case cases[] = {
        // A range far past the table stops at its end.
        {{entry(0, 60000, true)}, 1, {0, 0, 0}},
        // Blocks no entry reaches are programmed.
        {{entry(0, 1, true)}, 1, {0, 1, 1}},
        // Entries beyond the component count are not walked.
        {{entry(0, 1, false), entry(1, 2, true)}, 1, {1, 1, 1}},
        // Every entry flags at least one block, even with a range behind it.
        {{entry(0, 0, true), entry(0, 0, false), entry(0, 0, true), entry(0, 0, true)}, 4, {0, 1, 0}},
        // A range behind the running index still ends at the table.
        {{entry(5, 0, true)}, 1, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        CContents selection;
        for (const SContentEntry &e : c.entries) {
            selection.Add(e);
        }
        // SelectBlocks returns one flag per block (here 3), with 1 meaning program. In the fourth
        // case the entries walk from block 0: skip gives 0, keep gives 1, skip gives 0, and the
        // fourth entry finds no block left.
        EXPECT_EQ(SelectBlocks(&selection, c.components, 3), c.flags);
    }
    // With no selection every block is programmed.
    EXPECT_EQ(SelectBlocks(nullptr, 1, 2), (std::vector<std::uint8_t>{1, 1}));
}

TEST_F(UpdateJob, ATransferThatReadsNothingLeavesTheNextBlockIntact)
{
    // The first transfer reads nothing, yet the second still logs "transfer BB", so a block's
    // start does not depend on how much the previous transfer read.
    driver.readNothingIn = 1;
    Run(Lettered(2).Bytes());
    EXPECT_TRUE(log.contains(QStringLiteral("transfer ")));
    EXPECT_TRUE(log.contains(QStringLiteral("transfer BB")));
    EXPECT_EQ(log.last(), Done);
}

TEST_F(UpdateJob, FailuresEndWithOneFinishedReport)
{
    const QString deviceType = QStringLiteral("The update packet does not match the device type.");
    const QString fileRead = QStringLiteral("An error occurred during file read.");

    driver.checkResult = ErrDeviceType;
    Run(Lettered(2).Bytes());
    // A failed check is followed by recovery and one report, code 8; init is never reached.
    EXPECT_EQ(log, (QStringList{QStringLiteral("check"), QStringLiteral("recover"),
                                QStringLiteral("finished 8 \"%1\"").arg(deviceType)}));
    driver.checkResult = ErrOk;

    // A trailer cut short; a block count no 1 KiB file can hold.
    Package huge = Lettered(1);
    huge.blockCount = 0xFFFFFFFF;
    QByteArray hugeBytes = huge.Bytes();
    // resize pads with zeros to 1024 bytes (or truncates if the package is longer), so the huge
    // count cannot fit the file.
    hugeBytes.resize(1024, '\0');
    for (const QByteArray &bytes : {Lettered(2).Bytes().left(16 + 36 + 100), hugeBytes}) {
        log.clear();
        streamDeleted = false;
        Run(bytes);
        // Both unreadable packages end in recovery and code 7, before any check.
        EXPECT_EQ(log, (QStringList{QStringLiteral("recover"), QStringLiteral("finished 7 \"%1\"").arg(fileRead)}));
    }

    // The medium fails inside the block table: a communication error of its
    // own, and the instrument was never touched.
    log.clear();
    streamDeleted = false;
    const QByteArray bytes = Lettered(2).Bytes();
    Run(new FailingStream(bytes, 16 + 36 + 161 + 20, &streamDeleted));
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("finished 6 \"A communication error occurred during the device Update.\"")}));
}

TEST_F(UpdateJob, APackageWithAnotherDigestIsRefusedBeforeTheInstrumentHearsOfIt)
{
    const QByteArray bytes = Lettered(2).Bytes();
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    QByteArray wrong = digest;
    // Flipping one bit of the first byte gives a digest that is wrong in exactly one place.
    wrong[0] = char(wrong[0] ^ 1);
    Run(bytes, nullptr, wrong);
    // Refused with code 7 before check, init or recovery.
    EXPECT_EQ(log, QStringList{QStringLiteral("finished 7 \"An error occurred during file read.\"")});

    log.clear();
    streamDeleted = false;
    // The same bytes with the true digest run to completion.
    Run(bytes, nullptr, digest);
    EXPECT_EQ(log.last(), Done);
    EXPECT_TRUE(log.contains(QStringLiteral("transfer BB")));
}

TEST_F(UpdateJob, AnIncompleteEntryDoesNothing)
{
    // The stream lives on the stack, so a job that deleted it would break the streamDeleted check.
    MemoryStream stream(Lettered(1).Bytes(), true, &streamDeleted);
    SJobEntry job;
    job.type = JobUpdate;
    job.device = &driver;
    job.packageStream = &stream;
    RunUpdateJob(job);
    job.callback = &callback;
    job.device = nullptr;
    // The first entry lacks a callback and the second lacks a device; neither may log, report or
    // delete the stream.
    RunUpdateJob(job);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(streamDeleted);
}
