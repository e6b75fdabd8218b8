// Text commands on the instrument's files: listing, reading, writing,
// moving and deleting, and the short queries.
#include "device/ZvCommands.h"

#include "device/BodyBuffer.h"
#include "device/ZvCommandsGuard.h"
#include "platform/Ansi.h"
#include "platform/TextHelpers.h"
#include "streams/IoStream.h"

#include <cstdio>
#include <string_view>

namespace Device {

namespace {

// The instrument builds its command lines in fixed buffers; a line must fit
// together with its terminating NUL.
bool Fits(const QByteArray &line, int bufferSize)
{
    // A 255-byte line fits a 256-byte buffer; a 256-byte line does not, because the NUL needs one
    // more byte.
    return line.size() + 1 <= bufferSize;
}

QByteArray Quoted(const char *word, const QByteArray &path)
{
    // The result is the word, a blank and the path in double quotes, with no CR. For example, LOAD
    // and x.txt give LOAD "x.txt". The path is put in as given, so any escaping must already be
    // done.
    return QByteArray(word) + " \"" + path + '"';
}

// The 32-bit little-endian length and the data behind it, to go out in one
// write.
QByteArray LengthAndData(QByteArrayView data)
{
    const auto value = std::uint32_t(data.size());
    QByteArray out;
    out.reserve(data.size() + 4);
    // The length goes out low byte first, so 258 bytes of data are preceded by 02 01 00 00. Only
    // the low 32 bits of the size are kept.
    out.append(char(value)).append(char(value >> 8)).append(char(value >> 16)).append(char(value >> 24));
    out.append(data);
    return out;
}

} // namespace

QString CZvCommands::EscapePath(const QString &path)
{
    QString out = path;
    // Only backslashes are doubled, so C:\a becomes C:\\a. Quotes and all other characters pass
    // unchanged.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return out;
}

QString CZvCommands::EscapeLoginField(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        // A backslash or a double quote gets a backslash in front of it, so a"b becomes a\"b. The
        // extra 8 reserved characters only set the starting capacity.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            out.append(QLatin1Char('\\'));
        }
        out.append(c);
    }
    return out;
}

QByteArray CZvCommands::EncodePath(const QString &path, bool utf8) const
{
    const QString escaped = EscapePath(path);
    // Escaping comes before encoding, so the doubled backslashes appear in both the UTF-8 form and
    // the Ansi form.
    return utf8 ? escaped.toUtf8() : Ansi::FromUnicode(escaped);
}

bool CZvCommands::QueryId(QString &out, int timeoutMs)
{
    if (!SendTextCommand("@ID@", timeoutMs)) {
        return false;
    }
    // m_answer holds the answer left by SendTextCommand. It is read only after that call
    // succeeded.
    out = Ansi::ToUnicode(m_answer);
    return true;
}

bool CZvCommands::QueryPower(QString &out)
{
    if (!SendTextCommand("GPOW", 2000)) {
        return false;
    }
    out = Ansi::ToUnicode(m_answer);
    return true;
}

bool CZvCommands::RemoteLogout()
{
    return SendTextCommand("RLGO", 4000);
}

bool CZvCommands::GetScreenshot(std::uint8_t *buffer, std::uint32_t &size, std::uint16_t &header)
{
    // The size argument is the capacity of the buffer on entry and the received length on success.
    // Both inputs are checked before the link is touched.
    if (buffer == nullptr || size < 6) {
        return false;
    }
    return RunGuarded(false, [&] {
        DiscardInput();
        // Stale input is dropped and the wake byte is sent. The time-outs are then sized for 80000
        // bytes with factor 2. The value of the byte that answers the wake-up is not checked.
        if (!SendByte(WakeUp) || !SetTransferTimeouts(80000, 2)) {
            return false;
        }
        std::uint8_t reply = 0;
        if (!RecvByte(reply)) {
            return false;
        }
        static constexpr std::uint8_t command[] = {'S', 'S', Cr};
        if (!SendBytes(command, sizeof command)) {
            return false;
        }
        std::uint8_t h[2];
        if (!RecvExact(h, 2)) {
            return false;
        }
        // If the two bytes are the echoed command, in either case, the CR after them is consumed
        // and the next two bytes are read as the header.
        const bool echo = (h[0] == 'S' && h[1] == 'S') || (h[0] == 's' && h[1] == 's');
        if (echo) {
            std::uint8_t cr = 0;
            if (!RecvByte(cr) || !RecvExact(h, 2)) {
                return false;
            }
        }
        // The header is little-endian, so bytes 01 00 give 1. It is stored for the caller even
        // when it is not zero and the call fails.
        header = std::uint16_t(h[0] | h[1] << 8);
        if (header != 0) {
            return false;
        }
        std::uint32_t length = 0;
        // A length above the capacity is refused before any data is read, so at most the given
        // size is written into the buffer.
        if (!RecvU32(length) || length > size) {
            return false;
        }
        if (!RecvExact(buffer, length)) {
            return false;
        }
        size = length;
        return true;
    });
}

