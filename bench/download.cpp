// Downloading a 20 MB file body with "REQF" from the simulated instrument
// over loopback TCP into the RAM file of the download, against a raw TCP
// copy of the same bytes between the same two ends in the same run. The
// counter "ratio" is REQF throughput / raw throughput (goal: at least 0.8).
//
// Like the simulator, which reads the file from its folder for every
// request, the raw sender reads the same file for every connection: the
// comparison is then the protocol against plain TCP, not a file read
// against none. The raw copy lands in a buffer that stays between passes;
// the download does not quite: its RAM file keeps its block, but the
// protocol maps a fresh body buffer for every request, as the program does.
//
// The download runs right after a QHash<QString, int> insert, as the
// program's event handling leaves it, the raw copy in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the download's state was dirty
// here).
#include "device/PlatformDevice.h"
#include "streams/IpStream.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "tools/instrument-sim/Simulator.h"

#include "Loopback.h"
#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

using namespace StreamIO;

namespace {

constexpr std::uint32_t Size = 20'000'000;
constexpr const char *Address = "127.0.0.28";

// Sends the file to every client that connects, then closes; the raw
// yardstick of what loopback TCP carries.
class RawSender
{
public:
    explicit RawSender(QString path) : m_path(std::move(path))
    {
        m_listen = ListenOnLoopback(Address, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~RawSender()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    std::uint16_t Port() const { return m_port; }

private:
    void Serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            QFile file(m_path);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n =
                    ::send(client, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += n;
            }
            ::close(client);
        }
    }

    QString m_path;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::size_t RawReceive(std::uint16_t port, std::vector<char> &into)
{
    const int fd = ConnectToLoopback(Address, port);
    std::size_t got = 0;
    if (fd >= 0) {
        ssize_t n = 0;
        while (got < into.size() && (n = ::recv(fd, into.data() + got, into.size() - got, 0)) > 0) {
            got += std::size_t(n);
        }
    }
    ::close(fd);
    return got;
}

void RequestFileAgainstRawTcp(benchmark::State &state)
{
    InitStreamIO();
    std::vector<char> bytes(Size);
    std::mt19937 random(11);
    for (char &b : bytes) {
        b = static_cast<char>(random());
    }
    QTemporaryDir root;
    const QString filePath = QDir(root.path()).filePath(QStringLiteral("big.krd"));
    {
        QFile file(filePath);
        file.open(QIODevice::WriteOnly);
        file.write(bytes.data(), Size);
    }
    InstrumentSim::Config config;
    config.root = root.path();
    InstrumentSim::Simulator sim(config);
    if (!sim.Start(QLatin1String(Address), 0)) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    RawSender raw(filePath);
    std::vector<char> rawCopy(Size);

    Device::CPlatformDevice driver;
    driver.Attach(
        new CIpStream(QStringLiteral("IP:%1:%2").arg(QLatin1String(Address)).arg(sim.Port()), OpenRead | OpenWrite),
        Device::PortEthernet);
    driver.SetUtf8Mode(true);
    const QString path = QStringLiteral("\\SD Card\\0D020100\\measurements\\big.krd");
    // The RAM file keeps its reserved block from one pass to the next; the
    // body buffer of each request is new (see the top of this file).
    CRamStream dest(QStringLiteral("RAM:temp.usd"), OpenRead | OpenWrite | CreateAlways);
    dest.Reserve(Size);
    const auto download = [&] {
        dest.SeekTo(0);
        dest.Truncate();
        if (!driver.RequestFile(path, &dest) || dest.GetLength() != Size) {
            state.SkipWithError("REQF failed");
        }
    };
    download(); // warm: first connection, first big blocks

    using Clock = std::chrono::steady_clock;
    Clock::duration requestTime{}, rawTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        download();
        const auto t1 = Clock::now();
        BenchState::Baseline();
        if (RawReceive(raw.Port(), rawCopy) != Size) {
            state.SkipWithError("raw copy failed");
        }
        const auto t2 = Clock::now();
        requestTime += t1 - t0;
        rawTime += t2 - t1;
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["reqf_ms"] = ms(requestTime);
    state.counters["raw_ms"] = ms(rawTime);
    state.counters["ratio"] = ms(rawTime) / ms(requestTime);
    state.counters["dirty_state"] = dirty;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Size);
    dest.Close();
    delete driver.Detach();
    sim.Stop();
    ShutdownStreamIO();
}

} // namespace

BENCHMARK(RequestFileAgainstRawTcp)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
