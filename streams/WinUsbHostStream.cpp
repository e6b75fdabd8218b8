/*
 * Selects the bulk pipes from the device's endpoints for the open flags, then switches on both
 * WinUSB pipe policies.
 */
#include "streams/WinUsbHostStream.h"

#include "platform/FileException.h"

namespace StreamIO {

CWinUsbHostStream::CWinUsbHostStream() = default;

CWinUsbHostStream::~CWinUsbHostStream() = default;

void CWinUsbHostStream::OpenPipes(std::uint32_t flags)
{
    // Later matching endpoints overwrite earlier ones, so the last bulk IN and the last bulk OUT
    // endpoint win.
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
        // FailAndClose does not return, so the pipe policies below are set only when every
        // requested pipe was found.
        FailAndClose(FileException::FileNotFound);
    }
    m_zeroPacketOnWrite = true;
    m_ignoreShortPackets = true;
}

} // namespace StreamIO
