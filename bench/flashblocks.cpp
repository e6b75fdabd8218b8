// Sending 4 MiB of firmware lines as flash blocks to an instrument behind a
// pty that answers at once: 25 lines per "FBLO" block, each acknowledged by
// two bytes, then "FVAL" with the CRC, once over the whole text and once
// over each line's words. Each is timed against a bare ping-pong of the same
// block and answer sizes on the same pty in the same run; the counter
// "ratio" is flash time / ping-pong time (goal: at most 2). The blocks are
// sent right after a QHash<QString, int> insert, as the program's event
// handling leaves them, the ping-pong in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the sending's state was dirty here).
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
#include <memory>

namespace {

constexpr unsigned Port = 62;
constexpr int TextSize = 4 * 1024 * 1024;
constexpr int LineLength = 64;
constexpr int LinesPerBlock = 25;

// Lines of 64 hexadecimal digits, a whole number of blocks, up to 4 MiB.
QByteArray FirmwareText()
{
    const int lines = TextSize / (LineLength + 2) / LinesPerBlock * LinesPerBlock;
    QByteArray text;
    text.reserve(lines * (LineLength + 2));
    for (int n = 0; n < lines; ++n) {
        QByteArray line = QByteArray::number(n, 16).toUpper().rightJustified(8, '0');
        text += line.repeated(LineLength / 8) + "\r\n";
    }
    return text;
}

void BM_FlashBlocks(benchmark::State &state)
{
    const bool checkWords = state.range(0) != 0;
    const QByteArray text = FirmwareText();
    const int blocks = int(text.count('\n')) / LinesPerBlock;
    const int blockText = LinesPerBlock * LineLength + 1;
    const int message = int(("\x10"
                             "FBLO 1;" +
                             QByteArray::number(blockText) + ";")
                                .size()) +
                        blockText;

    KvTest::PtyPeer peer{Port};
    StreamIO::TRs232Settings settings;
    settings.baudRate = 115200;
    settings.readTimeout = 2000;
    settings.writeTimeout = 2000;
    StreamIO::CRs232Stream stream;
    stream.OpenPort(Port, StreamIO::OpenRead | StreamIO::OpenWrite, &settings);
    Device::CZvCommands commands(&stream);
    peer.SetFallback([](const KvTest::PeerMessage &) -> std::optional<QByteArray> { return QByteArray(">K"); });

    double flashMs = 0;
    double pingMs = 0;
    int dirty = -1;
    for (auto _ : state) {
        MemoryStream source(text);
        peer.ClearLog();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        auto start = std::chrono::steady_clock::now();
        if (commands.SendFlashBlocks(&source, std::uint32_t(text.size()), nullptr, checkWords) != int(text.size())) {
            state.SkipWithError("flash blocks not all acknowledged");
        }
        flashMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        peer.SetPingPong({message}, ">K");
        const QByteArray out(message, 'm');
        char in[2];
        BenchState::Baseline();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < blocks; ++i) {
            stream.Write(out.constData(), std::uint32_t(out.size()));
            stream.Read(in, 2);
        }
        pingMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        peer.SetPingPong({}, {});
    }
    state.counters["flash_ms"] = flashMs / double(state.iterations());
    state.counters["pingpong_ms"] = pingMs / double(state.iterations());
    state.counters["ratio"] = flashMs / pingMs;
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(BM_FlashBlocks)->ArgName("words")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
