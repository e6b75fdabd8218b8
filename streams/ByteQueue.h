#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace StreamIO {

// Bytes that arrived in one piece (a USB transfer, a datagram, a probe
// message) but are handed out over several reads.
class CByteQueue
{
public:
    std::size_t Size() const { return m_bytes.size() - m_offset; }
    bool Empty() const { return Size() == 0; }
    void Clear()
    {
        m_bytes.clear();
        m_offset = 0;
    }
    void Assign(const std::uint8_t *data, std::size_t size)
    {
        m_bytes.assign(data, data + size);
        m_offset = 0;
    }
    // Up to n bytes into out; the count taken.
    std::size_t Take(void *out, std::size_t n)
    {
        const std::size_t take = std::min(Size(), n);
        if (take == 0) {
            return 0;
        }
        std::memcpy(out, m_bytes.data() + m_offset, take);
        m_offset += take;
        if (m_offset == m_bytes.size()) {
            Clear();
        }
        return take;
    }
    // Room for size more bytes at the end, to be filled and then trimmed
    // to what arrived with Commit.
    std::uint8_t *Reserve(std::size_t size)
    {
        if (m_offset != 0) {
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_offset));
            m_offset = 0;
        }
        m_reserved = m_bytes.size();
        m_bytes.resize(m_reserved + size);
        return m_bytes.data() + m_reserved;
    }
    void Commit(std::size_t used) { m_bytes.resize(m_reserved + used); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
    std::size_t m_reserved = 0;
};

} // namespace StreamIO
