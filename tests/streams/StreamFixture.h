/*
 * Provides the base fixture of the stream-layer tests and an in-memory stream that counts the
 * calls made on it. The fixture brackets each test with InitStreamIO and ShutdownStreamIO and
 * checks that the registry is empty on both sides, so a stream a test forgets to destroy fails
 * that test rather than the next one. SpyStream keeps its bytes in data, with a cursor pos that
 * Read, Write and SeekTo all move.
 */
#pragma once

#include "streams/IoStream.h"
#include "streams/StreamTable.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>

// Every test of the stream layer runs between InitStreamIO and
// ShutdownStreamIO and must leave no stream registered behind it.
class StreamLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(StreamIO::RegisteredStreamCount(), 0u);
        StreamIO::InitStreamIO();
    }
    void TearDown() override
    {
        EXPECT_EQ(StreamIO::RegisteredStreamCount(), 0u) << "a test leaked a stream";
        StreamIO::ShutdownStreamIO();
    }
};

// An in-memory stream that counts the calls an archive makes on it.
class SpyStream : public StreamIO::CIoStream
{
public:
    explicit SpyStream(QByteArray content = {}) : CIoStream(QStringLiteral("spy")), data(std::move(content))
    {
        // Starts open so that a spy can be used without a call to Open.
        open = true;
    }

    bool Open(const QString &, std::uint32_t) override { return open = true; }
    void Close() override
    {
        ++closes;
        open = false;
    }
    bool IsOpen() const override { return open; }
    std::uint32_t Read(void *buffer, std::uint32_t count) override
    {
        ++reads;
        // Copies only what lies between pos and the end; when pos is at or past the end the clamp
        // gives 0 and nothing is copied.
        const auto n = static_cast<std::uint32_t>(std::clamp<qsizetype>(data.size() - pos, 0, count));
        std::memcpy(buffer, data.constData() + pos, n);
        pos += n;
        return n;
    }
    std::uint32_t Write(const void *buffer, std::uint32_t count) override
    {
        ++writes;
        // writeLimit caps each write so that a test can force a short write; the default takes
        // everything.
        const auto n = std::min(count, writeLimit);
        if (data.size() < pos + n) {
            data.resize(pos + n);
        }
        std::memcpy(data.data() + pos, buffer, n);
        pos += n;
        return n;
    }
    bool IsSeekable() const override { return true; }
    std::uint32_t GetLength() override { return static_cast<std::uint32_t>(data.size()); }
    std::uint32_t GetPosition() override { return static_cast<std::uint32_t>(pos); }
    std::uint32_t SeekTo(std::uint32_t position) override
    {
        ++seeks;
        pos = std::min<qsizetype>(position, data.size()); // lands short beyond the end
        return static_cast<std::uint32_t>(pos);
    }
    void Truncate() override
    {
        ++truncates;
        data.truncate(pos);
    }

    QByteArray data;
    qsizetype pos = 0;
    bool open = false;
    std::uint32_t writeLimit = 0xFFFFFFFF;
    int reads = 0, writes = 0, seeks = 0, truncates = 0, closes = 0;
};
