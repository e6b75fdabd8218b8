#pragma once

#include "streams/IoStream.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

// An instrument link made of expectations: when the bytes written since the
// last reply end with a step's trigger, the step's reply becomes readable.
// Reads never wait: what is missing is a time-out at once (1460). Tests see
// every byte written and every time-out set.
class ScriptedStream : public StreamIO::CIoStream
{
public:
    struct Step
    {
        QByteArray trigger;
        QByteArray reply;
    };

    explicit ScriptedStream(std::vector<Step> steps = {}, QString name = QStringLiteral("IP:127.0.0.1:3728"))
        : CIoStream(std::move(name)), steps(steps.begin(), steps.end())
    {
    }

    // The usual wake-up exchange: DLE answered by one byte.
    static Step Wake() { return {QByteArray(1, '\x10'), QByteArray(1, '\x10')}; }

    void Add(QByteArray trigger, QByteArray reply) { steps.push_back({std::move(trigger), std::move(reply)}); }

    bool Open(const QString &, std::uint32_t) override { return open = true; }
    void Close() override { open = false; }
    bool Reopen() override
    {
        ++reopens;
        return open = true;
    }
    bool IsOpen() const override { return open; }
    void PurgeInput() override
    {
        ++purges;
        input.clear();
    }
    std::uint32_t GetInputCount() override { return std::uint32_t(input.size()); }
    bool GetTimeouts(std::int32_t &r, std::int32_t &w) override
    {
        r = readTimeout;
        w = writeTimeout;
        return true;
    }
    bool SetTimeouts(std::int32_t r, std::int32_t w) override
    {
        readTimeout = r;
        writeTimeout = w;
        timeouts.emplace_back(r, w);
        return true;
    }
    std::uint32_t GetBytesPerSecond() override { return rate; }

    std::uint32_t Read(void *buffer, std::uint32_t count) override
    {
        ClearError();
        const auto n = std::uint32_t(std::min<qsizetype>(count, input.size()));
        std::memcpy(buffer, input.constData(), n);
        input.remove(0, n);
        if (n < count) {
            SetLastError(1460);
        }
        return n;
    }
    std::uint32_t Write(const void *buffer, std::uint32_t count) override
    {
        ClearError();
        const auto n = std::min(count, writeLimit);
        written.append(static_cast<const char *>(buffer), n);
        pending.append(static_cast<const char *>(buffer), n);
        while (!steps.empty() && pending.endsWith(steps.front().trigger)) {
            input.append(steps.front().reply);
            steps.pop_front();
            pending.clear();
        }
        if (n < count) {
            SetLastError(1460);
        }
        return n;
    }

    std::deque<Step> steps;
    QByteArray input;   // readable now
    QByteArray written; // everything the host wrote
    QByteArray pending; // written since the last reply
    std::vector<std::pair<std::int32_t, std::int32_t>> timeouts;
    std::int32_t readTimeout = 500;
    std::int32_t writeTimeout = 500;
    std::uint32_t rate = 0;
    std::uint32_t writeLimit = 0xFFFFFFFF;
    bool open = true;
    int purges = 0;
    int reopens = 0;
};

// A stream that takes what is written, for file bodies.
class SinkStream : public StreamIO::CIoStream
{
public:
    SinkStream() : CIoStream(QStringLiteral("sink")) {}
    bool Open(const QString &, std::uint32_t) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    std::uint32_t Read(void *, std::uint32_t) override { return 0; }
    std::uint32_t Write(const void *buffer, std::uint32_t count) override
    {
        data.append(static_cast<const char *>(buffer), count);
        return count;
    }
    QByteArray data;
    bool open = true;
};
