#include "SearchRecorder.h"

#include "device/ReconnectJob.h"
#include "platform/ManualResetEvent.h"
#include "tests/support/MessageBoxRecorder.h"

using namespace Device;
using Clock = std::chrono::steady_clock;

namespace {

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class DeviceThread : public WorkerTest
{
protected:
    void TearDown() override
    {
        SetJobRunner(JobReconnect, &RunReconnectJob);
        WorkerTest::TearDown();
    }

    // A search that hangs in the instrument's identification: "@ID@" gets no
    // answer, and its time-out is stretched far beyond every wait below.
    void StartStalledSearch(const QString &address, SearchRecorder &recorder)
    {
        StartInstrument(address);
        sim->SetFault(QStringLiteral("@ID@"), InstrumentSim::Fault::Silence);
        ScaleTimeouts(10.0);
        const SSearchParams params = EthernetSearch(address);
        ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
        ASSERT_TRUE(WaitUntil([&] { return !sim->Commands(QStringLiteral("@ID@")).empty(); }));
    }

    void ExpectASearchStillWorks(const QString &address)
    {
        sim->ClearFaults();
        timeoutScale.reset();
        SearchRecorder recorder;
        const SSearchParams params = EthernetSearch(address);
        ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
        ASSERT_TRUE(recorder.WaitForEnd());
        EXPECT_EQ(recorder.Devices().size(), 1u);
    }

    // A reconnect job (a search with a delay) run by a test runner that
    // holds the worker until released, ignoring every abort.
    void InstallStubbornRunner(ManualResetEvent &release)
    {
        SetJobRunner(JobReconnect, [&release](const SJobEntry &job) {
            job.callback->OnMessage(QStringLiteral("started"));
            release.Wait();
            job.callback->OnMessage(QStringLiteral("late"));
            job.callback->OnDeviceFound(CreateDevice(DevPlatform));
        });
    }
};

SSearchParams Reconnect()
{
    SSearchParams params = EthernetSearch(KvTest::LoopbackAddress(59));
    params.delayMs = 1;
    return params;
}

} // namespace

TEST_F(DeviceThread, AbortCancelsTheRunningSearchAndDiscardsTheQueuedOnes)
{
    const QString address = KvTest::LoopbackAddress(51);
    SearchRecorder running;
    StartStalledSearch(address, running);
    SearchRecorder queued1;
    SearchRecorder queued2;
    const SSearchParams params = EthernetSearch(address);
    ASSERT_TRUE(StartDeviceSearch(&queued1, &params));
    ASSERT_TRUE(StartDeviceSearch(&queued2, &params));
    EXPECT_EQ(QueuedDeviceJobs(), 2);

    const auto start = Clock::now();
    EXPECT_TRUE(AbortDeviceThread(8000));
    // The stream was cancelled: the 20-second wait for the answer did not run out.
    EXPECT_LT(MsSince(start), 1500);
    EXPECT_FALSE(IsDeviceThreadAborted()) << "lowered as the worker went idle";
    EXPECT_EQ(QueuedDeviceJobs(), 0);
    EXPECT_EQ(running.Events(), Texts({"message"})) << "no end report after an abort";
    EXPECT_TRUE(queued1.Events().isEmpty());
    EXPECT_TRUE(queued2.Events().isEmpty());
    ExpectASearchStillWorks(address);
}

TEST_F(DeviceThread, AnAbortRaisedWhileIdleDiscardsTheNextSearch)
{
    ASSERT_TRUE(WaitUntil(IsDeviceThreadIdle));
    AbortDeviceThread(0);
    SearchRecorder recorder;
    const SSearchParams params = EthernetSearch(KvTest::LoopbackAddress(52));
    ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
    // The worker lowers the flag once it has discarded the search and gone idle.
    ASSERT_TRUE(WaitUntil([] { return !IsDeviceThreadAborted(); }));
    EXPECT_EQ(QueuedDeviceJobs(), 0);
    EXPECT_TRUE(recorder.Events().isEmpty());

    // Lowered first, the next search runs.
    ASSERT_TRUE(StartDeviceSearch(&recorder, &params));
    EXPECT_TRUE(recorder.WaitForEnd());
}

TEST_F(DeviceThread, StopDuringAStalledJobReturnsAfterItsWaitAndLeavesTheWorkerStale)
{
    const QString address = KvTest::LoopbackAddress(53);
    SearchRecorder stalled;
    StartStalledSearch(address, stalled);

    const auto start = Clock::now();
    EXPECT_FALSE(StopDeviceThread());
    const long long took = MsSince(start);
    EXPECT_GE(took, 1900);
    EXPECT_LT(took, 3000);
    EXPECT_FALSE(IsDeviceThreadAlive());

    // The stale worker's job is cancelled and winds down without reporting.
    EXPECT_TRUE(WaitForStaleDeviceThreads(5000));
    EXPECT_EQ(stalled.Events(), Texts({"message"}));

    ASSERT_TRUE(StartDeviceThread());
    ExpectASearchStillWorks(address);
}

