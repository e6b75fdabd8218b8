/*
 * Implements the serial-port stream on a Linux tty. Open maps a COM name to a device, opens it
 * non-blocking and takes it exclusively. SetComSettings applies a block in the order flags, exact
 * speed, modem lines, time-outs, and GetComSettings reads one back from the tty plus the values
 * the stream keeps. Read and Write both go through Move, which loops over non-blocking calls and
 * waits on m_wake between them, so a deadline or another thread's cancel can end a transfer.
 */
#include "streams/Rs232Stream.h"

#include "platform/FileException.h"
#include "streams/ComPortMap.h"
#include "streams/Deadline.h"
#include "streams/Rs232Speed.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace StreamIO {

namespace {

constexpr unsigned kMaxPort = 256;

// The Win32 code for a failing tty call; a descriptor that is no terminal
// is "not supported" as on Windows.
std::uint32_t LineError(int err)
{
    return err == ENOTTY ? std::uint32_t(FileException::NotSupported) : FileException::FromErrno(err);
}

// A line without modem-control lines (a pseudo-terminal, some adapters)
// ignores DTR and RTS instead of failing the whole setting.
bool SetModemLine(int fd, int line, bool on)
{
    // TIOCMBIS raises the line and TIOCMBIC drops it. On a real failure, errno is left for the
    // caller to report.
    const int r = ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
    return r == 0 || errno == ENOTTY || errno == EINVAL || errno == ENOTSUP;
}

} // namespace

CRs232Stream::CRs232Stream() = default;

CRs232Stream::CRs232Stream(unsigned port, std::uint32_t flags, const TRs232Settings *block)
{
    if (!OpenPort(port, flags, block)) {
        throw FileException(GetLastError(), GetName().isEmpty() ? PortName(port) : GetName());
    }
}

CRs232Stream::~CRs232Stream()
{
    ReleaseExclusive();
}

void CRs232Stream::ReleaseExclusive()
{
    // The tty keeps exclusive mode while anyone else holds it open.
    if (Descriptor() >= 0) {
        ::ioctl(Descriptor(), TIOCNXCL);
    }
}

void CRs232Stream::Close()
{
    // Exclusive mode is lifted while the descriptor is still valid, before the base close runs.
    ReleaseExclusive();
    CFileStream::Close();
}

QString CRs232Stream::PortName(unsigned port)
{
    return QStringLiteral("\\\\.\\COM%1").arg(port);
}

unsigned CRs232Stream::PortNumber(const QString &name)
{
    const QString prefix = QStringLiteral("\\\\.\\COM");
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) {
        return 0;
    }
    // Example: "\\.\com12" gives 12 and "\\.\COM007" gives 7, while "\\.\COM0", "\\.\COM257" and
    // "\\.\COM1234" give 0.
    const QString digits = name.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 3) {
        return 0;
    }
    unsigned port = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return 0;
        }
        port = port * 10 + static_cast<unsigned>(c.unicode() - u'0');
    }
    return port >= 1 && port <= kMaxPort ? port : 0;
}

bool CRs232Stream::Open(const QString &name, std::uint32_t flags)
{
    if (IsOpen()) {
        SetLastError(FileException::NotSupported);
        return false;
    }
    flags &= ~std::uint32_t(DispositionMask);
    BeginOpen(name, flags);
    const unsigned port = PortNumber(name);
    if (port == 0) {
        Fail(FileException::InvalidName);
    }
    const QByteArray path = ComPortDevicePath(port).toLocal8Bit();
    const bool read = flags & OpenRead;
    const bool write = flags & OpenWrite;
    const int access = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // O_NONBLOCK keeps open from waiting on the modem lines, and makes read and write return
    // EAGAIN instead of blocking, which Move relies on to wait with poll. O_NOCTTY keeps the port
    // from becoming the process's controlling terminal.
    const int fd = ::open(path.constData(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // EBUSY is what a tty already in exclusive mode returns, so it is reported as access
        // denied.
        Fail(errno == EBUSY ? std::uint32_t(FileException::AccessDenied) : FileException::FromErrno(errno));
    }
    if (!::isatty(fd)) {
        ::close(fd);
        Fail(FileException::NotSupported);
    }
    // A COM port belongs to one user at a time: the lock keeps out whoever
    // locks too, exclusive mode any other opener without root rights.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        Fail(err == EWOULDBLOCK ? std::uint32_t(FileException::AccessDenied) : FileException::FromErrno(err));
    }
    ::ioctl(fd, TIOCEXCL);
    Attach(fd, false);
    return true;
}