bool CZvCommands::ListDirectory(unsigned short id, QString &out)
{
    // Cleared first, so every failure leaves the output empty.
    out.clear();
    return RunGuarded(false, [&] {
        std::int32_t oldRead = 0;
        std::int32_t oldWrite = 0;
        // The old time-outs are restored after the query, whether it succeeded or not, but only if
        // reading them worked.
        const bool saved = m_stream->GetTimeouts(oldRead, oldWrite);
        char command[16];
        // The id is written as four upper-case hex digits, so id 10 gives DIRS 000A.
        std::snprintf(command, sizeof command, "DIRS %04X", unsigned(id));
        QByteArray answer;
        const int n = QueryTextWith(QByteArrayView(command), answer, int(MaxListing), int(ListingGatherMs),
                                    &CZvCommands::ReadListingBytes, false);
        if (saved) {
            m_stream->SetTimeouts(oldRead, oldWrite);
        }
        // The answer must be eight hex digits, then ';', then the listing. A count outside 1 to
        // MaxListing is refused.
        if (n < 1 || std::uint32_t(n) > MaxListing || answer.size() < 9 || answer[8] != ';') {
            return false;
        }
        std::uint8_t header[4];
        if (ParseHexBytes(std::string_view(answer.constData(), 8), 8, header) != 4) {
            return false;
        }
        // The header is big-endian, so 0000001A announces 26 units.
        const std::uint32_t announced =
            std::uint32_t(header[0]) << 24 | std::uint32_t(header[1]) << 16 | std::uint32_t(header[2]) << 8 | header[3];
        const QByteArrayView body = QByteArrayView(answer).sliced(9);
        QString listing = m_utf8 ? QString::fromUtf8(body) : Ansi::ToUnicode(body);
        // The header counts UTF-16 units of the decoded listing.
        if (std::uint32_t(listing.size()) != announced) {
            return false;
        }
        // The count check above includes this trailing ';'. For example, a;b; is announced as 4
        // and handed out as a;b.
        if (listing.endsWith(QLatin1Char(';'))) {
            listing.chop(1);
        }
        out = listing;
        return true;
    });
}

bool CZvCommands::ReceiveBody(StreamIO::CIoStream *dest, std::uint32_t factor)
{
    std::uint32_t length = 0;
    // Zero and lengths above MaxBody are refused before the time-outs are set or anything is
    // allocated.
    if (!RecvU32(length) || length < 1 || length > MaxBody) {
        return false;
    }
    if (!SetTransferTimeouts(length, factor)) {
        return false;
    }
    // One heap block of the announced size, bounded above before; left
    // uninitialised, as the body overwrites all of it.
    const CBodyBuffer body(length);
    if (body.Data() == nullptr || !RecvExact(body.Data(), length)) {
        return false;
    }
    // A short write to the destination fails the call, but the body has already been taken off the
    // link.
    return dest->Write(body.Data(), length) == length;
}

bool CZvCommands::ReadFile(StreamIO::CIoStream *dest, const QString &path)
{
    if (path.isEmpty() || dest == nullptr) {
        return false;
    }
    QByteArray line;
    // In UTF-8 mode the path goes out unquoted and is capped at MaxUtf8LoadPath bytes. In the
    // other mode it is quoted.
    if (m_utf8) {
        const QByteArray encoded = EncodePath(path, true);
        if (encoded.size() > MaxUtf8LoadPath) {
            return false;
        }
        line = "LOAD " + encoded + char(Cr);
    } else {
        line = Quoted("LOAD", EncodePath(path, false)) + char(Cr);
    }
    // The size check covers the whole line, including its CR, plus a NUL.
    if (!Fits(line, FileCommandBuffer)) {
        return false;
    }
    return RunGuarded(false, [&] {
        if (!dest->IsOpen() || !SetLineEndMode(false, false)) {
            return false;
        }
        // WakeInstrument drops stale input, sends the wake byte and waits for one reply byte.
        if (!WakeInstrument()) {
            return false;
        }
        // The line carries its CR; no answer line comes, the body does.
        if (!SendBytes(line)) {
            return false;
        }
        return ReceiveBody(dest, 2);
    });
}

