#pragma once

#include "device/DeviceRecords.h"

#include "streams/Version.h"

#include <array>
#include <cstdint>
#include <vector>

namespace StreamIO {
class CIoStream;
}

namespace Device {

// One 16-byte entry of an update package's block table: how long the block's
// data is and how the instrument is to take it.
struct SBlockDescriptor
{
    static constexpr std::uint32_t Size = 16;

    enum : std::uint8_t {
        ModeSendKey = 0x01, // enter/leave: send the key block
        ModeReopen = 0x10,  // leave: switch even when the mode stays
        ModeProgram = 0x40, // leave: program the transferred block
    };

    std::uint32_t dataLength = 0;
    std::uint8_t enterMode = 0;
    std::uint8_t leaveMode = 0;
    std::uint8_t payloadKind = 0; // high nibble layout, low nibble variant
    std::uint8_t targetModule = 0;

    // From the 16 bytes as stored in the package.
    static SBlockDescriptor FromBytes(const std::uint8_t *bytes);
};

// The header, component list and trailer of an update package ("@Zv@").
class CPackageHeader
{
public:
    static constexpr std::uint32_t Magic = 0x40765A40;
    static constexpr std::uint32_t HeaderSize = 16;
    static constexpr std::uint32_t ComponentSize = 18;
    static constexpr std::uint32_t TrailerSize = 161;
    static constexpr std::uint32_t KeySize = 128;
    static constexpr std::uint32_t MaxComponents = 2000;
    // A component names its blocks with two 16-bit numbers, so no package can
    // use more blocks than this.
    static constexpr std::uint32_t MaxBlocks = 0xFFFF + 0xFFFF;

    CPackageHeader();
    virtual ~CPackageHeader() = default;

    // Reads header, components and trailer from the stream's position; true
    // when all three are valid, the stream then standing at the first block
    // descriptor. Nothing is allocated on the strength of a count that the
    // stream cannot hold.
    bool Read(StreamIO::CIoStream *stream);

    // Reads the block table that follows the trailer. Refuses, before
    // allocating, a table or block data that the stream cannot hold. A file
    // exception of the stream reaches the caller, which tells a failing
    // medium apart from a bad package.
    bool ReadBlockDescriptors(StreamIO::CIoStream *stream, std::vector<SBlockDescriptor> &out) const;

    std::int32_t m_unused = 1;
    CContents m_contents;
    std::uint32_t m_componentCount = 0;
    std::uint32_t m_blockCount = 0;
    CVersion m_osVersion;           // required OS version; 0 for none
    std::uint32_t m_deviceType = 0; // hardware id the instrument must report
    std::uint8_t m_packageClass = 0;
    std::array<std::uint8_t, KeySize> m_keyBlock{};
    std::uint16_t m_hwRevisionLow = 0;
    std::uint16_t m_hwRevisionHigh = 0; // 0: no upper limit
    std::uint32_t m_valueA = 0;
    std::uint32_t m_valueB = 0;
    bool m_headerValid = false;
    bool m_componentsComplete = false;
    bool m_trailerValid = false;

private:
    bool ReadHeader(StreamIO::CIoStream *stream);
    bool ReadComponents(StreamIO::CIoStream *stream);
    bool ReadTrailer(StreamIO::CIoStream *stream);
};

} // namespace Device