bool CRs232Stream::OpenPort(unsigned port, std::uint32_t flags, const TRs232Settings *block)
{
    if (block && block->marker != Rs232Marker) {
        SetLastError(FileException::InvalidParameter);
        return false;
    }
    if (!Open(PortName(port), flags)) {
        return false;
    }
    if (block) {
        m_settings = *block;
        // With a block, the stream's copy is applied. Without one, m_settings is filled from the
        // port, so Reopen and GetBytesPerSecond still have a block to use.
        SetComSettings(m_settings);
    } else {
        GetComSettings(m_settings);
    }
    // The port stays open even when applying or reading the settings failed; only the result
    // reports it.
    return GetLastError() == 0;
}

bool CRs232Stream::Reopen()
{
    if (GetName().isEmpty()) {
        return false;
    }
    const QString name = GetName();
    if (!Open(name, GetOpenFlags())) {
        return false;
    }
    SetComSettings(m_settings);
    return GetLastError() == 0;
}

bool CRs232Stream::LineFailure(int err)
{
    SetLastError(LineError(err));
    return false;
}

bool CRs232Stream::SetComSettings(const TRs232Settings &block)
{
    ClearError();
    if (block.marker != Rs232Marker || Rs232CheckBlock(block) != 0) {
        SetLastError(FileException::InvalidParameter);
        return false;
    }
    const int fd = Descriptor();
    if (fd < 0) {
        SetLastError(FileException::InvalidHandle);
        return false;
    }
    termios current{};
    if (::tcgetattr(fd, &current) != 0) {
        return LineFailure(errno);
    }
    const TRs232Line line = Rs232MapToLine(block, current);
    // Flags are set before the speed because line.tio carries the old speed from current, so the
    // exact rate written next by SetLineSpeed is not overwritten. A failure at any step leaves the
    // earlier steps in force and m_settings unchanged.
    if (::tcsetattr(fd, TCSANOW, &line.tio) != 0) {
        return LineFailure(errno);
    }
    if (const int err = SetLineSpeed(fd, line.baudRate)) {
        return LineFailure(err);
    }
    // Short-circuit evaluation keeps errno from the call that failed.
    if (!SetModemLine(fd, TIOCM_DTR, line.dtr) || !SetModemLine(fd, TIOCM_RTS, line.rts)) {
        return LineFailure(errno);
    }
    // The kernel sizes a tty's queues itself; the sizes asked for are kept
    // so that reading the block back shows them.
    m_rxQueue = block.rxQueue;
    m_txQueue = block.txQueue;
    m_unexpressed = line.unexpressed;
    m_settings = block;
    // When both time-outs are 0, the stream's time-outs stay as they were. If SetTimeouts fails,
    // m_settings already holds the new block.
    if (block.readTimeout != 0 || block.writeTimeout != 0) {
        if (!SetTimeouts(block.readTimeout, block.writeTimeout)) {
            return false;
        }
    }
    ClearError();
    return true;
}

bool CRs232Stream::GetComSettings(TRs232Settings &block)
{
    ClearError();
    auto fail = [this, &block](std::uint32_t code) {
        block = Rs232ZeroBlock;
        SetLastError(code);
        return false;
    };
    const int fd = Descriptor();
    if (fd < 0) {
        return fail(FileException::InvalidHandle);
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        return fail(LineError(errno));
    }
    // errno is cleared first, so a speed of 0 with errno still 0 is taken as a real reading, not a
    // failure.
    errno = 0;
    const std::uint32_t baud = GetLineSpeed(fd);
    if (baud == 0 && errno != 0) {
        return fail(LineError(errno));
    }
    std::int32_t readMs = -1;
    std::int32_t writeMs = -1;
    // GetTimeouts may fail by returning false or by throwing; both cases end in the zero block.
    try {
        if (!GetTimeouts(readMs, writeMs)) {
            return fail(GetLastError());
        }
    } catch (const FileException &e) {
        return fail(e.code());
    }
    block = Rs232MapFromLine(tio, baud, m_unexpressed);
    block.rxQueue = m_rxQueue;
    block.txQueue = m_txQueue;
    block.readTimeout = readMs;
    block.writeTimeout = writeMs;
    return true;
}

