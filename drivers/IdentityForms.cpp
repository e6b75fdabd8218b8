/*
 * Identity helpers shared by drivers with an @ID@ answer. One builds the field spec, and the
 * others serve GetIdentity and GetHardwareId through the device's command object.
 */
#include "drivers/IdentityForms.h"

#include "device/IdAnswer.h"
#include "device/ZvCommands.h"
#include "device/ZvDevice.h"

namespace Device {

SIdFieldSpec IdSpecWithSerial(int fieldCount, const QString &serialPlaceholder)
{
    SIdFieldSpec spec;
    spec.skipLeadingSeparator = true;
    spec.fieldCount = fieldCount;
    spec.requiredMask = 0x1F;
    spec.signatureField = 3;
    spec.serialField = 2;
    spec.serialPlaceholder = serialPlaceholder;
    return spec;
}

bool StoredOrQueriedIdentity(CZvDevice &device, const TDeviceIdent &stored, TDeviceIdent &out)
{
    CZvCommands *commands = device.GetCommands();
    if (!commands) {
        return false;
    }
    // Complete means name, serial and app version are all non-empty. The command object is
    // required even then.
    if (!stored.name.isEmpty() && !stored.serialNumber.isEmpty() && !stored.appVersion.isEmpty()) {
        out = stored;
        return true;
    }
    return commands->QueryIdentity(out) || device.Identify(out);
}

std::int32_t SignatureHardwareId(CZvDevice &device, const QString &signature)
{
    if (!device.GetCommands()) {
        return -1;
    }
    if (signature.isEmpty()) {
        TDeviceIdent scratch;
        if (!device.Identify(scratch)) {
            return -1;
        }
    }
    // A signature that does not read as hexadecimal gives -1.
    std::uint32_t value = 0;
    return ReadHex32(signature, value) ? std::int32_t(value) : -1;
}

} // namespace Device
