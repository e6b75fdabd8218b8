#pragma once

#include <QString>

#include <cstdint>

namespace StreamIO {

// Open flags, one set for every transport.
enum OpenFlag : std::uint32_t {
    OpenRead = 0x0001,
    OpenWrite = 0x0002,
    OpenExisting = 0x0000, // disposition: the object must exist
    OpenAlways = 0x0010,   // disposition: open, or create when missing
    CreateNew = 0x0020,    // disposition: create; fail when it exists
    CreateAlways = 0x0030, // disposition: create, or open and empty
    DispositionMask = 0x0030,
    ShareRead = 0x0100,
    ShareWrite = 0x0200,
    Fifo = 0x1000, // RAM-disk files only: a ring buffer
    Udp = 0x8000,  // "IP:" streams only
};

// Origins of CIoStream::Seek.
enum SeekOrigin : std::uint32_t {
    SeekCurrent = 1,
    SeekBegin = 2,
    SeekEnd = 3,
};

// The one byte-stream interface of every transport. Failures that leave a
// stream unusable are thrown as FileException carrying a Win32 code and the
// stream's name; a read that got nothing (38) or a write that wrote nothing
// (1460) is only recorded, so that protocol code can poll IsTimeout().
//
// A stream registers itself in the stream table for its whole life (see
// StreamTable.h). One thread uses a stream at a time.
class CIoStream
{
public:
    explicit CIoStream(QString name = {});
    virtual ~CIoStream();
    CIoStream(const CIoStream &) = delete;
    CIoStream &operator=(const CIoStream &) = delete;

    // Every concrete transport opens by name and flags; Reopen repeats the
    // last open after a Close.
    virtual bool Open(const QString &name, std::uint32_t flags) = 0;
    virtual bool Reopen();
    virtual void Close() = 0;
    // Close, swallowing any failure: for shut-down and clean-up paths.
    virtual void CloseNoThrow();
    virtual bool IsOpen() const = 0;

    virtual void PurgeInput() {}
    virtual std::uint32_t GetInputCount() { return 0; }
    virtual void Flush() {}
    virtual std::uint32_t GetBytesPerSecond() { return 0; }
    // Time-outs in milliseconds, -1 meaning none.
    virtual bool GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs);
    virtual bool SetTimeouts(std::int32_t readMs, std::int32_t writeMs);
    virtual bool Abort() { return false; }
    virtual bool CancelIo() { return false; }

    virtual bool HasError() const { return GetLastError() != 0; }
    virtual bool IsTimeout() const;
    virtual std::uint32_t GetLastError() const { return m_lastError; }

    // The value is meaningless when nothing was read; GetLastError tells.
    virtual std::uint8_t ReadByte();
    virtual std::uint32_t WriteByte(std::uint8_t value);
    virtual std::uint32_t Read(void *buffer, std::uint32_t count) = 0;
    virtual std::uint32_t Write(const void *buffer, std::uint32_t count) = 0;

    virtual bool IsSeekable() const { return false; }
    virtual std::uint32_t GetLength() { return 0; }
    virtual std::uint32_t GetPosition() { return 0; }
    virtual std::uint32_t Seek(std::int32_t offset, std::uint32_t origin);
    virtual std::uint32_t SeekTo(std::uint32_t position);
    // Ends the stream at the current position.
    virtual void Truncate() {}

    // The stream that carries the bytes: this one, or for a stream that
    // passes everything on to another, that one's carrier. Line settings
    // (a serial port's rate) are changed there.
    virtual CIoStream &Carrier() { return *this; }

    const QString &GetName() const { return m_name; }
    std::uint32_t GetOpenFlags() const { return m_flags; }
    // The stream-table handle; 0 when the table was full.
    std::uint32_t GetHandle() const { return m_handle; }
    // With auto-delete set, CloseStream and ShutdownStreamIO also delete the
    // stream; streams are constructed with it cleared.
    bool IsAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(bool on) { m_autoDelete = on; }

protected:
    bool CanRead() const { return (m_flags & OpenRead) != 0; }
    bool CanWrite() const { return (m_flags & OpenWrite) != 0; }
    void SetLastError(std::uint32_t code) { m_lastError = code; }
    void ClearError() { m_lastError = 0; }
    // Records the code and throws it with the stream's name.
    [[noreturn]] void Fail(std::uint32_t code);
    // The same for a failed system call: the errno is kept, so that a report
    // can give the system's own reason (a full disk, a quota, a read-only
    // file system), which the Win32 code alone may blur.
    [[noreturn]] void FailSystem(int err);
    // The bookkeeping every Open starts with.
    void BeginOpen(const QString &name, std::uint32_t flags);
    // Throws 6 when the stream is not open.
    void RequireOpen();
    // The checks every read or write starts with: the last error cleared,
    // the stream open, and opened for that direction (else 30 or 29).
    void BeginRead();
    void BeginWrite();

private:
    QString m_name;
    std::uint32_t m_flags = 0;
    std::uint32_t m_lastError = 0;
    std::uint32_t m_handle = 0;
    bool m_autoDelete = false;
};

} // namespace StreamIO
