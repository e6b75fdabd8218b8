#pragma once

#include "streams/UsbHostProbeChannel.h"

namespace StreamIO {

// The control channel of a HID probe: messages of up to L - 3 bytes both
// ways through one feature report of L bytes (the device's feature report
// length), used as a mailbox:
//   byte 0  report id
//   byte 1  bit 0 mailbox free (set by the side that took the last message),
//           bit 1 host message present, bits 2-4 host sequence number,
//           bits 5-7 device sequence number
//   byte 2  bits 0-5 payload length (bits 6-7 left as they are)
//   byte 3… payload
class CUsbHostProbeControl : public CUsbHostProbeChannel
{
public:
    CUsbHostProbeControl();
    ~CUsbHostProbeControl() override;

    bool Open(const QString &path, std::uint32_t flags) override;
    void Close() override;
    // Frees the mailbox when the host's last message is still marked.
    void Flush() override;
    // Places one message of count bytes; count, or 0 when it could not be
    // placed or the device did not take it within the write time-out (1460;
    // the message is then withdrawn).
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;
    // Delivers device messages; what a read leaves of one is delivered first
    // by the next read.
    std::uint32_t Read(void *buffer, std::uint32_t count) override;

    int FeatureReportLength() const { return m_length; }

private:
    void Fetch(std::vector<std::uint8_t> &report);
    void Put(const std::vector<std::uint8_t> &report);

    int m_length = 0;
    std::vector<std::uint8_t> m_writeReport;
    std::vector<std::uint8_t> m_readReport;
};

} // namespace StreamIO
