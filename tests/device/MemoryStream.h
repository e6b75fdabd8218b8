#pragma once

#include "platform/FileException.h"
#include "streams/IoStream.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

// A byte array as a stream: reads what it holds, appends what is written,
// and tells the test when it is deleted. It can pose as a stream that cannot
// seek, as a socket or a pipe would be.
class MemoryStream : public StreamIO::CIoStream
{
public:
    explicit MemoryStream(QByteArray content = {}, bool seekable = true, bool *deleted = nullptr)
        : CIoStream(QStringLiteral("mem")), data(std::move(content)), m_seekable(seekable), m_deleted(deleted)
    {
    }
    ~MemoryStream() override
    {
        if (m_deleted)
            *m_deleted = true;
    }

    bool Open(const QString &, std::uint32_t) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    std::uint32_t Read(void *buffer, std::uint32_t count) override
    {
        const auto n =
            static_cast<std::uint32_t>(std::min<qsizetype>(count, std::max<qsizetype>(0, data.size() - position)));
        std::memcpy(buffer, data.constData() + position, n);
        position += n;
        bytesRead += n;
        return n;
    }
    std::uint32_t Write(const void *buffer, std::uint32_t count) override
    {
        data.append(static_cast<const char *>(buffer), count);
        return count;
    }
    bool IsSeekable() const override { return m_seekable; }
    std::uint32_t GetLength() override { return static_cast<std::uint32_t>(data.size()); }
    std::uint32_t GetPosition() override { return position; }
    std::uint32_t SeekTo(std::uint32_t to) override
    {
        if (failSeek)
            throw FileException(FileException::Seek, GetName());
        return position = to;
    }

    QByteArray data;
    std::uint32_t position = 0;
    std::uint64_t bytesRead = 0;
    bool open = true;
    bool failSeek = false; // as a package on a vanished medium

private:
    bool m_seekable;
    bool *m_deleted;
};
