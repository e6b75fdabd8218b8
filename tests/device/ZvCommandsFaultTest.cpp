/*
 * Runs each protocol operation against the instrument simulator with one injected fault, checks
 * that it fails in bounded time, then runs it again on a fresh link without the fault to show that
 * the failure left nothing behind. Each small function wraps one CZvCommands call as an Operation
 * that returns true on success, and FaultCase pairs it with the simulator's command key and fault.
 * Two more tests cover a firmware version that refuses REQF but serves LOAD, and a body cut off
 * midway whose failure must take about one whole transfer deadline.
 */
#include "SimLink.h"
#include "ScriptedStream.h"

#include "device/DeviceRecords.h"

#include <chrono>
#include <functional>

using Device::CZvCommands;
using InstrumentSim::Fault;

namespace {

// One operation of the protocol, true on success.
using Operation = std::function<bool(CZvCommands &)>;

// The device path of a.krd, the file the tests put in place with PutFile.
const QString kFile = QStringLiteral("\\SD Card\\0D020100\\measurements\\a.krd");

bool Power(CZvCommands &c)
{
    QString out;
    return c.QueryPower(out);
}
bool Id(CZvCommands &c)
{
    QString out;
    return c.QueryId(out, 2000);
}
bool List(CZvCommands &c)
{
    QString out;
    return c.ListDirectory(0, out);
}
// A request only counts if data actually arrived, so a zero-length body is a failure here, as it
// is in Load.
bool Request(CZvCommands &c)
{
    SinkStream sink;
    return c.RequestFile(kFile, &sink) && !sink.data.isEmpty();
}
bool Load(CZvCommands &c)
{
    SinkStream sink;
    return c.ReadFile(&sink, kFile) && !sink.data.isEmpty();
}
bool Delete(CZvCommands &c)
{
    return c.DeleteFile(kFile);
}
// The folder still holds a.krd; the RefuseNonEmpty case uses this.
bool DeleteFolder(CZvCommands &c)
{
    return c.DeleteFile(QStringLiteral("\\SD Card\\0D020100\\measurements"));
}
bool Login(CZvCommands &c)
{
    TDeviceLogin login;
    return c.RemoteLogin(login);
}
bool Lock(CZvCommands &c)
{
    return c.SetRemoteMode(true, 60000);
}
bool HardwareId(CZvCommands &c)
{
    return c.GetHardwareId() != -1;
}
bool Resync(CZvCommands &c)
{
    return c.Resync();
}
bool KeyBlock(CZvCommands &c)
{
    const std::uint8_t key[128] = {1, 2, 3};
    return c.SendKeyBlock(key, 2);
}
// 3000 bytes in chunks of 1024, that is 1024, 1024 and 952.
bool Transfer(CZvCommands &c)
{
    ScriptedStream source({}, QStringLiteral("pkg"));
    source.input = QByteArray(3000, 'k');
    return c.TransferBlock(&source, 3000, 2, 1024, nullptr) == 3000;
}
bool TransferAndProgram(CZvCommands &c)
{
    // The transfer has to succeed first, so a fault on F8.02 reaches the programming step.
    return Transfer(c) && c.WriteDataBlock(nullptr, 2, false);
}

struct FaultCase
{
    const char *command;
    Fault fault;
    Operation operation;
};

} // namespace

class ZvCommandsFaults : public SimLinkTest
{};

