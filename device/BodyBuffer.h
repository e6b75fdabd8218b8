#pragma once

#include <cstddef>
#include <cstdint>

namespace Device {

// The one heap block a file body is received into, uninitialised. Large
// blocks are mapped on their own and asked for huge pages: a body of many
// megabytes would otherwise be faulted in page by page, which costs more
// than receiving it.
class CBodyBuffer
{
public:
    static constexpr std::size_t LargeBody = std::size_t(2) << 20;

    explicit CBodyBuffer(std::size_t size);
    ~CBodyBuffer();
    CBodyBuffer(const CBodyBuffer &) = delete;
    CBodyBuffer &operator=(const CBodyBuffer &) = delete;

    // Null when the memory could not be had.
    std::uint8_t *Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};

} // namespace Device
