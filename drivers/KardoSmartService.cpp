#include "drivers/KardoSmartDevice.h"

namespace Device {

QString CKardoSmartDevice::QueryTextCommand() { return {}; }
bool CKardoSmartDevice::SendCommand1() { return false; }
bool CKardoSmartDevice::SendCommand2() { return false; }
bool CKardoSmartDevice::SendNamedValue(const QString &, const QString &) { return false; }
bool CKardoSmartDevice::SendSwitchCommand(bool) { return false; }
std::uint8_t CKardoSmartDevice::QueryStatusByte() { return 0; }
bool CKardoSmartDevice::QueryReady() { return false; }
bool CKardoSmartDevice::RunAndWait() { return false; }
bool CKardoSmartDevice::PulseRawRegister() { return false; }
bool CKardoSmartDevice::ReadRawBlock(std::uint8_t *) { return false; }

} // namespace Device
