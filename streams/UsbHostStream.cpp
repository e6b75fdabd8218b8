/*
 * Implements a bulk USB stream over a backend device. Open opens the device by path and, as the
 * open flags ask, takes endpoint 0 as the bulk IN read pipe and endpoint 1 as the bulk OUT write
 * pipe. Reads go through an input buffer that Fill tops up with packet-rounded transfers, so bytes
 * beyond the caller's count wait for the next Read. Writes are single transfers. m_deviceMutex
 * guards the device pointer between CloseDevice and CancelIo, which another thread may call to
 * cancel transfers in progress.
 */
#include "streams/UsbHostStream.h"

#include "platform/FileException.h"
#include "streams/Deadline.h"

#include <algorithm>
#include <cstring>

namespace StreamIO {

namespace {

// A read asks for at most this much at a time; the rest comes next time.
constexpr std::uint32_t kMaxTransfer = 64 * 1024;

} // namespace

std::uint32_t EnumDeviceInterfaces(const QString &interfaceClass, QStringList &paths)
{
    paths.clear();
    std::vector<TUsbId> ids;
    // The class is matched case-insensitively. An unknown class leaves paths empty and returns 0
    // without asking the backend.
    if (interfaceClass.compare(QStringView(BulkUsbInterfaceClass), Qt::CaseInsensitive) == 0) {
        ids = BulkUsbDeviceIds();
    } else if (interfaceClass.compare(QStringView(WinUsbInterfaceClass), Qt::CaseInsensitive) == 0) {
        ids = WinUsbDeviceIds();
    }
    if (ids.empty()) {
        return 0;
    }
    return GetUsbBackend().List(ids, paths);
}

std::uint32_t EnumBulkUsbDevices(QStringList &paths)
{
    return EnumDeviceInterfaces(QString::fromUtf16(BulkUsbInterfaceClass), paths);
}

std::uint32_t EnumWinUsbDevices(QStringList &paths)
{
    return EnumDeviceInterfaces(QString::fromUtf16(WinUsbInterfaceClass), paths);
}

CUsbHostStream::CUsbHostStream() = default;

CUsbHostStream::~CUsbHostStream()
{
    CloseDevice();
}

bool CUsbHostStream::Open(const QString &path, std::uint32_t flags)
{
    // A stream that is already open is refused rather than reopened.
    if (IsOpen()) {
        SetLastError(FileException::NotSupported);
        return false;
    }
    BeginOpen(path, flags);
    std::uint32_t error = 0;
    std::unique_ptr<IUsbDevice> device = GetUsbBackend().Open(path, error);
    if (!device) {
        Fail(error != 0 ? error : std::uint32_t(FileException::FileNotFound));
    }
    {
        std::lock_guard lock(m_deviceMutex);
        m_device = std::move(device);
    }
    OpenPipes(flags);
    return true;
}

void CUsbHostStream::FailAndClose(std::uint32_t code)
{
    // The device is closed before the error is reported, so a failed pipe check leaves the stream
    // closed.
    CloseDevice();
    Fail(code);
}

void CUsbHostStream::OpenPipes(std::uint32_t flags)
{
    const std::vector<TUsbEndpoint> endpoints = m_device->Endpoints();
    if (flags & OpenRead) {
        // Only the first two endpoints are looked at; the read pipe must be a bulk IN endpoint at
        // index 0.
        if (endpoints.size() < 1 || !endpoints[0].IsBulk() || !endpoints[0].IsIn()) {
            FailAndClose(FileException::FileNotFound);
        }
        m_readPipe = endpoints[0];
    }
    if (flags & OpenWrite) {
        // The write pipe must be a bulk OUT endpoint at index 1, so a write-only open still needs
        // two endpoints.
        if (endpoints.size() < 2 || !endpoints[1].IsBulk() || endpoints[1].IsIn()) {
            FailAndClose(FileException::FileNotFound);
        }
        m_writePipe = endpoints[1];
    }
}

void CUsbHostStream::CloseDevice()
{
    std::unique_ptr<IUsbDevice> old;
    {
        std::lock_guard lock(m_deviceMutex);
        // The device is moved out under the lock and destroyed after it, so CancelIo never reaches
        // a device being torn down. Buffered input is dropped with it.
        old = std::move(m_device);
    }
    m_readPipe.reset();
    m_writePipe.reset();
    m_input.Clear();
}

void CUsbHostStream::Close()
{
    ClearError();
    CloseDevice();
}

void CUsbHostStream::PurgeInput()
{
    ClearError();
    m_input.Clear();
}

void CUsbHostStream::Flush()
{
    // Every write has reached the device when it returns; nothing is queued.
    ClearError();
}

bool CUsbHostStream::GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs)
{
    return m_timeouts.Get(readMs, writeMs);
}

