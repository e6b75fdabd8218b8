#pragma once

#include "drivers/BleModuleDevice.h"

namespace Device {

// What the two hardness-probe drivers behind a radio module share besides
// the module link: the status bit, the serial data read and the switch
// commands.
class CBleProbeDevice : public CBleModuleDevice
{
public:
    // Sub-command 0x34: exactly two bytes, the first with bit 0x40 set.
    bool IsProbeStatusFlagSet();
    // "RDSeDa"; any answer is the serial data.
    bool ReadSerialData(QString &out) override;
    // "OBE_ON" or "OBE_OFF"; any answer will do.
    bool SetObeMode(bool on);

protected:
    using CBleModuleDevice::CBleModuleDevice;

    // `onCommand` or `offCommand`; true only on the exact answer "ok".
    bool Switch(bool on, const char *onCommand, const char *offCommand);
};

} // namespace Device
