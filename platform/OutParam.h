#pragma once

#include <utility>

// Accessors hand their results out through optional pointers: a null
// pointer means the caller does not want that value.
template <class T, class V>
inline void SetOut(T *out, V &&value)
{
    if (out != nullptr) {
        *out = std::forward<V>(value);
    }
}
