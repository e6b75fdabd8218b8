#pragma once

#include "drivers/LongFrameDevice.h"

namespace Device {

// The hardness testers of type 1 (two models, two generations). Frames go
// long from 32 payload bytes; command 0xD0 with "0" dumps 129 bytes.
class CSpinettDevice : public CLongFrameDevice
{
public:
    static constexpr int DumpSize = 129;

    CSpinettDevice();
    CZvDevice *CreateInstance() const override { return new CSpinettDevice; }
    static QString GetTypeName();

protected:
    QString ModelName(const QString &code) const override;
    bool SpecialCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize, int timeoutMs,
                        int &result) override;
};

} // namespace Device
