#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// The one place a replaceable hook or backend is kept: the application
// installs the real one at start-up, tests install fakes, and any thread may
// use it meanwhile.
//
// HookSlot<Function> holds a callable (or a struct of them). Call() runs it
// without holding the lock, so a hook may block (a modal box) or replace
// itself. HookSlot<T *> holds a backend object the caller owns; Get() is one
// atomic load, cheap enough for a clock read in a loop.
//
// Override() installs a hook until the returned object goes out of scope and
// then puts back whatever was installed before it, so nested overrides undo in
// reverse order and a test leaves the slot as it found it. Keep() does the
// same for whatever Set() installs while it lives.
template <class Function>
class HookSlot
{
    using Stored = std::shared_ptr<const Function>;

public:
    class [[nodiscard]] Scoped
    {
    public:
        Scoped(Scoped &&other) noexcept
            : m_slot(std::exchange(other.m_slot, nullptr)), m_previous(std::move(other.m_previous))
        {
        }
        Scoped(const Scoped &) = delete;
        Scoped &operator=(const Scoped &) = delete;
        Scoped &operator=(Scoped &&) = delete;
        ~Scoped()
        {
            if (m_slot != nullptr) {
                m_slot->Exchange(std::move(m_previous));
            }
        }

    private:
        friend class HookSlot;
        Scoped(HookSlot &slot, Stored previous) : m_slot(&slot), m_previous(std::move(previous)) {}
        HookSlot *m_slot;
        Stored m_previous;
    };

    explicit HookSlot(Function fallback) : m_fallback(std::make_shared<const Function>(std::move(fallback))) {}
    HookSlot(const HookSlot &) = delete;
    HookSlot &operator=(const HookSlot &) = delete;

    // An empty function restores the fallback.
    void Set(Function hook) { Exchange(Wrap(std::move(hook))); }

    Scoped Override(Function hook) { return Scoped(*this, Exchange(Wrap(std::move(hook)))); }

    // Changes nothing now, but puts back what is installed now when it goes:
    // for a test that has the application install its real hook.
    Scoped Keep()
    {
        std::lock_guard lock(m_mutex);
        return Scoped(*this, m_hook);
    }

    // A copy of what Call() would run now: the hook, or the fallback.
    Function Get() const { return *Current(); }

    template <class... Args>
    auto Call(Args &&...args) const
    {
        return (*Current())(std::forward<Args>(args)...);
    }

private:
    static Stored Wrap(Function hook)
    {
        if constexpr (std::is_constructible_v<bool, const Function &>) {
            if (!static_cast<bool>(hook)) {
                return nullptr;
            }
        }
        return std::make_shared<const Function>(std::move(hook));
    }

    // Returns the previous hook, released by the caller after the lock.
    Stored Exchange(Stored next)
    {
        std::lock_guard lock(m_mutex);
        m_hook.swap(next);
        return next;
    }

    Stored Current() const
    {
        std::lock_guard lock(m_mutex);
        return m_hook ? m_hook : m_fallback;
    }

    mutable std::mutex m_mutex;
    Stored m_hook;
    const Stored m_fallback;
};

// A backend object owned elsewhere; null installs the fallback (which may be
// null itself). `onChange` runs after every change, for a module that keeps
// state tied to the backend it last used (an open session, say).
template <class T>
requires std::is_object_v<T>
class HookSlot<T *>
{
public:
    class [[nodiscard]] Scoped
    {
    public:
        Scoped(Scoped &&other) noexcept : m_slot(std::exchange(other.m_slot, nullptr)), m_previous(other.m_previous) {}
        Scoped(const Scoped &) = delete;
        Scoped &operator=(const Scoped &) = delete;
        Scoped &operator=(Scoped &&) = delete;
        ~Scoped()
        {
            if (m_slot != nullptr) {
                m_slot->Exchange(m_previous);
            }
        }

    private:
        friend class HookSlot;
        Scoped(HookSlot &slot, T *previous) : m_slot(&slot), m_previous(previous) {}
        HookSlot *m_slot;
        T *m_previous;
    };

    explicit HookSlot(T *fallback, void (*onChange)() = nullptr) : m_fallback(fallback), m_onChange(onChange) {}
    HookSlot(const HookSlot &) = delete;
    HookSlot &operator=(const HookSlot &) = delete;

    void Set(T *backend) { Exchange(backend); }

    Scoped Override(T *backend) { return Scoped(*this, Exchange(backend)); }

    Scoped Keep() { return Scoped(*this, m_backend.load(std::memory_order_acquire)); }

    T *Get() const
    {
        T *backend = m_backend.load(std::memory_order_acquire);
        return backend != nullptr ? backend : m_fallback;
    }

private:
    T *Exchange(T *next)
    {
        T *previous = m_backend.exchange(next, std::memory_order_acq_rel);
        if (m_onChange != nullptr) {
            m_onChange();
        }
        return previous;
    }

    std::atomic<T *> m_backend{nullptr};
    T *const m_fallback;
    void (*const m_onChange)();
};