bool CUsbHostStream::SetTimeouts(std::int32_t readMs, std::int32_t writeMs)
{
    return m_timeouts.Set(readMs, writeMs);
}

bool CUsbHostStream::Abort()
{
    return CancelIo();
}

bool CUsbHostStream::CancelIo()
{
    // The counter first: a transfer that starts after this sees it.
    ++m_cancel;
    std::lock_guard lock(m_deviceMutex);
    if (m_device) {
        m_device->CancelTransfers();
    }
    return true;
}

std::uint32_t CUsbHostStream::TakeBuffered(char *p, std::uint32_t count)
{
    return static_cast<std::uint32_t>(m_input.Take(p, count));
}

TUsbResult CUsbHostStream::Fill(std::uint32_t want, int timeoutMs, const TUsbCancel &cancel)
{
    // Falls back to 64 bytes when the endpoint reports no packet size.
    const std::uint32_t packet = m_readPipe->maxPacketSize != 0 ? m_readPipe->maxPacketSize : 64;
    // Caps the request at 64 KiB, then rounds it up to whole packets. With 64-byte packets, want
    // 100 asks for 128 and want 200000 asks for 65536.
    const std::uint32_t size = (std::min(want, kMaxTransfer) + packet - 1) / packet * packet;
    TUsbResult result = m_device->Transfer(m_readPipe->address, m_input.Reserve(size), static_cast<int>(size),
                                           timeoutMs, false, cancel);
    // Clamped so that a backend count outside 0..size never commits more than was reserved.
    result.moved = std::clamp(result.moved, 0, static_cast<int>(size));
    m_input.Commit(static_cast<std::size_t>(result.moved));
    return result;
}

std::uint32_t CUsbHostStream::Read(void *buffer, std::uint32_t count)
{
    if (!CanRead() || !m_readPipe || !m_device) {
        Fail(FileException::ReadFault);
    }
    ClearError();
    const TUsbCancel cancel = CancelToken();
    const CDeadline deadline(m_timeouts.read);
    auto *p = static_cast<char *>(buffer);
    // Buffered bytes come first; a Read they satisfy makes no transfer.
    std::uint32_t done = TakeBuffered(p, count);
    while (done < count) {
        // Ignoring short packets, the read is one transfer of the full count
        // within the time-out; otherwise every transfer has the time-out.
        const int wait = m_ignoreShortPackets ? deadline.RemainingMs() : m_timeouts.read;
        const TUsbResult result = Fill(count - done, wait, cancel);
        if (result.status == EUsbStatus::Failed) {
            Fail(result.error);
        }
        // What a timed-out or cancelled transfer moved counts.
        done += TakeBuffered(p + done, count - done);
        if (done == count) {
            break;
        }
        if (m_ignoreShortPackets) {
            // When short packets are ignored, any status other than Completed, or a reached
            // deadline, ends the read short with Timeout.
            if (result.status != EUsbStatus::Completed || deadline.Reached()) {
                SetLastError(FileException::Timeout);
                break;
            }
        } else if (result.moved == 0) {
            SetLastError(FileException::HandleEof);
            break;
        } else if (deadline.Passed()) {
            SetLastError(FileException::Timeout);
            break;
        }
    }
    return done;
}

std::uint32_t CUsbHostStream::WriteTransfer(const void *buffer, std::uint32_t count, bool zeroPacket)
{
    ClearError();
    if (count == 0) {
        return 0;
    }
    std::vector<std::uint8_t> data(static_cast<const std::uint8_t *>(buffer),
                                   static_cast<const std::uint8_t *>(buffer) + count);
    const TUsbResult result = m_device->Transfer(m_writePipe->address, data.data(), static_cast<int>(count),
                                                 m_timeouts.write, zeroPacket, CancelToken());
    if (result.status == EUsbStatus::Failed) {
        Fail(result.error);
    }
    if (result.status != EUsbStatus::Completed) {
        // Timed out or cancelled: counted as nothing written.
        SetLastError(FileException::Timeout);
        return 0;
    }
    // A completed transfer that reports no bytes is also treated as a time-out.
    if (result.moved <= 0) {
        SetLastError(FileException::Timeout);
        return 0;
    }
    return static_cast<std::uint32_t>(result.moved);
}

std::uint32_t CUsbHostStream::Write(const void *buffer, std::uint32_t count)
{
    if (!CanWrite() || !m_writePipe || !m_device) {
        Fail(FileException::WriteFault);
    }
    return WriteTransfer(buffer, count, m_zeroPacketOnWrite);
}

} // namespace StreamIO
