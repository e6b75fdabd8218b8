/*
 * Sends the probe's status sub-command and its text and switch commands over the module link,
 * turning each exchange into a bool.
 */
#include "drivers/BleProbeDevice.h"

namespace Device {

bool CBleProbeDevice::IsProbeStatusFlagSet()
{
    std::uint8_t answer[AnswerBuffer];
    // Only a two-byte answer counts, and only then is answer[0] tested.
    return ProbeCommand(0x34, answer, 50) == 2 && (answer[0] & 0x40) != 0;
}

bool CBleProbeDevice::ReadSerialData(QString &out)
{
    return Query("RDSeDa", out, 4000) > 0;
}

bool CBleProbeDevice::SetObeMode(bool on)
{
    QString answer;
    return Query(on ? "OBE_ON" : "OBE_OFF", answer, 4000) > 0;
}

bool CBleProbeDevice::Switch(bool on, const char *onCommand, const char *offCommand)
{
    return AnswersOk(on ? onCommand : offCommand);
}

} // namespace Device
