#pragma once

#include "streams/IoStream.h"

#include <memory>

namespace StreamIO {

class CRamDisk;
class CRamFile;

// A stream on a file of the RAM disk, named "RAM:<file>" ("RAM:" is put in
// front of a name without it). The position is per stream; several streams
// may hold one file, within the sharing rules of its creator.
class CRamStream : public CIoStream
{
public:
    // Opens; throws the failure with the name.
    CRamStream(const QString &name, std::uint32_t flags);
    ~CRamStream() override;

    bool Open(const QString &name, std::uint32_t flags) override;
    void Close() override;
    bool IsOpen() const override { return m_file != nullptr; }
    // A FIFO only: empties it.
    void PurgeInput() override;

    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;

    bool IsSeekable() const override;
    std::uint32_t GetLength() override;
    std::uint32_t GetPosition() override { return m_position; }
    std::uint32_t Seek(std::int32_t offset, std::uint32_t origin) override;
    // Sets the position unchecked; a later write there fills the gap with 0.
    std::uint32_t SeekTo(std::uint32_t position) override;
    void Truncate() override;

    // Grows the file's capacity to at least bytes; false when out of memory.
    bool Reserve(std::uint32_t bytes);
    // Bytes allocated for the file.
    std::uint32_t GetCapacity();

private:
    void Release() noexcept;

    // The disk is held too, so that a stream outliving ShutdownStreamIO
    // still releases its file safely.
    std::shared_ptr<CRamDisk> m_disk;
    std::shared_ptr<CRamFile> m_file;
    std::uint32_t m_position = 0;
};

} // namespace StreamIO
