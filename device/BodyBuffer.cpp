/*
 * Gets a body's memory in one of two ways and frees it the matching way, which m_mapped records.
 * Sizes of LargeBody (2 MiB) and more get their own anonymous private mapping; smaller ones, and
 * large ones whose mapping failed, come from new[].
 */
#include "device/BodyBuffer.h"

#include <new>

#include <sys/mman.h>

namespace Device {

CBodyBuffer::CBodyBuffer(std::size_t size) : m_size(size)
{
    if (size >= LargeBody) {
        void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
            ::madvise(block, size, MADV_HUGEPAGE); // a hint; without it the block still works
#endif
            m_data = static_cast<std::uint8_t *>(block);
            m_mapped = true;
            return;
        }
    }
    // nothrow leaves m_data null instead of throwing, which is the null that Data() reports.
    m_data = new (std::nothrow) std::uint8_t[size];
}

CBodyBuffer::~CBodyBuffer()
{
    if (m_mapped) {
        ::munmap(m_data, m_size);
    } else {
        delete[] m_data;
    }
}

} // namespace Device
