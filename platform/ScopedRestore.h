#pragma once

#include <functional>
#include <utility>

// Undoes a change when it goes out of scope: what a test-only setting
// returns, so a test that fails halfway still leaves the setting as it found
// it, and nested ones undo in reverse order.
class [[nodiscard]] CScopedRestore
{
public:
    explicit CScopedRestore(std::function<void()> restore) : m_restore(std::move(restore)) {}
    CScopedRestore(CScopedRestore &&other) noexcept : m_restore(std::exchange(other.m_restore, nullptr)) {}
    CScopedRestore(const CScopedRestore &) = delete;
    CScopedRestore &operator=(const CScopedRestore &) = delete;
    CScopedRestore &operator=(CScopedRestore &&) = delete;
    ~CScopedRestore()
    {
        if (m_restore) {
            m_restore();
        }
    }

private:
    std::function<void()> m_restore;
};
