#pragma once

#include "platform/FileException.h"

#include <new>
#include <utility>

namespace Device {

// Runs one protocol operation and turns a stream failure into the
// operation's failure result: nothing of the wire may throw past the
// command object.
template <typename Result, typename Body>
Result RunGuarded(Result failure, Body &&body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const FileException &) {
        return failure;
    } catch (const std::bad_alloc &) {
        return failure;
    }
}

} // namespace Device
