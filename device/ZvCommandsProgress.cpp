#include "device/ZvCommands.h"

namespace Device {

void CZvCommands::Progress(CCallback *, int, int, int) const {}

} // namespace Device
