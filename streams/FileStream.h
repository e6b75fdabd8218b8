#pragma once

#include "streams/IoStream.h"

namespace StreamIO {

// A disk file. Constructing one opens the path directly as a file, whatever
// the name looks like ("IP:host:3728" is then a file name); OpenStream is
// the way to open a name that may address another transport. Only regular
// files open: a folder fails with 5, a pipe or device with 222, at once.
//
// Share modes hold between the streams of this program (see ShareMode.h).
// Sizes and positions are 32-bit: a file or a move beyond 4 GiB fails with
// 223 instead of wrapping.
class CFileStream : public CIoStream
{
public:
    // Opens; throws the failure with the name.
    CFileStream(const QString &name, std::uint32_t flags);
    ~CFileStream() override;

    bool Open(const QString &name, std::uint32_t flags) override;
    void Close() override;
    bool IsOpen() const override { return m_fd >= 0; }
    void Flush() override;

    // Comm time-outs and purge: for the serial-port subclass. On a handle
    // that is not a terminal they record 50 and return false.
    bool GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs) override;
    bool SetTimeouts(std::int32_t readMs, std::int32_t writeMs) override;
    bool Abort() override;
    bool CancelIo() override;

    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;

    bool IsSeekable() const override { return true; }
    std::uint32_t GetLength() override;
    std::uint32_t GetPosition() override;
    std::uint32_t Seek(std::int32_t offset, std::uint32_t origin) override;
    std::uint32_t SeekTo(std::uint32_t position) override;
    void Truncate() override;

protected:
    // For subclasses that open their stream themselves (serial ports).
    explicit CFileStream(QString name = {});

    int Descriptor() const { return m_fd; }
    // Adopts an open descriptor; the stream closes it.
    void Attach(int fd, bool regularFile);

    // The comm time-outs in Win32 terms: total read constant (0: wait for
    // the full count), write multiplier per byte and write constant.
    struct CommTimeouts
    {
        std::uint32_t readTotalConstant = 0;
        std::uint32_t writeTotalMultiplier = 0;
        std::uint32_t writeTotalConstant = 0;
    };
    const CommTimeouts &Timeouts() const { return m_timeouts; }

private:
    // Reports a failing comm call: false, thrown unless it is 50.
    bool CommFailure(int err);
    void CloseDescriptor() noexcept;
    std::uint64_t CurrentOffset();

    int m_fd = -1;
    bool m_regular = false;
    CommTimeouts m_timeouts;
};

} // namespace StreamIO
