// Programming a 16 MiB one-block update package into the simulated
// instrument over loopback TCP with the update job, against a ping-pong of
// the same bytes between two plain sockets in the same run: 8 KiB sent, one
// byte acknowledged, as the transfer's chunks are. The counter "ratio" is
// job throughput / ping-pong throughput (goal: at least 0.5).
//
// The job cannot reach 0.5 of a ping-pong that takes about 50 ms: besides
// the chunks it waits where the link and the instrument require it, about
// 135 ms per block with the simulator's defaults: entering the update mode
// aborts the socket's pending transfers, which reconnects after a fixed
// 50 ms; the mode switch waits the switch time the instrument announces
// (50 ms); programming waits for the instrument's answer (20 ms); and the
// text commands of the checks pause 5 ms each before their answer. At best
// the ratio is then ping-pong / (ping-pong + 135 ms), about 0.27. The
// counters "transfer_ms" and "transfer_ratio" time the chunked transfer
// alone, which the ping-pong is the measure of.
//
// The job runs right after a QHash<QString, int> insert, as the program's
// event handling leaves it, the ping-pong in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the job's state was dirty here).
#include "device/Callback.h"
#include "device/DeviceJob.h"
#include "device/PlatformDevice.h"
#include "device/UpdateJob.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IpStream.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "tools/instrument-sim/Simulator.h"

#include "Loopback.h"
#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace StreamIO;

namespace {

constexpr std::uint32_t Size = 16 * 1024 * 1024;
constexpr std::uint32_t Chunk = 8 * 1024;
constexpr const char *Address = "127.0.0.29";

void PutLe(QByteArray &b, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        b.append(char((v >> (8 * i)) & 0xFF));
    }
}

// A package for the simulator's hardware id: one component, one block
// programmed in mode 2.
QByteArray Package(const QByteArray &data)
{
    QByteArray b;
    PutLe(b, 0x40765A40, 4);
    PutLe(b, 1, 4);
    PutLe(b, 1, 2);
    PutLe(b, 1, 2);
    PutLe(b, 1, 4);
    b.append(char(0)).append(char(0));
    PutLe(b, 1, 2);
    b.append(QByteArray(6, '\0')).append(QByteArray(4, '\0'));
    PutLe(b, 0, 2);
    PutLe(b, 1, 2);
    PutLe(b, 1, 4); // trailer: one block
    b.append(QByteArray(8, '\0'));
    PutLe(b, 0x0D020100, 4);
    b.append(QByteArray(161 - 16, '\0'));
    PutLe(b, 0, 4);
    PutLe(b, std::uint32_t(data.size()), 4);
    PutLe(b, 0, 2);
    b.append(char(0x02)).append(char(0x42)).append(char(0x02)).append(char(0));
    PutLe(b, 0, 2);
    return b + data;
}

class Quiet : public Device::CCallback
{
public:
    void OnDeviceFound(Device::CZvDevice *) override {}
    // The transfer runs from its status text to the next one.
    void OnMessage(const QString &text) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (inTransfer) {
            transfer += now - transferStart;
            inTransfer = false;
        }
        if (text.startsWith(LoadResString(IdsTransfer))) {
            transferStart = now;
            inTransfer = true;
        }
    }
    void OnFinished(const QString &, int c) override { code = c; }
    void OnProgress(int, int, int) override {}
    int code = -1;
    bool inTransfer = false;
    std::chrono::steady_clock::time_point transferStart;
    std::chrono::steady_clock::duration transfer{};
};

// Takes chunks of 8 KiB and acknowledges each with one byte.
class PingPongPeer
{
public:
    PingPongPeer()
    {
        m_listen = ListenOnLoopback(Address, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~PingPongPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    std::uint16_t Port() const { return m_port; }

private:
    void Serve()
    {
        std::vector<char> buffer(Chunk);
        for (;;) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            for (;;) {
                std::size_t got = 0;
                ssize_t n = 0;
                while (got < Chunk && (n = ::recv(client, buffer.data() + got, Chunk - got, 0)) > 0) {
                    got += std::size_t(n);
                }
                if (got < Chunk || ::send(client, "\x06", 1, MSG_NOSIGNAL) != 1) {
                    break;
                }
            }
            ::close(client);
        }
    }

    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::thread m_thread;
};

bool PingPong(std::uint16_t port, const QByteArray &data)
{
    const int fd = ConnectToLoopback(Address, port);
    const int one = 1;
    bool ok = fd >= 0 && ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
    for (qsizetype done = 0; ok && done < data.size(); done += Chunk) {
        ok = ::send(fd, data.constData() + done, Chunk, MSG_NOSIGNAL) == ssize_t(Chunk);
        char ack = 0;
        ok = ok && ::recv(fd, &ack, 1, MSG_WAITALL) == 1;
    }
    ::close(fd);
    return ok;
}

void UpdateJobAgainstPingPong(benchmark::State &state)
{
    InitStreamIO();
    QByteArray data(Size, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char &b : data) {
        b = static_cast<char>(random());
    }
    const QByteArray package = Package(data);
    InstrumentSim::Simulator sim;
    if (!sim.Start(QLatin1String(Address), 0)) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    PingPongPeer peer;
    Device::CPlatformDevice driver;
    driver.Attach(
        new CIpStream(QStringLiteral("IP:%1:%2").arg(QLatin1String(Address)).arg(sim.Port()), OpenRead | OpenWrite),
        Device::PortEthernet);
    Quiet callback;
    const auto update = [&] {
        auto *stream = new CRamStream(QStringLiteral("RAM:package.upf"), OpenRead | OpenWrite | CreateAlways);
        stream->Write(package.constData(), std::uint32_t(package.size()));
        stream->SeekTo(0);
        Device::SJobEntry job;
        job.type = Device::JobUpdate;
        job.callback = &callback;
        job.device = &driver;
        job.packageStream = stream;
        return job;
    };

    using Clock = std::chrono::steady_clock;
    Clock::duration jobTime{}, rawTime{};
    int dirty = -1;
    for (auto _ : state) {
        const Device::SJobEntry job = update();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        Device::RunUpdateJob(job);
        const auto t1 = Clock::now();
        if (callback.code != 0) {
            state.SkipWithError("the update failed");
            break;
        }
        BenchState::Baseline();
        const auto p0 = Clock::now();
        if (!PingPong(peer.Port(), data)) {
            state.SkipWithError("the ping-pong failed");
            break;
        }
        const auto t2 = Clock::now();
        jobTime += t1 - t0;
        rawTime += t2 - p0;
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["job_ms"] = ms(jobTime);
    state.counters["pingpong_ms"] = ms(rawTime);
    state.counters["ratio"] = ms(rawTime) / ms(jobTime);
    state.counters["transfer_ms"] = ms(callback.transfer);
    state.counters["transfer_ratio"] = ms(rawTime) / ms(callback.transfer);
    state.counters["dirty_state"] = dirty;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Size);
    delete driver.Detach();
    sim.Stop();
    ShutdownStreamIO();
}

} // namespace

BENCHMARK(UpdateJobAgainstPingPong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
