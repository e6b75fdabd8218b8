// Firmware blocks: the key block, the block transfer (whole or chunked,
// with resynchronisation and retries) and the programming step.
#include "device/ZvCommands.h"

#include "device/ZvCommandsGuard.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <cstring>

namespace Device {

namespace {

// Each transfer is tried up to three times, with a Resync before every retry; a failed Resync uses
// up that attempt.
constexpr int kAttempts = 3;
// Room behind a block for its checksums: CRC-16 and CRC-32.
constexpr std::uint32_t kChecksumRoom = 6;

// Appends the low `bytes` bytes, least significant first: 0x012345 with 3 gives 45 23 01. Higher
// bytes are dropped.
void PutLe(QByteArray &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.append(char((value >> (8 * i)) & 0xFF));
    }
}

// Frees the transfer buffer on every way out of a transfer.
struct BufferRelease
{
    std::vector<std::uint8_t> &buffer;
    // Swapping with an empty vector frees the capacity too; clear would keep the allocation.
    ~BufferRelease() { std::vector<std::uint8_t>().swap(buffer); }
};

} // namespace

// The checksums of update blocks are those of extended answers: CRC-16/ARC
// and CRC-32, little-endian. They are put behind the data, so that data and
// checksums leave in one write: a separate small write would wait on links
// that gather segments, and costs the instrument a second wake-up per chunk.
std::uint32_t CZvCommands::PutChecksums(std::uint8_t *data, std::uint32_t length, std::uint32_t flags, bool both)
{
    // Bit 1 adds the 2-byte checksum and bit 2 the 4-byte one. When both bits are set, the 4-byte
    // one is added only if both is true. With flags 3 this gives 2 bytes, or 6 with both. The
    // caller must leave kChecksumRoom bytes behind the data.
    QByteArray sums;
    if (flags & 1) {
        sums += AnswerChecksum(2, data, length);
    }
    if ((flags & 2) && (both || !(flags & 1))) {
        sums += AnswerChecksum(4, data, length);
    }
    std::memcpy(data + length, sums.constData(), std::size_t(sums.size()));
    return std::uint32_t(sums.size());
}

// keyBlock must hold 128 bytes. The frame is C1 F8 00, the key and its checksum; a single zero
// byte back means accepted.
bool CZvCommands::SendKeyBlock(const std::uint8_t *keyBlock, std::uint32_t checksumFlags)
{
    if (keyBlock == nullptr) {
        return false;
    }
    return RunGuarded(false, [&] {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (attempt > 0 && !Resync()) {
                continue;
            }
            DiscardInput();
            std::uint8_t frame[3 + 128 + kChecksumRoom] = {0xC1, 0xF8, 0x00};
            std::memcpy(frame + 3, keyBlock, 128);
            const std::uint32_t sums = PutChecksums(frame + 3, 128, checksumFlags, false);
            if (!SendBytes(frame, 3 + 128 + sums)) {
                continue;
            }
            // Its result is not checked; the answer is awaited with a 4000 ms time-out.
            SetTimeouts(4000, 4000);
            std::uint8_t answer = 0xFF;
            if (RecvByte(answer) && answer == 0) {
                return true;
            }
        }
        return false;
    });
}

