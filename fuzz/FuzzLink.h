#pragma once

// An instrument link that answers whatever is asked with the fuzzer's bytes,
// in order, and never waits: when they run out every read is a time-out.
#include "streams/IoStream.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>

class FuzzLink : public StreamIO::CIoStream
{
public:
    // A serial name: the protocol skips its short pause on serial links.
    FuzzLink(const std::uint8_t *data, std::size_t size)
        : CIoStream(QStringLiteral("COM1:")), m_data(data), m_size(size)
    {
    }

    bool Open(const QString &, std::uint32_t) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    // Pending input is not thrown away, so that every byte reaches a reader.
    void PurgeInput() override {}
    std::uint32_t GetInputCount() override { return std::uint32_t(std::min<std::size_t>(m_size - m_pos, 7)); }
    bool SetTimeouts(std::int32_t, std::int32_t) override { return true; }
    bool GetTimeouts(std::int32_t &r, std::int32_t &w) override
    {
        r = w = 100;
        return true;
    }
    std::uint32_t Read(void *buffer, std::uint32_t count) override
    {
        const auto n = std::uint32_t(std::min<std::size_t>(count, m_size - m_pos));
        if (n) {
            std::memcpy(buffer, m_data + m_pos, n);
        }
        m_pos += n;
        SetLastError(n < count ? 1460 : 0);
        return n;
    }
    std::uint32_t Write(const void *, std::uint32_t count) override { return count; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A seekable stream in memory: the destination of a received body, or the
// source of an update block (reads past the end give nothing).
class FuzzBuffer : public StreamIO::CIoStream
{
public:
    explicit FuzzBuffer(QByteArray bytes = {}) : CIoStream(QStringLiteral("fuzz")), m_bytes(std::move(bytes)) {}

    bool Open(const QString &, std::uint32_t) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool IsSeekable() const override { return true; }
    std::uint32_t GetLength() override { return std::uint32_t(m_bytes.size()); }
    std::uint32_t GetPosition() override { return m_pos; }
    std::uint32_t SeekTo(std::uint32_t position) override
    {
        m_pos = std::min(position, GetLength());
        return m_pos;
    }
    std::uint32_t Read(void *buffer, std::uint32_t count) override
    {
        const std::uint32_t n = std::min(count, GetLength() - m_pos);
        if (n) {
            std::memcpy(buffer, m_bytes.constData() + m_pos, n);
        }
        m_pos += n;
        return n;
    }
    std::uint32_t Write(const void *buffer, std::uint32_t count) override
    {
        m_bytes.append(static_cast<const char *>(buffer), count);
        return count;
    }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    std::uint32_t m_pos = 0;
};
