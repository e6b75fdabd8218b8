// Sending 1 MiB of update records to an instrument behind a pty that answers
// at once: S-records line by line, each acknowledged by one byte, and
// ":"-records as module frames (a data frame and an address frame per
// record), each acknowledged by seven bytes. Each is timed against a bare
// ping-pong of the same message and answer sizes on the same pty in the
// same run; the counter "ratio" is record time / ping-pong time (goal: at
// most 2). The records are sent right after a QHash<QString, int> insert, as
// the program's event handling leaves them, the ping-pong in a clean vector
// state (VectorStates.h; "dirty_state" 1 when the sending's state was dirty
// here).
#include "device/ZvCommands.h"
#include "streams/IoStream.h"
#include "streams/Rs232Settings.h"
#include "streams/Rs232Stream.h"
#include "tests/device/MemoryStream.h"
#include "tests/support/PtyPeer.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr unsigned Port = 61;
constexpr int TextSize = 1024 * 1024;
constexpr int RecordData = 32;
const QByteArray ModuleAck = QByteArray::fromHex("01000000FFFF17");

QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}

// S1 records of 32 data bytes until the text holds 1 MiB.
QByteArray SRecordText()
{
    QByteArray text;
    for (std::uint32_t address = 0; text.size() < TextSize; address += RecordData) {
        QByteArray body;
        body.append(char(RecordData + 3)).append(char((address >> 8) & 0xFF)).append(char(address & 0xFF));
        for (int i = 0; i < RecordData; ++i)
            body.append(char((address + i) & 0xFF));
        unsigned sum = 0;
        for (char c : body)
            sum += std::uint8_t(c);
        body.append(char(~sum & 0xFF));
        text += "S1" + Hex(body) + "\r\n";
    }
    return text;
}

// ":"-records of 32 data bytes behind the 12-character first line.
QByteArray ColonText()
{
    QByteArray text = ":00000000000";
    for (std::uint32_t n = 0; text.size() < TextSize; ++n) {
        QByteArray head;
        head.append(char(n & 0xFF))
            .append(char((n >> 8) & 0xFF))
            .append(char(n >> 16))
            .append(char(0))
            .append(char(RecordData));
        QByteArray data;
        for (int i = 0; i < RecordData; ++i)
            data.append(char((n + i) & 0xFF));
        text += "\r\n:" + Hex(head) + Hex(data) + "00";
    }
    return text;
}

struct Link
{
    KvTest::PtyPeer peer{Port};
    std::unique_ptr<StreamIO::CRs232Stream> stream;
    std::unique_ptr<Device::CZvCommands> commands;

    Link()
    {
        StreamIO::TRs232Settings settings;
        settings.baudRate = 115200;
        settings.readTimeout = 2000;
        settings.writeTimeout = 2000;
        stream = std::make_unique<StreamIO::CRs232Stream>();
        stream->OpenPort(Port, StreamIO::OpenRead | StreamIO::OpenWrite, &settings);
        commands = std::make_unique<Device::CZvCommands>(stream.get());
        peer.SetFallback([](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
            if (m.kind == KvTest::PeerMessage::Record)
                return QByteArray("P");
            if (m.kind == KvTest::PeerMessage::ModuleFrame)
                return ModuleAck;
            return std::nullopt;
        });
    }

    // Writes each message and reads its answer, as plainly as it goes.
    double PingPong(const std::vector<int> &sizes, int messages, const QByteArray &answer)
    {
        peer.SetPingPong(sizes, answer);
        QByteArray message(4096, 'm');
        QByteArray in(answer.size(), '\0');
        BenchState::Baseline();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < messages; ++i) {
            const int size = sizes[std::size_t(i) % sizes.size()];
            stream->Write(message.constData(), std::uint32_t(size));
            stream->Read(in.data(), std::uint32_t(in.size()));
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peer.SetPingPong({}, {});
        return ms;
    }

    template <typename Send>
    double Time(Send &&send)
    {
        const auto start = std::chrono::steady_clock::now();
        send();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// Times `send` over the whole text against the ping-pong of `messages`
// messages of `sizes` (in turn), each answered by `answer`; `sent` is what
// the sender must return for a complete transfer.
template <typename Send>
void Compare(benchmark::State &state, const QByteArray &text, int sent, Send &&send, const std::vector<int> &sizes,
             int messages, const QByteArray &answer)
{
    Link link;
    double recordMs = 0;
    double pingMs = 0;
    int dirty = -1;
    for (auto _ : state) {
        MemoryStream source(text);
        link.peer.ClearLog();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        recordMs += link.Time([&] {
            if (send(*link.commands, source) != sent)
                state.SkipWithError("records not all acknowledged");
        });
        pingMs += link.PingPong(sizes, messages, answer);
    }
    state.counters["records_ms"] = recordMs / double(state.iterations());
    state.counters["pingpong_ms"] = pingMs / double(state.iterations());
    state.counters["ratio"] = recordMs / pingMs;
    state.counters["dirty_state"] = dirty;
}

void BM_SRecords(benchmark::State &state)
{
    const QByteArray text = SRecordText();
    const int lineSize = int(text.indexOf('\n') + 1);
    Compare(
        state, text, int(text.size()),
        [&](Device::CZvCommands &commands, MemoryStream &source) {
            return commands.SendSRecords(&source, std::uint32_t(text.size()), nullptr);
        },
        {lineSize}, int(text.count("S1")), "P");
}

void BM_ColonRecords(benchmark::State &state)
{
    const QByteArray text = ColonText();
    // A data frame of 32 bytes and an address frame of 3 per record.
    Compare(
        state, text, int(text.size() - 1),
        [&](Device::CZvCommands &commands, MemoryStream &source) {
            return commands.SendHexRecords(&source, std::uint32_t(text.size()), nullptr);
        },
        {7 + RecordData, 7 + 3}, 2 * int(text.count("\r\n:")), ModuleAck);
}

} // namespace

BENCHMARK(BM_SRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColonRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