// Sends size bytes from the source's current position and returns size on success, else 0. With
// chunkSize 0 it sends one frame. Otherwise it sends a header, then chunks that are each
// acknowledged. m_transfer is freed on every exit by release.
std::uint32_t CZvCommands::TransferBlock(StreamIO::CIoStream *source, std::uint32_t size, std::uint32_t checksumFlags,
                                         std::uint32_t chunkSize, CCallback *callback)
{
    if (source == nullptr || size == 0) {
        return 0;
    }
    BufferRelease release{m_transfer};
    return RunGuarded(std::uint32_t(0), [&]() -> std::uint32_t {
        if (!source->IsOpen()) {
            return 0;
        }
        // Each retry seeks back here, so the same data is sent again.
        const std::uint32_t start = source->GetPosition();
        const std::uint8_t flagByte = (checksumFlags & 3) ? 1 : 0;
        bool loaded = false;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (attempt > 0) {
                if (!Resync()) {
                    continue;
                }
                source->SeekTo(start);
            }
            DiscardInput();
            if (chunkSize == 0) {
                // Header, data and checksums as one frame in the buffer.
                constexpr std::uint32_t kHead = 8;
                // The data is read only once; later attempts resend the loaded buffer.
                if (!loaded) {
                    // Keeps header + size + checksum room from wrapping in 32 bits.
                    if (size > UINT32_MAX - kHead - kChecksumRoom) {
                        return 0;
                    }
                    m_transfer.resize(std::size_t(kHead) + size + kChecksumRoom);
                    if (source->Read(m_transfer.data() + kHead, size) != size) {
                        return 0;
                    }
                    // The 8-byte header: C6 F8 01, checksum flag, then size as 4 bytes
                    // little-endian.
                    QByteArray head("\xC6\xF8\x01", 3);
                    head.append(char(flagByte));
                    PutLe(head, size, 4);
                    std::memcpy(m_transfer.data(), head.constData(), kHead);
                    loaded = true;
                }
                const std::uint32_t sums = PutChecksums(m_transfer.data() + kHead, size, checksumFlags, false);
                SetTransferTimeouts(size, 2);
                // Only socket links with blocks over 10000 bytes get this progress call before the
                // single send.
                if (callback && size > 10000 && IsSocketLink()) {
                    Progress(callback, 0, 1, int(size / 250));
                }
                if (!SendBytes(m_transfer.data(), kHead + size + sums)) {
                    continue;
                }
                std::uint8_t answer = 0xFF;
                if (RecvByte(answer) && answer == 0) {
                    return size;
                }
                continue;
            }

            SetTransferTimeouts(chunkSize, 2);
            m_transfer.resize(std::size_t(chunkSize) + kChecksumRoom);
            // The 11-byte header: C9 F8 01, flag, size in 4 bytes, then chunk size in 3 bytes, so
            // chunk sizes above 0xFFFFFF lose their top byte.
            QByteArray head("\xC9\xF8\x01", 3);
            head.append(char(flagByte));
            PutLe(head, size, 4);
            PutLe(head, chunkSize, 3);
            if (!SendBytes(head.constData(), 11)) {
                continue;
            }
            std::uint32_t done = 0;
            int reported = 0;
            bool broken = false;
            while (done < size && !broken) {
                if (IsCancelled()) {
                    return 0;
                }
                // Computed in 64 bits: 98304 of 131072 done gives 75. It is reported only when the
                // value rises.
                const int percent = int(std::uint64_t(done) * 100 / size);
                if (percent > reported) {
                    Progress(callback, percent, 1, 0);
                    reported = percent;
                }
                const std::uint32_t part = std::min(size - done, chunkSize);
                if (source->Read(m_transfer.data(), part) != part) {
                    return 0;
                }
                // Chunks carry both checksums when both flags are set, unlike the single frame.
                const std::uint32_t sums = PutChecksums(m_transfer.data(), part, checksumFlags, true);
                auto sendChunk = [&] { return SendBytes(m_transfer.data(), part + sums); };
                if (!sendChunk()) {
                    broken = true;
                    break;
                }
                std::uint8_t ack = 0xFF;
                bool accepted = RecvByte(ack) && ack == 0;
                // An answer of 1 followed by '$' asks for one resend; any other answer fails the
                // chunk.
                if (!accepted && ack == 1) {
                    // The instrument asks for the chunk once more.
                    std::uint8_t again = 0;
                    if (RecvByte(again) && again == '$') {
                        if (!sendChunk()) {
                            broken = true;
                            break;
                        }
                        ack = 0xFF;
                        accepted = RecvByte(ack) && ack == 0;
                    }
                }
                if (!accepted) {
                    // Resync is tried twice at most. The attempt then restarts from the header,
                    // after the Resync at the loop's start.
                    if (!Resync()) {
                        Resync();
                    }
                    broken = true;
                    break;
                }
                done += part;
            }
            if (!broken) {
                Progress(callback, 100, 1, 0);
                return size;
            }
        }
        return 0;
    });
}

// Queries a programming duration with sub-command 4, and with 3 as well when secondStep is set;
// the later answer wins. It then sends C1 F8 02 and waits for a zero byte. The duration stays 0
// when the queries fail.
bool CZvCommands::WriteDataBlock(CCallback *callback, int stage, bool secondStep)
{
    std::uint8_t answer[4] = {0x04};
    std::uint32_t duration = 0;
    if (SendBinary(0xF8, 1, answer, 3, 4000) == 3) {
        // Three bytes, least significant first: 10 27 00 gives 10000.
        duration = answer[0] | answer[1] << 8 | std::uint32_t(answer[2]) << 16;
    }
    if (secondStep) {
        answer[0] = 0x03;
        if (SendBinary(0xF8, 1, answer, 3, 4000) == 3) {
            duration = answer[0] | answer[1] << 8 | std::uint32_t(answer[2]) << 16;
        }
    }
    return RunGuarded(false, [&] {
        DiscardInput();
        static constexpr std::uint8_t program[] = {0xC1, 0xF8, 0x02};
        if (!SendBytes(program, sizeof program)) {
            return false;
        }
        std::int32_t readMs = 0;
        std::int32_t writeMs = 0;
        if (!m_stream->GetTimeouts(readMs, writeMs)) {
            // When the time-outs cannot be read, only the write time-out gets a fallback, scaled
            // from 4000.
            writeMs = ScaledMs(4000);
        }
        // The result is awaited for at least 10000 ms, scaled, and progress is given at least
        // 2000.
        m_stream->SetTimeouts(ScaledMs(std::max<std::int64_t>(duration, 10000)), writeMs);
        Progress(callback, 0, stage, int(std::max<std::uint32_t>(duration, 2000)));
        std::uint8_t done = 0xFF;
        return RecvByte(done) && done == 0;
    });
}

} // namespace Device
