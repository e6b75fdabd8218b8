#include "device/ZvCommands.h"

#include "device/Callback.h"

namespace Device {

void CZvCommands::Progress(CCallback *callback, int percent, int stage, int duration) const
{
    // Inside a step the update job leaves the progress to the protocol only
    // when it asked for step progress.
    if (callback != nullptr && callback->m_stepProgress) {
        callback->OnProgress(percent, stage, duration);
    }
}

} // namespace Device
