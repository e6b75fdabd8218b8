#pragma once

#include <functional>
#include <optional>
#include <type_traits>

// Runs one instrument call on a thread of its own and waits for it in a
// local event loop, so that the windows keep painting while the instrument
// answers. The UI thread makes no other call meanwhile: the driver still
// serves one call at a time, and the thread's start and join order each
// call after the one before. User input is held back while waiting and
// handled at the next pump; timers and posted events run. Called on any
// other thread (or without an application object) it runs the call in place.
// An exception of the call is thrown again here.
void RunDeviceCall(const std::function<void()> &call);

template <class Call>
auto DeviceCall(Call &&call) -> std::invoke_result_t<Call &>
{
    using Result = std::invoke_result_t<Call &>;
    if constexpr (std::is_void_v<Result>) {
        RunDeviceCall(call);
    } else {
        std::optional<Result> result;
        RunDeviceCall([&] { result.emplace(call()); });
        return std::move(*result);
    }
}
