#pragma once

#include "streams/IoStream.h"

#include <cstdint>

namespace Device {

// A stream's two time-outs, saved before a step that changes them and put
// back by Restore.
struct SSavedTimeouts
{
    std::int32_t read = -1;
    std::int32_t write = -1;

    bool Save(StreamIO::CIoStream &stream) { return stream.GetTimeouts(read, write); }
    bool Restore(StreamIO::CIoStream &stream) const { return stream.SetTimeouts(read, write); }
};

} // namespace Device
