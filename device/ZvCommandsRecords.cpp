// Text firmware formats that older instruments take: ":" records as link
// frames, S-records line by line, and flash blocks with a closing CRC.
#include "device/ZvCommands.h"

#include "device/ColonRecords.h"
#include "device/UpdateFrames.h"
#include "device/ZvCommandsGuard.h"
#include "streams/Crc.h"
#include "platform/TextHelpers.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

namespace Device {

namespace {

// A short read gives shorter text, not an error. A length of zero skips the read entirely.
QByteArray ReadWhole(StreamIO::CIoStream *source, std::uint32_t length)
{
    QByteArray text(qsizetype(length), Qt::Uninitialized);
    const std::uint32_t got = length ? source->Read(text.data(), length) : 0;
    text.truncate(got);
    return text;
}

// Every text format goes out from the whole of its source; a missing, empty
// or closed source sends nothing, and a stream failure counts as nothing sent.
template <typename Sender>
int SendWholeText(StreamIO::CIoStream *source, std::uint32_t length, Sender &&send)
{
    if (source == nullptr || length == 0) {
        return 0;
    }
    return RunGuarded(0, [&] {
        if (!source->IsOpen()) {
            return 0;
        }
        return send(ReadWhole(source, length));
    });
}

} // namespace

int CZvCommands::SendHexRecords(StreamIO::CIoStream *source, std::uint32_t length, CCallback *callback)
{
    return SendWholeText(source, length, [&](const QByteArray &text) {
        // A negative start means there are no records, so nothing is sent and 0 is returned.
        qsizetype pos = ColonRecordsStart(text);
        if (pos < 0) {
            return 0;
        }
        // Each frame must be answered by exactly these seven bytes. Any other answer, or a short
        // one, fails the frame.
        static const QByteArray okAnswer("\x01\x00\x00\x00\xFF\xFF\x17", 7);
        auto sendFrame = [&](std::uint8_t code, const std::uint8_t *data, int count) {
            if (!SendBytes(ModuleFrame(code, QByteArrayView(data, count)))) {
                return false;
            }
            QByteArray answer(7, '\0');
            return RecvExact(answer.data(), 7) && answer == okAnswer;
        };

        while (pos < text.size()) {
            // A record runs up to the next CR LF ':'. The last record runs to the end of the text.
            qsizetype end = text.indexOf("\r\n:", pos);
            if (end < 0) {
                end = text.size();
            }
            SColonRecord record;
            // An unreadable record returns its own start offset, which marks how far the text went
            // out.
            if (!ReadColonRecord(QByteArrayView(text).sliced(pos, end - pos), record)) {
                return int(pos);
            }
            const int count = int(record.Count());
            const std::uint8_t *data = record.data.data();
            bool sent = false;
            // Each record gets up to 8 attempts. Every attempt resends all of it: the data in
            // 32-byte frames with code 0x37, then a 3-byte tail with code 0x39. For example, 70
            // data bytes go out as frames of 32, 32 and 6.
            for (int attempt = 0; attempt < 8 && !sent; ++attempt) {
                sent = true;
                for (int offset = 0; offset < count && sent; offset += 32) {
                    sent = sendFrame(0x37, data + offset, std::min(32, count - offset));
                }
                // The tail takes head bytes 0, 2 and 1, in that order.
                const std::uint8_t tail[3] = {record.head[0], record.head[2], record.head[1]};
                sent = sent && sendFrame(0x39, tail, 3);
            }
            if (!sent) {
                return int(pos);
            }
            // The percentage is computed in 64 bits so that end times 100 cannot overflow. For
            // example, end 500 of 1000 gives 50.
            Progress(callback, int(std::int64_t(end) * 100 / text.size()), 2, 0);
            // This skips CR, LF and ':', so the next record is read from just after its colon.
            pos = end + 3;
        }
        return int(text.size() - 1);
    });
}

int CZvCommands::SendSRecords(StreamIO::CIoStream *source, std::uint32_t length, CCallback *callback)
{
    return SendWholeText(source, length, [&](const QByteArray &text) {
        qsizetype acknowledged = 0;
        qsizetype start = 0;
        while (start < text.size()) {
            // Each piece runs from start to just before the next 'S' found after start. Since 'S'
            // is not a hex digit, each piece holds one S-record with its line end.
            qsizetype next = text.indexOf('S', start + 1);
            if (next < 0) {
                next = text.size();
            }
            if (!SendBytes(text.constData() + start, std::uint32_t(next - start))) {
                break;
            }
            std::uint8_t answer = 0;
            if (!RecvByte(answer) || answer != 'P') {
                break;
            }
            acknowledged = next;
            Progress(callback, int(std::int64_t(next) * 100 / text.size()), 2, 0);
            start = next;
        }
        // The result is the offset up to which pieces were answered. For example, with pieces at
        // 0, 20 and 40 and a failure on the third, the result is 40.
        return int(acknowledged);
    });
}

int CZvCommands::SendFlashBlocks(StreamIO::CIoStream *source, std::uint32_t length, CCallback *callback,
                                 bool checkWords)
{
    return SendWholeText(source, length, [&](const QByteArray &text) {
        const CCrc32 engine;
        // One CRC runs over all blocks and is sent in the closing FVAL line.
        std::uint32_t crc = engine.Initial();
        auto exchange = [&](const QByteArray &command, const QByteArray &block) {
            // The command and its block form one line: one write.
            if (!SendBytes(command + block)) {
                return false;
            }
            std::uint8_t answer[2] = {0, 0};
            // The answer counts as good when its first byte is '>' and its second byte is not 'E'.
            return RecvExact(answer, 2) && answer[0] == '>' && answer[1] != 'E';
        };

        qsizetype pos = 0;
        while (pos < text.size()) {
            QByteArray block;
            int lines = 0;
            // A block holds up to 25 lines with their CR LF stripped. One CR closes the block.
            while (lines < 25 && pos < text.size()) {
                qsizetype end = text.indexOf("\r\n", pos);
                const qsizetype next = end < 0 ? text.size() : end + 2;
                if (end < 0) {
                    end = text.size();
                }
                QByteArray line = text.mid(pos, end - pos);
                pos = next;
                // With checkWords, the CRC covers each line on its own, padded with zeros. Lines
                // over 256 bytes abort with 0. Without it, the CRC covers the whole block,
                // including its CR.
                if (checkWords) {
                    if (line.size() > 256) {
                        return 0;
                    }
                    QByteArray padded = line;
                    // The padding reaches a multiple of 4, so a 10-byte line gets 2 zeros and an
                    // 8-byte line gets none.
                    padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
                    if (!padded.isEmpty()) {
                        crc = engine.Compute(padded.constData(), crc, int(padded.size()));
                    }
                }
                block += line;
                ++lines;
            }
            block.append(char(Cr));
            if (!checkWords) {
                crc = engine.Compute(block.constData(), crc, int(block.size()));
            }
            char command[32];
            // The command is the wake byte, FBLO 1;, the block size in decimal and ';'. The block
            // follows in the same write. For example, 1001 bytes give FBLO 1;1001;.
            std::snprintf(command, sizeof command, "%cFBLO 1;%d;", WakeUp, int(block.size()));
            if (!exchange(QByteArray(command), block)) {
                return 0;
            }
            Progress(callback, int(std::int64_t(pos) * 100 / text.size()), 2, 0);
        }
        char closing[32];
        // The CRC is printed as a signed decimal, so 0xFFFFFFFF goes out as -1.
        std::snprintf(closing, sizeof closing, "%cFVAL %d\r", WakeUp, std::int32_t(crc));
        if (!exchange(QByteArray(closing), QByteArray())) {
            return 0;
        }
        Progress(callback, 100, 2, 0);
        // Success returns the whole text size, and every failure returns 0. Here 0 is not an
        // offset, unlike the results of the other two senders.
        return int(text.size());
    });
}

} // namespace Device
