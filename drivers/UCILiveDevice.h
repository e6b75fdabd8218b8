#pragma once

#include "drivers/BleProbeDevice.h"

#include <cstdint>

namespace Device {

// The UCI hardness probe behind a radio module (type 21).
class CUCILiveDevice : public CBleProbeDevice
{
public:
    CUCILiveDevice();
    CZvDevice *CreateInstance() const override { return new CUCILiveDevice; }
    static QString GetTypeName();

    bool WriteHardwareRevision(const QString &text);
    bool WriteSerialData(const QString &text) override;
    bool SetOpmMode(bool on);
    bool GetOpmMode() const { return m_opm; }
    bool WriteModuleHardwareVersion(const QString &text);
    // One frame of the probe: a header byte 0xC0 + n and n + 1 bytes behind
    // it. The count read, 0 when nothing came, 252 (input purged) when the
    // frame does not fit or is cut short or the header is no frame header,
    // 255 when the time-outs cannot be set.
    int ReadFrame(std::uint8_t *buffer, int capacity, int timeoutMs);

protected:
    QString SerialPlaceholder() const override { return QStringLiteral("HT50-000-0000"); }

private:
    bool m_opm = false;
};

} // namespace Device
