#pragma once

#include "streams/IoStream.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

namespace KvTest {

// A stream that passes everything to the stream it owns and notes what the
// protocol code did with it: "timeouts <read>/<write>", "purge", "close",
// "reopen", "write <hex>" and "read <got>/<asked>". It carries the inner
// stream's name, so that the protocol sees the same kind of link.
class LoggingStream : public StreamIO::CIoStream
{
public:
    explicit LoggingStream(std::unique_ptr<StreamIO::CIoStream> inner);

    bool Open(const QString &name, std::uint32_t flags) override;
    bool Reopen() override;
    void Close() override;
    bool IsOpen() const override;
    void PurgeInput() override;
    std::uint32_t GetInputCount() override;
    void Flush() override;
    bool GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs) override;
    bool SetTimeouts(std::int32_t readMs, std::int32_t writeMs) override;
    bool IsTimeout() const override;
    std::uint32_t GetLastError() const override;
    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;

    // From now on every read and write throws, as a port that went away.
    void SetBroken(bool broken) { m_broken = broken; }

    QStringList Log() const;
    // Only the entries that begin with `prefix`.
    QStringList Log(const QString &prefix) const;
    void ClearLog();
    StreamIO::CIoStream &Inner() { return *m_inner; }
    StreamIO::CIoStream &Carrier() override { return m_inner->Carrier(); }

private:
    void Note(const QString &entry);

    std::unique_ptr<StreamIO::CIoStream> m_inner;
    std::atomic<bool> m_broken{false};
    mutable std::mutex m_mutex;
    QStringList m_log;
};

} // namespace KvTest
