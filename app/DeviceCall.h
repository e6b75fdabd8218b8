#pragma once

#include <functional>
#include <optional>
#include <type_traits>

class QWidget;

// How the user cuts a running call short: the window whose input is handled
// while the call runs (its button, Escape, its close), whether the user has
// cancelled there, and what ends the call then. `cancel` runs on the UI
// thread, again and again until the call returns.
struct SDeviceCallCancel
{
    QWidget *window = nullptr;
    std::function<bool()> requested;
    std::function<void()> cancel;
};

// Runs one instrument call on a thread of its own and waits for it in a
// local event loop, so that the windows keep painting while the instrument
// answers. The UI thread makes no other call meanwhile: the driver still
// serves one call at a time, and the thread's start and join order each
// call after the one before. User input is held back while waiting and
// handled at the next pump; timers and posted events run. With `cancel`,
// input to its window (and to a box the call asks) is handled at once and
// input to any other window is dropped. Called on any other thread (or
// without an application object) it runs the call in place. An exception
// of the call is thrown again here.
void RunDeviceCall(const std::function<void()> &call, const SDeviceCallCancel &cancel = {});

template <class Call>
auto DeviceCall(const SDeviceCallCancel &cancel, Call &&call) -> std::invoke_result_t<Call &>
{
    using Result = std::invoke_result_t<Call &>;
    if constexpr (std::is_void_v<Result>) {
        RunDeviceCall(call, cancel);
    } else {
        std::optional<Result> result;
        RunDeviceCall([&] { result.emplace(call()); }, cancel);
        return std::move(*result);
    }
}

template <class Call>
auto DeviceCall(Call &&call) -> std::invoke_result_t<Call &>
{
    return DeviceCall(SDeviceCallCancel{}, std::forward<Call>(call));
}
