// Arbitrary bytes as an update package: the first byte says whether the
// stream can tell its length (a file) or not (a pipe), the rest is the
// package. Whatever the reader accepts must keep the promises the update job
// relies on.
#include "device/PackageHeader.h"

#include "streams/IoStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Serves the input bytes as a read-only stream; size was capped at 16 MiB, so it fits the 32-bit
// length, and the length is reported even when the stream claims not to be seekable.
class BytesStream : public StreamIO::CIoStream
{
public:
    BytesStream(const std::uint8_t *data, std::size_t size, bool seekable)
        : m_data(data), m_size(static_cast<std::uint32_t>(size)), m_seekable(seekable)
    {
    }
    bool Open(const QString &, std::uint32_t) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    std::uint32_t Read(void *buffer, std::uint32_t count) override
    {
        // The position never passes the size, so the subtraction cannot wrap, and a read at the
        // end gives 0 bytes.
        const std::uint32_t n = std::min(count, m_size - m_position);
        std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return n;
    }
    std::uint32_t Write(const void *, std::uint32_t) override { return 0; }
    bool IsSeekable() const override { return m_seekable; }
    std::uint32_t GetLength() override { return m_size; }
    std::uint32_t GetPosition() override { return m_position; }

private:
    const std::uint8_t *m_data;
    std::uint32_t m_size;
    std::uint32_t m_position = 0;
    bool m_seekable;
};

// Aborting makes the fuzzer keep the input that broke a promise.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 0x1000000)
        return 0;
    const bool seekable = (data[0] & 1) != 0;
    BytesStream stream(data + 1, size - 1, seekable);

    Device::CPackageHeader header;
    // A package the reader turns down must not be left marked with a valid trailer.
    if (!header.Read(&stream)) {
        Require(!header.m_trailerValid);
        return 0;
    }
    Require(header.m_headerValid && header.m_componentsComplete && header.m_trailerValid);
    Require(header.m_componentCount >= 1 && header.m_componentCount <= 2000);
    Require(header.m_contents.entries.size() == header.m_componentCount);
    Require(header.m_blockCount >= 1 && header.m_blockCount <= Device::CPackageHeader::MaxBlocks);
    for (const Device::SContentEntry &entry : header.m_contents.entries) {
        Require(entry.kind >= 0 && entry.kind < 14 && entry.blockCount != 0);
        Require(std::uint32_t(entry.firstBlock) + entry.blockCount <= header.m_blockCount);
    }
    // Block descriptors start right after the trailer.
    const std::uint32_t afterTrailer = stream.GetPosition();

    std::vector<Device::SBlockDescriptor> blocks;
    if (!header.ReadBlockDescriptors(&stream, blocks)) {
        // A failed descriptor read leaves no descriptors behind.
        Require(blocks.empty());
        return 0;
    }
    Require(blocks.size() == header.m_blockCount);
    // Each descriptor takes 16 bytes and is followed by its data, so everything must fit in the
    // package: with the trailer ending at 50 and two blocks of 100 bytes, 50 + 32 + 200 = 282 must
    // not exceed size - 1.
    if (seekable) {
        std::uint64_t data = 0;
        for (const Device::SBlockDescriptor &block : blocks)
            data += block.dataLength;
        Require(afterTrailer + std::uint64_t(blocks.size()) * 16 + data <= size - 1);
    }
    return 0;
}
