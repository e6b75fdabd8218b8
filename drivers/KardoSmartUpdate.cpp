#include "drivers/KardoSmartDevice.h"

namespace Device {

NError_code CKardoSmartDevice::UpdateInit(const CPackageHeader &package) { return CClassicTextDevice::UpdateInit(package); }
NError_code CKardoSmartDevice::UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block) { return CClassicTextDevice::UpdateEnterMode(package, block); }
NError_code CKardoSmartDevice::UpdateFinish() { return CClassicTextDevice::UpdateFinish(); }

} // namespace Device