std::uint32_t CRs232Stream::GetBytesPerSecond()
{
    // The rate comes from the held block, not the line, so changes made to the tty from outside do
    // not show here.
    return Rs232BytesPerSecond(m_settings);
}

void CRs232Stream::PurgeInput()
{
    ClearError();
    if (!CanRead() || Descriptor() < 0) {
        return;
    }
    if (::tcflush(Descriptor(), TCIFLUSH) != 0) {
        Fail(LineError(errno));
    }
}

std::uint32_t CRs232Stream::GetInputCount()
{
    ClearError();
    if (!CanRead() || Descriptor() < 0) {
        return 0;
    }
    int waiting = 0;
    if (::ioctl(Descriptor(), FIONREAD, &waiting) != 0) {
        Fail(LineError(errno));
    }
    return waiting < 0 ? 0 : static_cast<std::uint32_t>(waiting);
}

bool CRs232Stream::Abort()
{
    m_wake.Signal();
    return CFileStream::Abort();
}

bool CRs232Stream::CancelIo()
{
    // Another thread may call this: it only wakes the owner's wait and
    // touches nothing else of the stream.
    m_wake.Signal();
    return true;
}

std::uint32_t CRs232Stream::Move(char *p, std::uint32_t count, bool reading, std::int64_t limitMs, bool &cancelled)
{
    // A wake-up left from an earlier cancel is drained, so only a cancel arriving during this call
    // ends it; a cancel issued before the call starts is lost.
    m_wake.Drain();
    // One deadline covers the whole transfer: time spent on partial moves counts against the same
    // limit.
    const CDeadline deadline(limitMs);
    std::uint32_t done = 0;
    cancelled = false;
    while (done < count) {
        const ssize_t moved =
            reading ? ::read(Descriptor(), p + done, count - done) : ::write(Descriptor(), p + done, count - done);
        if (moved > 0) {
            done += static_cast<std::uint32_t>(moved);
            continue;
        }
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && errno != EAGAIN) {
            Fail(FileException::FromErrno(errno));
        }
        // -1 ends the loop as cancelled, -2 throws, 0 ends it with what was moved, and any other
        // value loops back to retry the read or write.
        const int ready = m_wake.Wait(Descriptor(), reading ? POLLIN : POLLOUT, deadline.RemainingMs());
        if (ready == -1) {
            cancelled = true;
            break;
        }
        if (ready == -2) {
            Fail(FileException::FromErrno(errno));
        }
        if (ready == 0) {
            break;
        }
    }
    return done;
}

std::uint32_t CRs232Stream::Read(void *buffer, std::uint32_t count)
{
    BeginRead();
    if (count == 0) {
        return 0;
    }
    // One total limit; 0 waits for the full count.
    const std::uint32_t limit = Timeouts().readTotalConstant;
    bool cancelled = false;
    const std::uint32_t done =
        Move(static_cast<char *>(buffer), count, true, limit == 0 ? -1 : static_cast<std::int64_t>(limit), cancelled);
    // A cancel is reported as a time-out, and an expired limit with nothing read as end of file. A
    // partial read sets no error.
    if (cancelled) {
        SetLastError(FileException::Timeout);
    } else if (done == 0) {
        SetLastError(FileException::HandleEof);
    }
    return done;
}

std::uint32_t CRs232Stream::Write(const void *buffer, std::uint32_t count)
{
    BeginWrite();
    if (count == 0) {
        return 0;
    }
    // 50 ms a byte plus the constant; both 0: no limit.
    const CommTimeouts &t = Timeouts();
    const bool unlimited = t.writeTotalMultiplier == 0 && t.writeTotalConstant == 0;
    // Example: multiplier 50, constant 100 and 20 bytes give 50 * 20 + 100 = 1100 ms. The product
    // is taken in 64 bits so a large count cannot overflow.
    const std::int64_t limit =
        unlimited ? -1 : static_cast<std::int64_t>(t.writeTotalMultiplier) * count + t.writeTotalConstant;
    bool cancelled = false;
    const std::uint32_t done =
        Move(const_cast<char *>(static_cast<const char *>(buffer)), count, false, limit, cancelled);
    // Unlike Read, an expired limit with nothing written counts as a time-out. A partial write
    // that ran out of time sets no error.
    if (done == 0 || cancelled) {
        SetLastError(FileException::Timeout);
    }
    return done;
}

} // namespace StreamIO
