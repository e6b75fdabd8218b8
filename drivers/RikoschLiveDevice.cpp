/*
 * Reads and writes the identity texts and unique ids of the Rikosch instruments behind a radio
 * module, and gives the type names of all five Rikosch live classes. Serial-number checks go
 * through SerialStartsWith, which each variant calls with its own prefixes.
 */
#include "drivers/RikoschLiveDevice.h"

#include "drivers/RikoschLiveVariants.h"

namespace Device {

// Delegates so that the variants can pass their own type code while sharing the Rikosch family.
CRikoschLiveDevice::CRikoschLiveDevice() : CRikoschLiveDevice(DevRikoschLive) {}

CRikoschLiveDevice::CRikoschLiveDevice(NTypes type) : CBleModuleDevice(type, Family::Rikosch) {}

QString CRikoschLiveDevice::GetTypeName()
{
    return GetDeviceTypeName(DevRikoschLive);
}
QString CSilverRikoschLiveDevice::GetTypeName()
{
    return GetDeviceTypeName(DevSilverRikoschLive);
}
QString CPaperRikoschLiveDevice::GetTypeName()
{
    return GetDeviceTypeName(DevPaperRikoschLive);
}
QString CRockRikoschLiveDevice::GetTypeName()
{
    return GetDeviceTypeName(DevRockRikoschLive);
}
QString CKardoCorrosionDevice::GetTypeName()
{
    return GetDeviceTypeName(DevKardoCorrosion);
}

// Compares only the first four characters, so serial "RL02-123-4567" matches "RL02". It is false
// when the identity cannot be read or no prefix matches, which includes an empty list.
bool CRikoschLiveDevice::SerialStartsWith(std::initializer_list<const char *> prefixes)
{
    TDeviceIdent ident;
    if (!GetIdentity(ident)) {
        return false;
    }
    for (const char *prefix : prefixes) {
        if (ident.serialNumber.left(4) == QLatin1String(prefix)) {
            return true;
        }
    }
    return false;
}

bool CRikoschLiveDevice::IsModelSerial()
{
    return SerialStartsWith({"RL02"});
}

bool CRikoschLiveDevice::ReadSerialData(QString &out)
{
    out.clear();
    QString answer;
    // An answer containing "ERR" still returns true, but out stays empty.
    if (Query("RDSeDa", answer, 4000) <= 0) {
        return false;
    }
    if (!answer.contains(QLatin1String("ERR"))) {
        out = answer;
    }
    return true;
}

bool CRikoschLiveDevice::WriteSerialData(const QString &text)
{
    return IsWritableText(text, MaxSerialData) && SendWrite("WDSeDa ", text);
}

bool CRikoschLiveDevice::ReadDeviceUniqueId(QString &out)
{
    out.clear();
    // An empty answer counts as failure even when Query reports success.
    return Query("RDUID", out, 4000) > 0 && !out.isEmpty();
}

bool CRikoschLiveDevice::WriteDeviceUniqueId(const QString &text)
{
    return IsWritableText(text, AnswerBuffer) && SendWrite("WDUID ", text);
}

} // namespace Device
