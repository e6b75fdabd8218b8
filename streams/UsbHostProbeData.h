#pragma once

#include "streams/UsbHostProbeChannel.h"

namespace StreamIO {

// The read-only data channel of a HID probe: input reports of L bytes
// (the device's input report length) on a handle of its own:
//   byte 0  report id
//   byte 1  bits 0-3 payload length, bits 5-7 sequence number (a report
//           with the sequence number of the one before is not new)
//   byte 2… payload
class CUsbHostProbeData : public CUsbHostProbeChannel
{
public:
    CUsbHostProbeData();
    ~CUsbHostProbeData() override;

    bool Open(const QString &path, std::uint32_t flags) override;
    void Close() override;
    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    // Read-only: always 0.
    std::uint32_t Write(const void *, std::uint32_t) override { return 0; }

    // Sequence number of the report last read; 0 before the first.
    std::uint8_t GetSequence() const;
    int InputReportLength() const { return m_length; }

private:
    std::unique_ptr<IHidDevice> m_reader;
    int m_length = 0;
    std::vector<std::uint8_t> m_report;
};

} // namespace StreamIO
