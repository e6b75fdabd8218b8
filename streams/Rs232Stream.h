#pragma once

#include "streams/FileStream.h"
#include "streams/Rs232Settings.h"
#include "streams/WakeupFd.h"

namespace StreamIO {

// A serial port, named "\\.\COM<n>" whatever device stands behind the
// number (see ComPortMap.h). It is the disk-file stream opened on a tty, with
// a settings block it applies to the line and reads back from it. Reads and
// writes wait with poll() under the comm time-outs of the file stream (read:
// one total limit, 0 meaning "until the full count"; write: 50 ms a byte plus
// a constant). The port is held exclusively (flock) while open.
//
// CancelIo may come from another thread: it ends a read or write in
// progress, which then returns what it moved with 1460. Abort (owning
// thread) does the same and purges both directions. Only the owning thread
// opens, closes and deletes the stream.
class CRs232Stream : public CFileStream
{
public:
    CRs232Stream();
    // Opens port with flags and block (null: take the port's settings);
    // throws the failure with the name.
    CRs232Stream(unsigned port, std::uint32_t flags, const TRs232Settings *block = nullptr);
    ~CRs232Stream() override;

    // name: "\\.\COM<n>" (any case); the disposition bits are ignored: a
    // port is never created.
    bool Open(const QString &name, std::uint32_t flags) override;
    bool Reopen() override;
    void Close() override;
    void PurgeInput() override;
    std::uint32_t GetInputCount() override;
    std::uint32_t GetBytesPerSecond() override;
    bool Abort() override;
    bool CancelIo() override;
    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;

    bool IsSeekable() const override { return false; }
    std::uint32_t GetLength() override { return 0; }
    std::uint32_t GetPosition() override { return 0; }
    std::uint32_t Seek(std::int32_t, std::uint32_t) override { return 0; }
    std::uint32_t SeekTo(std::uint32_t) override { return 0; }
    void Truncate() override {}

    bool OpenPort(unsigned port, std::uint32_t flags, const TRs232Settings *block);
    bool GetComSettings(TRs232Settings &block);
    bool SetComSettings(const TRs232Settings &block);
    // The block the stream holds (applied by Reopen).
    const TRs232Settings &Settings() const { return m_settings; }

    // "\\.\COM<n>" for port n.
    static QString PortName(unsigned port);
    // The port number of such a name, 0 for any other name.
    static unsigned PortNumber(const QString &name);

private:
    bool LineFailure(int err);
    void ReleaseExclusive();
    // Reads into or writes from p until count bytes moved, limitMs (-1: no
    // limit) passed or another thread cancelled; throws a failing call.
    std::uint32_t Move(char *p, std::uint32_t count, bool reading, std::int64_t limitMs, bool &cancelled);

    TRs232Settings m_settings;
    std::uint32_t m_unexpressed = 0;
    // Queue sizes as last set; a tty's own buffers are 4096 bytes.
    std::uint16_t m_rxQueue = 4096;
    std::uint16_t m_txQueue = 4096;
    CWakeupFd m_wake;
};

} // namespace StreamIO