TEST_F(DeviceThread, AWorkerThatIgnoresTheAbortIsGivenUpAndReplaced)
{
    StartInstrument(KvTest::LoopbackAddress(54));
    ManualResetEvent release;
    InstallStubbornRunner(release);
    SearchRecorder stubborn;
    const SSearchParams reconnect = Reconnect();
    ASSERT_TRUE(StartDeviceSearch(&stubborn, &reconnect));
    ASSERT_TRUE(WaitUntil([&] { return stubborn.Events() == Texts({"message"}); }));

    EXPECT_FALSE(AbortDeviceThread(200));
    EXPECT_FALSE(IsDeviceThreadAlive());

    // The next search starts a fresh worker, which the old one does not disturb.
    ClearDeviceThreadAbort();
    ExpectASearchStillWorks(KvTest::LoopbackAddress(54));

    // Whatever the given-up job reports later is dropped, drivers included.
    release.Set();
    EXPECT_TRUE(WaitForStaleDeviceThreads(5000));
    EXPECT_EQ(stubborn.Messages(), Texts({"started"}));
    EXPECT_TRUE(stubborn.Devices().empty());
}

TEST_F(DeviceThread, AJobThatThrowsEndsTheWorkerAndTheNextSearchRestartsIt)
{
    KvTest::MessageBoxRecorder boxes;
    SetJobRunner(JobReconnect, [](const SJobEntry &) { throw std::runtime_error("broken"); });
    SearchRecorder thrower;
    const SSearchParams reconnect = Reconnect();
    ASSERT_TRUE(StartDeviceSearch(&thrower, &reconnect));
    ASSERT_TRUE(WaitUntil([] { return !IsDeviceThreadAlive(); }));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QStringLiteral("Unhandled exception in Device Thread.")));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Fatal Error"));

    // Not queued for a dead worker: the search starts a new one and runs.
    StartInstrument(KvTest::LoopbackAddress(55));
    ExpectASearchStillWorks(KvTest::LoopbackAddress(55));
}

TEST_F(DeviceThread, QueueingNeedsACallbackAndParameters)
{
    SearchRecorder recorder;
    const SSearchParams params;
    EXPECT_FALSE(StartDeviceSearch(nullptr, &params));
    EXPECT_FALSE(StartDeviceSearch(&recorder, nullptr));
    EXPECT_EQ(QueuedDeviceJobs(), 0);

    // A search with a delay is a reconnect job; without its runner it is dropped.
    SetJobRunner(JobReconnect, {});
    const SSearchParams reconnect = Reconnect();
    ASSERT_TRUE(StartDeviceSearch(&recorder, &reconnect));
    ASSERT_TRUE(StartDeviceSearch(&recorder, &params)); // port kind 0: only the end
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.Events(), Texts({"end"}));
}

TEST_F(DeviceThread, AnAbortedJobThatNamesAnInstrumentRecoversItsConnection)
{
    const QString address = KvTest::LoopbackAddress(56);
    InstrumentSim::Config config;
    config.operatingMode = 3; // left in another mode, so the recovery has to switch
    config.serialNumber = QStringLiteral("SN-R");
    StartInstrument(address, config);
    SearchRecorder finder;
    const SSearchParams params = EthernetSearch(address);
    ASSERT_TRUE(StartDeviceSearch(&finder, &params));
    ASSERT_TRUE(finder.WaitForEnd());
    ASSERT_EQ(finder.Devices().size(), 1u);
    const std::unique_ptr<CZvDevice> device = finder.TakeDevice();
    const int finderConnection = sim->CommandLog().back().connection;

    // A job naming the found instrument waits behind a search that hangs.
    SearchRecorder stalled;
    sim->SetFault(QStringLiteral("@ID@"), InstrumentSim::Fault::Silence);
    ScaleTimeouts(10.0);
    ASSERT_TRUE(StartDeviceSearch(&stalled, &params));
    ASSERT_TRUE(WaitUntil([&] { return sim->Commands(QStringLiteral("@ID@")).size() == 2; }));
    SearchRecorder updater;
    SJobEntry update;
    update.type = JobUpdate;
    update.callback = &updater;
    update.device = device.get();
    ASSERT_TRUE(QueueDeviceJob(update));
    sim->ClearLog();

    EXPECT_TRUE(AbortDeviceThread(8000));
    EXPECT_TRUE(updater.Events().isEmpty());
    QStringList recovery;
    for (const InstrumentSim::LogEntry &entry : sim->CommandLog()) {
        EXPECT_EQ(entry.connection, finderConnection) << entry.command.toStdString();
        recovery << entry.command;
    }
    // Resync, then: mode supported, not current, its switch time, switch, now current.
    EXPECT_EQ(recovery.join(u' '), QStringLiteral("F6 F4.00 F4.01 F4.03 F4.02 F4.01"));
    EXPECT_EQ(sim->Commands(QStringLiteral("F6")),
              std::vector<QByteArray>{QByteArray::fromHex("C8F60005555AAAAFFFF0")});
    EXPECT_EQ(sim->OperatingMode(), 12);

    // The instrument goes on answering the driver on the same connection.
    sim->ClearFaults();
    timeoutScale.reset();
    TDeviceIdent ident;
    ASSERT_TRUE(device->Identify(ident));
    EXPECT_EQ(ident.serialNumber, QStringLiteral("SN-R"));
    EXPECT_EQ(sim->CommandLog().back().connection, finderConnection);
}
