#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

// Ring of the last N samples with a running sum. The integer forms divide
// the sum as an integer, like the instrument's own averaging.
template <typename T>
class TMovingAverage
{
public:
    explicit TMovingAverage(int n) : m_samples(static_cast<std::size_t>(n > 0 ? n : 1), T{}) {}

    T Add(T value)
    {
        T &slot = m_samples[m_counter % m_samples.size()];
        m_sum += static_cast<double>(value) - static_cast<double>(slot);
        slot = value;
        ++m_counter;
        return Value();
    }

    void Reset(T value)
    {
        for (T &s : m_samples) {
            s = value;
        }
        m_sum = static_cast<double>(value) * static_cast<double>(m_samples.size());
    }

    T Value() const
    {
        if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(static_cast<std::int64_t>(m_sum) / static_cast<std::int64_t>(m_samples.size()));
        } else {
            return static_cast<T>(m_sum / static_cast<double>(m_samples.size()));
        }
    }

    int Size() const { return static_cast<int>(m_samples.size()); }

private:
    std::vector<T> m_samples;
    double m_sum = 0.0;
    std::size_t m_counter = 0;
};
