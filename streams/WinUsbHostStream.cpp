#include "streams/WinUsbHostStream.h"

#include "platform/FileException.h"
#include "streams/Deadline.h"

namespace StreamIO {

CWinUsbHostStream::CWinUsbHostStream() = default;

CWinUsbHostStream::~CWinUsbHostStream() = default;

void CWinUsbHostStream::OpenPipes(std::uint32_t flags)
{
    for (const TUsbEndpoint &endpoint : m_device->Endpoints()) {
        if (!endpoint.IsBulk()) {
            continue;
        }
        if (endpoint.IsIn() && (flags & OpenRead)) {
            m_readPipe = endpoint;
        } else if (!endpoint.IsIn() && (flags & OpenWrite)) {
            m_writePipe = endpoint;
        }
    }
    if (((flags & OpenRead) && !m_readPipe) || ((flags & OpenWrite) && !m_writePipe)) {
        FailAndClose(FileException::FileNotFound);
    }
}

std::uint32_t CWinUsbHostStream::Read(void *buffer, std::uint32_t count)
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
        const TUsbResult result = Fill(count - done, deadline.RemainingMs(), cancel);
        if (result.status == EUsbStatus::Failed) {
            Fail(result.error);
        }
        done += TakeBuffered(p + done, count - done);
        if (done == count) {
            break;
        }
        // Short and zero-length packets do not end the read; only its time
        // does, or a cancel.
        if (result.status != EUsbStatus::Completed || deadline.Reached()) {
            SetLastError(FileException::Timeout);
            break;
        }
    }
    return done;
}

std::uint32_t CWinUsbHostStream::Write(const void *buffer, std::uint32_t count)
{
    if (!CanWrite() || !m_writePipe || !m_device) {
        Fail(FileException::WriteFault);
    }
    return WriteTransfer(buffer, count, true);
}

} // namespace StreamIO
