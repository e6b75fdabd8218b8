#pragma once

#include "streams/UsbHostStream.h"

namespace StreamIO {

// The program's own instrument over USB. The pipes are the bulk endpoints of
// interface 0 (the last IN one reads, the last OUT one writes). The write
// pipe ends a transfer that fills whole packets with a zero-length packet;
// the read pipe ignores short and zero-length packets, so a read completes
// only with its full count, or ends at its time-out with what came and 1460.
class CWinUsbHostStream : public CUsbHostStream
{
public:
    CWinUsbHostStream();
    ~CWinUsbHostStream() override;

    void OpenPipes(std::uint32_t flags) override;
};

} // namespace StreamIO
