#include "drivers/KardoSmartDevice.h"

namespace Device {

bool CKardoSmartDevice::SetBaudRate(int)
{
    return false;
}

bool CKardoSmartDevice::DownloadMeasurements(TObjectList &, int, bool)
{
    return false;
}

bool CKardoSmartDevice::ParseRecord(TObject &, const std::uint8_t *)
{
    return false;
}

bool CKardoSmartDevice::ReadBinaryAnswer(const std::uint8_t *, int, TObjectList &, int &)
{
    return false;
}

bool CKardoSmartDevice::ReadTextAnswer(const QByteArray &, TObjectList &, int &) const
{
    return false;
}

} // namespace Device