// Every fault the instrument can show ends in a failure result, within the
// (scaled) time-outs, and the next exchange on a fresh link works again.
TEST_F(ZvCommandsFaults, EveryInjectedFaultEndsInFailure)
{
    PutFile(QStringLiteral("a.krd"), PatternBytes(40000));
    const FaultCase cases[] = {
        {"DLE", Fault::Silence, Power},       {"GPOW", Fault::Silence, Power},
        {"GPOW", Fault::Question, Power},     {"@ID@", Fault::Silence, Id},
        {"@ID@", Fault::Question, Id},        {"DIRS", Fault::Silence, List},
        {"DIRS", Fault::Question, List},      {"DIRS", Fault::BadHeader, List},
        {"DIRS", Fault::CrLf, List},          {"REQF", Fault::Silence, Request},
        {"REQF", Fault::Question, Request},   {"REQF", Fault::Refuse, Request},
        {"REQF", Fault::ZeroLength, Request}, {"REQF", Fault::HugeLength, Request},
        {"REQF", Fault::Truncate, Request},   {"REQF", Fault::Reset, Request},
        {"LOAD", Fault::Silence, Load},       {"LOAD", Fault::Refuse, Load},
        {"LOAD", Fault::ZeroLength, Load},    {"LOAD", Fault::HugeLength, Load},
        {"LOAD", Fault::Truncate, Load},      {"LOAD", Fault::Reset, Load},
        {"DELF", Fault::Silence, Delete},     {"DELF", Fault::Question, Delete},
        {"DELF", Fault::Refuse, Delete},      {"DELF", Fault::RefuseNonEmpty, DeleteFolder},
        {"RLGI", Fault::Silence, Login},      {"RLGI", Fault::Question, Login},
        {"F4.10", Fault::Silence, Lock},      {"F4.10", Fault::Status, Lock},
        {"F4.10", Fault::BadCount, Lock},     {"F1", Fault::Silence, HardwareId},
        {"F1", Fault::Status, HardwareId},    {"F1", Fault::BadCount, HardwareId},
        {"F6", Fault::Silence, Resync},       {"F8.00", Fault::Nak, KeyBlock},
        {"F8.01", Fault::Nak, Transfer},      {"F8.02", Fault::Nak, TransferAndProgram},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + InstrumentSim::FaultName(c.fault).toStdString());
        // Cleared before setting, so only the listed fault is active.
        sim->ClearFaults();
        sim->SetFault(QLatin1String(c.command), c.fault);
        {
            // Scaled to 2% for the faulty run only; the block ends before the fault-free rerun.
            const auto shortTimeouts = CZvCommands::ScaleTimeoutsForTesting(0.02);
            auto link = OpenLink();
            CZvCommands commands(link.get());
            commands.SetLineEndMode(false, false);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(c.operation(commands));
            // The operation has to give up on its own, well within 20 seconds.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        }
        sim->ClearFaults();
        auto link = OpenLink();
        CZvCommands commands(link.get());
        commands.SetLineEndMode(false, false);
        EXPECT_TRUE(c.operation(commands)) << "without the fault";
        sim->SetConfig(config); // a deleted file is back
    }
}

TEST_F(ZvCommandsFaults, OldFirmwareRefusesRequestButLoads)
{
    PutFile(QStringLiteral("a.krd"), PatternBytes(1000));
    // At this firmware version the simulator refuses REQF but still serves LOAD.
    Configure([](InstrumentSim::Config &c) { c.appVersion = QStringLiteral("2.2.0.0"); });
    auto link = OpenLink();
    CZvCommands commands(link.get());
    commands.SetLineEndMode(false, false);
    EXPECT_FALSE(Request(commands));
    EXPECT_TRUE(Load(commands));
}

// A body that stops after 300 kB (the instrument resets the link) fails after
// one transfer time-out: every wait of the body shares one deadline.
TEST_F(ZvCommandsFaults, BodyCutOffMidwayFailsWithinOneTransferTimeout)
{
    constexpr std::uint32_t size = 600'000;
    PutFile(QStringLiteral("a.krd"), PatternBytes(size));
    sim->SetFault(QStringLiteral("LOAD"), Fault::Reset, 1);
    ScaleTimeouts(0.04);
    auto link = OpenLink();
    CZvCommands commands(link.get());
    commands.SetLineEndMode(false, false);
    // The deadline derived for a 600000-byte body at the link's rate, scaled like the waits.
    const std::int64_t timeoutMs =
        CZvCommands::ScaledMs(CZvCommands::TransferTimeoutMs(size, 2, link->GetBytesPerSecond()));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Load(commands));
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Elapsed time must be within 10% of that deadline either way.
    EXPECT_LT(elapsedMs, timeoutMs * 11 / 10) << "time-out " << timeoutMs << " ms";
    EXPECT_GE(elapsedMs, timeoutMs * 9 / 10) << "the cut-off body ended early";
}
