/*
 * Tests the reconnect job and the device clock. A reconnect search first sleeps for its delay on a
 * virtual clock, then searches the simulator's loopback address over Ethernet. It hands over a
 * driver only if the instrument's serial number equals the requested one exactly. The tests also
 * check that an abort ends the job early, and that Clock::SleepUnlessAborted ends a real sleep
 * early and keeps failing until the abort flag is cleared.
 */
#include "SearchRecorder.h"

#include "device/Clock.h"
#include "device/ReconnectJob.h"
#include "tests/support/VirtualClock.h"

using namespace Device;

namespace {

using ReconnectJob = WorkerTest;

const QString Await = QStringLiteral("Await device answer for reconnection...");

QString SearchText(const QString &address)
{
    return QStringLiteral("Search Raveruda device on Ethernet %1...").arg(address);
}

// The 500 ms delay becomes the first sleep the virtual clock records.
SSearchParams Reconnect(const QString &address, const char *serial)
{
    SSearchParams params = EthernetSearch(address);
    params.serialNumber = QLatin1String(serial);
    params.delayMs = 500;
    return params;
}

} // namespace

TEST_F(ReconnectJob, OnlyTheWantedSerialNumberIsHandedOver)
{
    KvTest::VirtualClock clock;
    const QString address = QStringLiteral("127.0.0.81");
    InstrumentSim::Config config;
    config.serialNumber = QStringLiteral("SN1");
    StartInstrument(address, config);
    const QStringList texts{Await, SearchText(address),
                            SearchText(address) + QStringLiteral("\r\n Raveruda   Serial: SN1")};

    SearchRecorder wanted;
    const SSearchParams sn1 = Reconnect(address, "SN1");
    ASSERT_TRUE(StartDeviceSearch(&wanted, &sn1));
    ASSERT_TRUE(WaitUntil([&] { return wanted.Devices().size() == 1u; }));
    ASSERT_TRUE(WaitUntil(IsDeviceThreadIdle));
    // Three messages come first, then the found driver, and no end event follows it.
    EXPECT_EQ(wanted.Events(), Texts({"message", "message", "message", "found"})) << "no end after the driver";
    EXPECT_EQ(wanted.Messages(), texts);
    EXPECT_EQ(wanted.TakeDevice()->GetSerialNumber(), QStringLiteral("SN1"));
    ASSERT_FALSE(clock.Sleeps().empty());
    EXPECT_EQ(clock.Sleeps().front(), 500);

    // The comparison is exact; the sleep used up the budget, so one pass.
    const int connections = sim->ConnectionCount();
    SearchRecorder other;
    // The comparison is case-sensitive, so "sn1" does not match, the search ends without a driver,
    // and exactly one connection is made.
    const SSearchParams lower = Reconnect(address, "sn1");
    ASSERT_TRUE(StartDeviceSearch(&other, &lower));
    ASSERT_TRUE(other.WaitForEnd());
    EXPECT_EQ(other.Events(), Texts({"message", "message", "message", "end"}));
    EXPECT_EQ(other.Messages(), texts);
    EXPECT_EQ(sim->ConnectionCount() - connections, 1);
}

TEST_F(ReconnectJob, AnAbortedJobStillWaitsOnceAndEnds)
{
    KvTest::VirtualClock clock;
    // No worker may lower the flag behind the test's back.
    ASSERT_TRUE(StopDeviceThread());
    ASSERT_TRUE(AbortDeviceThread(0));
    SearchRecorder recorder;
    SJobEntry job;
    job.type = JobReconnect;
    job.callback = &recorder;
    job.params = Reconnect(QStringLiteral("127.0.0.82"), "SN1");
    // Runs the job on the test thread. With the flag already raised, the job sends only the
    // waiting message and the end, and the virtual clock records no sleep.
    RunReconnectJob(job);
    EXPECT_EQ(recorder.Events(), Texts({"message", "end"}));
    EXPECT_EQ(recorder.Messages(), QStringList{Await});
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST(DeviceClock, AnAbortEndsTheDeviceSleepEarly)
{
    const std::int64_t start = Clock::NowMs();
    // Raises the abort after 30 ms while the main thread is in a 20-second sleep.
    std::thread aborter([] {
        Clock::Sleep(30);
        AbortDeviceThread(0);
    });
    EXPECT_FALSE(Clock::SleepUnlessAborted(20000));
    aborter.join();
    // The sleep must have ended long before its 20 seconds were up.
    EXPECT_LT(Clock::ElapsedMs(start), 5000);
    EXPECT_FALSE(Clock::SleepUnlessAborted(1)) << "already aborted";
    ClearDeviceThreadAbort();
    // Once the flag is cleared, a short sleep runs to its end and returns true.
    EXPECT_TRUE(Clock::SleepUnlessAborted(1));
}
