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
    CloseDevice();
    Fail(code);
}

void CUsbHostStream::OpenPipes(std::uint32_t flags)
{
    const std::vector<TUsbEndpoint> endpoints = m_device->Endpoints();
    if (flags & OpenRead) {
        if (endpoints.size() < 1 || !endpoints[0].IsBulk() || !endpoints[0].IsIn()) {
            FailAndClose(FileException::FileNotFound);
        }
        m_readPipe = endpoints[0];
    }
    if (flags & OpenWrite) {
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
        old = std::move(m_device);
    }
    m_readPipe.reset();
    m_writePipe.reset();
    m_input.clear();
    m_inputOffset = 0;
}

void CUsbHostStream::Close()
{
    ClearError();
    CloseDevice();
}

void CUsbHostStream::PurgeInput()
{
    ClearError();
    m_input.clear();
    m_inputOffset = 0;
}

void CUsbHostStream::Flush()
{
    // Every write has reached the device when it returns; nothing is queued.
    ClearError();
}

bool CUsbHostStream::GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs)
{
    readMs = m_readTimeout;
    writeMs = m_writeTimeout;
    return true;
}

bool CUsbHostStream::SetTimeouts(std::int32_t readMs, std::int32_t writeMs)
{
    m_readTimeout = readMs < 0 ? -1 : readMs;
    m_writeTimeout = writeMs < 0 ? -1 : writeMs;
    return true;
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
    const std::size_t available = m_input.size() - m_inputOffset;
    const std::size_t take = std::min<std::size_t>(available, count);
    if (take == 0) {
        return 0;
    }
    std::memcpy(p, m_input.data() + m_inputOffset, take);
    m_inputOffset += take;
    if (m_inputOffset == m_input.size()) {
        m_input.clear();
        m_inputOffset = 0;
    }
    return static_cast<std::uint32_t>(take);
}

TUsbResult CUsbHostStream::Fill(std::uint32_t want, int timeoutMs, const TUsbCancel &cancel)
{
    const std::uint32_t packet = m_readPipe->maxPacketSize != 0 ? m_readPipe->maxPacketSize : 64;
    std::uint32_t size = (std::min(want, kMaxTransfer) + packet - 1) / packet * packet;
    if (m_inputOffset != 0) {
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(m_inputOffset));
        m_inputOffset = 0;
    }
    const std::size_t before = m_input.size();
    m_input.resize(before + size);
    TUsbResult result = m_device->Transfer(m_readPipe->address, m_input.data() + before,
                                           static_cast<int>(size), timeoutMs, false, cancel);
    const int moved = std::clamp(result.moved, 0, static_cast<int>(size));
    result.moved = moved;
    m_input.resize(before + static_cast<std::size_t>(moved));
    return result;
}

std::uint32_t CUsbHostStream::Read(void *buffer, std::uint32_t count)
{
    if (!CanRead() || !m_readPipe || !m_device) {
        Fail(FileException::ReadFault);
    }
    ClearError();
    const TUsbCancel cancel = CancelToken();
    const CDeadline deadline(m_readTimeout);
    auto *p = static_cast<char *>(buffer);
    std::uint32_t done = TakeBuffered(p, count);
    while (done < count) {
        const TUsbResult result = Fill(count - done, m_readTimeout, cancel);
        if (result.status == EUsbStatus::Failed) {
            Fail(result.error);
        }
        // A cancelled or timed-out transfer is no failure here: what it
        // moved counts.
        done += TakeBuffered(p + done, count - done);
        if (result.moved == 0) {
            SetLastError(FileException::HandleEof);
            break;
        }
        if (done < count && deadline.Passed()) {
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
                                                 m_writeTimeout, zeroPacket, CancelToken());
    if (result.status == EUsbStatus::Failed) {
        Fail(result.error);
    }
    if (result.status != EUsbStatus::Completed) {
        // Timed out or cancelled: counted as nothing written.
        SetLastError(FileException::Timeout);
        return 0;
    }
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
    return WriteTransfer(buffer, count, false);
}

} // namespace StreamIO