bool CZvCommands::RequestFile(const QString &path, StreamIO::CIoStream *dest)
{
    if (dest == nullptr || path.isEmpty()) {
        return false;
    }
    // REQF always sends the path as UTF-8, whatever m_utf8 says. The path goes out with a length
    // prefix instead of quotes.
    const QByteArray encoded = EncodePath(path, true);
    if (encoded.isEmpty() || !Fits(encoded, FileCommandBuffer)) {
        return false;
    }
    return RunGuarded(false, [&] {
        if (!dest->IsOpen()) {
            return false;
        }
        SetLineEndMode(false, false);
        // The order is fixed: the REQF command and its answer, then the length-prefixed path in
        // one write, then one 'y' or 'Y' within 4000 ms, then the body.
        if (!SendTextCommand("REQF", 6000)) {
            return false;
        }
        const auto length = std::uint32_t(encoded.size());
        if (!SetTransferTimeouts(length, 2)) {
            return false;
        }
        if (!SendBytes(LengthAndData(encoded))) {
            return false;
        }
        if (!SetTimeouts(4000, 4000)) {
            return false;
        }
        std::uint8_t ack = 0;
        if (!RecvByte(ack) || (ack != 'y' && ack != 'Y')) {
            return false;
        }
        return ReceiveBody(dest, 2);
    });
}

bool CZvCommands::UploadFile(const QString &path, StreamIO::CIoStream *src)
{
    if (src == nullptr || path.isEmpty()) {
        return false;
    }
    const QByteArray line = Quoted("SAVE", EncodePath(path, false));
    if (!Fits(line, FileCommandBuffer)) {
        return false;
    }
    return RunGuarded(false, [&] {
        if (!src->IsOpen()) {
            return false;
        }
        // Checked before the command, so that a refused source leaves the
        // instrument waiting for nothing.
        const std::uint32_t length = src->GetLength();
        if (length < 1 || length > MaxUpload) {
            return false;
        }
        SetLineEndMode(false, false);
        if (!SendTextCommand(line, 6000)) {
            return false;
        }
        // The whole source is held in memory, so that the length and the data go out in one write.
        QByteArray body(qsizetype(length), Qt::Uninitialized);
        if (src->Read(body.data(), length) != length) {
            return false;
        }
        if (!SetTransferTimeouts(length, 2)) {
            return false;
        }
        if (!SendBytes(LengthAndData(body))) {
            return false;
        }
        std::uint8_t ack[2] = {0, 0};
        // Only the first of the two answer bytes is judged. The time-outs go back to 4000 ms
        // whether the upload succeeded or not.
        const bool ok = RecvExact(ack, 2) && (ack[0] == 'y' || ack[0] == 'Y');
        SetTimeouts(4000, 4000);
        return ok;
    });
}

bool CZvCommands::CreateEmptyFile(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray line = Quoted("SAVE", EncodePath(path, false));
    if (!Fits(line, FileCommandBuffer)) {
        return false;
    }
    return RunGuarded(false, [&] {
        if (!SendTextCommand(line, 6000) || !SetTimeouts(6000, 6000)) {
            return false;
        }
        // A zero length with no data after it asks the instrument for an empty file.
        static constexpr std::uint8_t zero[4] = {0, 0, 0, 0};
        if (!SendBytes(zero, 4)) {
            return false;
        }
        std::uint8_t ack[2] = {0, 0};
        const bool ok = RecvExact(ack, 2) && (ack[0] == 'y' || ack[0] == 'Y');
        SetTimeouts(4000, 4000);
        return ok;
    });
}

bool CZvCommands::MoveFile(const QString &from, const QString &to)
{
    // The 256 limit applies to each name in UTF-16 units, before escaping and encoding.
    if (from.isEmpty() || from.size() > 256 || to.isEmpty() || to.size() > 256) {
        return false;
    }
    // The line takes the form MOVF "from";"to". Both names are always Ansi-encoded.
    const QByteArray line = Quoted("MOVF", EncodePath(from, false)) + ";\"" + EncodePath(to, false) + '"';
    if (!Fits(line, MoveCommandBuffer)) {
        return false;
    }
    return SendTextCommand(line, 10000);
}

bool CZvCommands::DeleteFile(const QString &path)
{
    // Encoded as the listing was, so that a name the instrument listed in
    // UTF-8 names the same file when it comes back.
    const QByteArray line = Quoted("DELF", EncodePath(path, m_utf8));
    if (!Fits(line, FileCommandBuffer)) {
        return false;
    }
    SetLineEndMode(false, false);
    return SendTextCommand(line, 6000);
}

} // namespace Device
