#pragma once

#include "platform/FileException.h"
#include "streams/FileStream.h"

#include <algorithm>
#include <cstdint>

namespace KvTest {

// A disk file whose writes fail once `limit` bytes are in it, as a full disk
// would.
class CFailingFileStream : public StreamIO::CFileStream
{
public:
    CFailingFileStream(const QString &path, std::uint32_t flags, std::uint32_t limit)
        : CFileStream(path, flags), m_left(limit)
    {
    }

    std::uint32_t Write(const void *buffer, std::uint32_t count) override
    {
        const std::uint32_t part = std::min(count, m_left);
        const std::uint32_t done = part != 0 ? CFileStream::Write(buffer, part) : 0;
        m_left -= done;
        if (done < count) {
            Fail(FileException::WriteFault);
        }
        return done;
    }

private:
    std::uint32_t m_left;
};

} // namespace KvTest
