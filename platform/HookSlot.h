#pragma once

#include <memory>
#include <mutex>
#include <utility>

// One replaceable hook (a std::function) that any thread may call while the
// UI thread or a test replaces it. Call() runs the hook without holding the
// lock, so a hook may block (a modal box) or replace itself.
template <class Function>
class HookSlot
{
public:
    explicit HookSlot(Function fallback) : m_fallback(std::make_shared<const Function>(std::move(fallback))) {}

    // An empty function restores the fallback.
    void Set(Function hook)
    {
        std::shared_ptr<const Function> next = hook ? std::make_shared<const Function>(std::move(hook)) : nullptr;
        std::lock_guard lock(m_mutex);
        m_hook.swap(next);
        // The previous hook is released after the lock, in `next`'s destructor.
    }

    template <class... Args>
    auto Call(Args &&...args) const
    {
        std::shared_ptr<const Function> hook;
        {
            std::lock_guard lock(m_mutex);
            hook = m_hook ? m_hook : m_fallback;
        }
        return (*hook)(std::forward<Args>(args)...);
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Function> m_hook;
    const std::shared_ptr<const Function> m_fallback;
};
