#pragma once

#include "streams/IoStream.h"

#include <QByteArray>

// A stream over bytes in memory that belong to it alone: what a copy or a
// clipboard transfer writes and reads back, without a name that others
// could open meanwhile. Seekable; a write past the end fills the gap with 0.
class CByteArrayStream : public StreamIO::CIoStream
{
public:
    explicit CByteArrayStream(QByteArray bytes = {}, const QString &name = QStringLiteral("memory"));

    bool Open(const QString &name, std::uint32_t flags) override;
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }

    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;

    bool IsSeekable() const override { return true; }
    std::uint32_t GetLength() override { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::uint32_t GetPosition() override { return m_position; }
    std::uint32_t Seek(std::int32_t offset, std::uint32_t origin) override;
    std::uint32_t SeekTo(std::uint32_t position) override;
    void Truncate() override;

    // The content, also after the stream was closed.
    const QByteArray &Bytes() const { return m_bytes; }
    QByteArray TakeBytes() { return std::exchange(m_bytes, {}); }

private:
    QByteArray m_bytes;
    std::uint32_t m_position = 0;
    bool m_open = true;
};
