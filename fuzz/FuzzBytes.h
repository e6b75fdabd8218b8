#pragma once

// Reads typed values from the fuzzer's bytes, front to back; once they run
// out every value is zero.
#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzBytes
{
public:
    FuzzBytes(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    template <class T>
    T Take()
    {
        T value{};
        const std::size_t n = m_size - m_pos < sizeof(T) ? m_size - m_pos : sizeof(T);
        if (n != 0) {
            std::memcpy(&value, m_data + m_pos, n);
        }
        m_pos += n;
        return value;
    }
    bool Empty() const { return m_pos >= m_size; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
