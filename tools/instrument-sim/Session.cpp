/*
 * Serves one connection to the simulated instrument, reading bytes and dispatching text commands
 * and binary frames until the link closes. Run sorts each leading byte: DLE starts a text line
 * answered through Answer, bytes 0xC0 to 0xEF start a frame whose value above 0xC0 gives its
 * payload length, and anything else is logged as junk. Every command is logged, and then a fault
 * queued on the Instrument under its name may silence, distort or refuse the answer. File commands
 * act on the shared Instrument's tree, while update frames store a key block and data blocks there
 * and program them. m_timeoutMs is refreshed before each command and bounds every wait inside it.
 */
#include "tools/instrument-sim/Session.h"

#include "platform/Ansi.h"
#include "tools/instrument-sim/Checksums.h"
#include "tools/instrument-sim/Instrument.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace InstrumentSim {

namespace {

constexpr char kDle = 0x10;
constexpr char kCr = 0x0D;
// A text line longer than this is dropped as junk.
constexpr qsizetype kMaxLine = 8192;
constexpr quint32 kHugeLength = 0x8000001; // one byte above what a body may be
// Largest path length REQF accepts.
constexpr quint32 kMaxPath = 0x10000;
// Largest SAVE body accepted; a bigger one is answered "n" without being read.
constexpr quint32 kMaxUpload = 0x500000;
// Largest update transfer accepted, 64 MiB.
constexpr quint32 kMaxTransfer = 64u << 20;
// Disk files are read and sent in pieces of at most 1 MiB.
constexpr qint64 kBodyChunk = 1 << 20;
// Milliseconds passed to Trickle when a Trickle fault slows an answer.
constexpr int kTrickleGapMs = 20;
const QByteArray kOk = QByteArrayLiteral("OK");
const QByteArray kQuestion = QByteArrayLiteral("?");
const QByteArray kResyncPayload = QByteArray::fromHex("0005555AAAAFFFF0");
const QByteArray kUnknown = QByteArrayLiteral("\xF3"); // status: command not known

// Little-endian, low byte first: Le(0x010203, 3) gives 03 02 01.
QByteArray Le(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

quint32 FromLe(const char *p, int bytes)
{
    quint32 value = 0;
    // Builds from the last byte down, so p[0] ends up as the lowest byte.
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    }
    return value;
}

QString Hex(int byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

// Paths in commands carry every backslash doubled, and a quoted text its
// quotes escaped; a lone backslash is taken as it stands.
QByteArray Unescape(QByteArrayView text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a backslash before another backslash or a quote escapes: a\\b becomes a\b, while \x
        // stays \x.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// The quoted text that starts at pos, unescaped; pos ends after the closing
// quote. False when there is no quote at pos or no closing one.
bool TakeQuoted(const QByteArray &text, qsizetype &pos, QByteArray &out)
{
    if (pos >= text.size() || text[pos] != '"') {
        return false;
    }
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        // An escaped character is skipped, so an escaped quote does not end the text.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == '"') {
            out = Unescape(QByteArrayView(text).sliced(pos + 1, i - pos - 1));
            pos = i + 1;
            return true;
        }
    }
    return false;
}

void SkipBlanks(const QByteArray &text, qsizetype &pos)
{
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
}

bool IsFrameStart(unsigned char byte)
{
    return byte == kDle || (byte >= 0xC0 && byte <= 0xEF);
}

} // namespace

Session::Session(Instrument &instrument, int fd, int stopFd, int id)
    : m_instrument(instrument), m_io(fd, stopFd), m_id(id), m_timeoutMs(instrument.GetConfig().midCommandTimeoutMs)
{
}

void Session::Run()
{
    while (m_io.IsOpen()) {
        // Waits without a timeout for the first byte of the next command.
        const int byte = m_io.GetByte(-1);
        if (byte < 0) {
            return;
        }
        // Read again per command, so a configuration change takes effect from the next command on
        // this connection.
        m_timeoutMs = m_instrument.GetConfig().midCommandTimeoutMs;
        if (byte == kDle) {
            TextCommand();
        } else if (IsFrameStart(static_cast<unsigned char>(byte))) {
            Frame(static_cast<unsigned char>(byte));
        } else {
            QByteArray junk(1, static_cast<char>(byte));
            // Junk runs up to the next byte that could start a command, but only over bytes
            // already buffered, so logging it never waits.
            while (m_io.HasBuffered() && !IsFrameStart(m_io.PeekBuffered())) {
                junk += static_cast<char>(m_io.GetByte(0));
            }
            Junk(junk);
        }
    }
}

void Session::Junk(const QByteArray &bytes)
{
    m_instrument.Log(QStringLiteral("junk"), bytes, m_id);
}

// ---------------------------------------------------------------- text

void Session::TextCommand()
{
    // Each DLE is echoed to wake the host unless a "DLE" fault silences it, and every echo uses up
    // one count of that fault.
    const auto wake = [this] {
        if (m_instrument.TakeFault(QStringLiteral("DLE")) != Fault::Silence) {
            m_io.Write(&kDle, 1);
        }
    };
    wake();
    QByteArray raw(1, kDle);
    QByteArray text;
    for (;;) {
        const int c = m_io.GetByte(m_timeoutMs);
        if (c < 0) {
            Junk(raw);
            return;
        }
        if (c == kDle) { // the host gave up on the line and wakes us again
            if (raw.size() > 1) {
                Junk(raw);
            }
            wake();
            // The partial line is dropped, and reading starts over.
            raw = QByteArray(1, kDle);
            text.clear();
            continue;
        }
        raw += static_cast<char>(c);
        if (c == kCr) {
            break;
        }
        text += static_cast<char>(c);
        // The test comes after appending, so a line of exactly kMaxLine bytes passes and one byte
        // more is dropped.
        if (text.size() > kMaxLine) {
            Junk(raw);
            return;
        }
    }

    const qsizetype blank = text.indexOf(' ');
    // The command word is upper-cased, so commands match without regard to case; the arguments
    // keep their bytes.
    const QString command = QString::fromLatin1(blank < 0 ? text : text.left(blank)).toUpper();
    const QByteArray args = blank < 0 ? QByteArray() : text.mid(blank + 1);
    // Logged before the fault is taken, so silenced commands still show in the log.
    m_instrument.Log(command, raw, m_id);
    const Fault fault = m_instrument.TakeFault(command);
    if (fault == Fault::Silence) {
        return;
    }
    if (fault == Fault::Question) {
        Answer(command, kQuestion, fault);
        return;
    }

    // A bare DLE CR gets an empty answer.
    if (command.isEmpty()) {
        Answer(command, {}, fault);
    } else if (command == u"EC?") {
        Answer(command, m_instrument.CrLf() ? QByteArrayLiteral("EC1") : QByteArrayLiteral("EC0"), fault);
    } else if (command == u"EC0") {
        // Switched before the answer, so the answer is already CR-framed.
        m_instrument.SetCrLf(false);
        AnswerCr(kOk);
    } else if (command == u"EC1") {
        // The host still reads this answer up to CR, but the mode is switched
        // before it goes out: a command sent once the host has it, on this
        // connection or another, must already be served in CR LF mode.
        m_instrument.SetCrLf(true);
        AnswerCr(kOk);
    } else if (command == u"@ID@" || command == u"ID") {
        Identity(command, fault);
    } else if (command == u"GPOW") {
        const Config config = m_instrument.GetConfig();
        Answer(command,
               Ansi::FromUnicode(config.battery) + QByteArrayLiteral(";87;0;31;0;0;") +
                   Ansi::FromUnicode(config.powerSource) + ';',
               fault);
    } else if (command == u"DIRS") {
        ListDirectory(command, fault);
    } else if (command == u"REQF") {
        RequestFile(fault);
    } else if (command == u"LOAD") {
        LoadFile(args, fault);
    } else if (command == u"DELF") {
        DeleteFile(command, args, fault);
    } else if (command == u"SAVE") {
        SaveFile(command, args, fault);
    } else if (command == u"MOVF") {
        MoveFile(command, args, fault);
    } else if (command == u"RLGI") {
        Login(command, args, fault);
    } else if (command == u"RLGO") {
        m_instrument.ClearLogin();
        Answer(command, kOk, fault);
    } else {
        Answer(command, kQuestion, fault);
    }
}

void Session::Answer(const QString &command, const QByteArray &answer, Fault fault)
{
    // In CR LF mode the instrument echoes the command word and a blank.
    const QByteArray framed =
        m_instrument.CrLf() || fault == Fault::CrLf ? command.toLatin1() + ' ' + answer + "\r\n" : answer + kCr;
    if (fault == Fault::Trickle) {
        m_io.Trickle(framed, kTrickleGapMs);
    } else {
        m_io.Write(framed);
    }
}

void Session::AnswerCr(const QByteArray &answer)
{
    // Ignores the line mode, which suits EC0 and EC1, whose answers always end in CR.
    m_io.Write(answer + kCr);
}

void Session::Identity(const QString &command, Fault fault)
{
    const Config c = m_instrument.GetConfig();
    QStringList fields;
    // ID gives the name, application version and serial number. @ID@ returns a configured answer
    // verbatim when there is one, and otherwise ten fields.
    if (command == u"ID") {
        fields = {c.name, c.appVersion, c.serialNumber};
    } else if (c.identityAnswer) {
        Answer(command, *c.identityAnswer, fault);
        return;
    } else {
        fields = {c.name,      c.hardwareRevision,  c.serialNumber,      c.signature,    c.appVersion,
                  c.osVersion, c.bootloaderVersion, c.multimediaVersion, c.localization, c.timezoneId};
    }
    QByteArray line;
    for (const QString &field : fields) {
        // Each field ends with ';', the last one included.
        line += Ansi::FromUnicode(field) + ';';
    }
    Answer(command, line, fault);
}

void Session::ListDirectory(const QString &command, Fault fault)
{
    const QString listing = m_instrument.Listing();
    const QByteArray bytes = m_instrument.Utf8() ? listing.toUtf8() : Ansi::FromUnicode(listing);
    // The header counts UTF-16 units of the decoded listing, not bytes.
    const qsizetype units = listing.size() + (fault == Fault::BadHeader ? 1 : 0);
    // A listing of 300 units gives the header 0000012C; followed by the bytes. A BadHeader fault
    // overstates the count by one.
    Answer(command, QByteArray::number(units, 16).toUpper().rightJustified(8, '0') + ';' + bytes, fault);
}

bool Session::AcceptAndReadLength(const QString &command, bool accepted, Fault fault, QByteArray &raw, quint32 &length)
{
    // A refusal answers "?" and reads nothing more. On acceptance, "OK" goes out before the four
    // length bytes are awaited.
    if (!accepted) {
        Answer(command, kQuestion, fault);
        return false;
    }
    Answer(command, kOk, fault);
    return ReadLength(raw, length);
}

bool Session::ReadLength(QByteArray &raw, quint32 &length)
{
    raw = QByteArray(4, 0);
    if (!m_io.Read(raw.data(), 4, m_timeoutMs)) {
        return false;
    }
    length = FromLe(raw.constData(), 4);
    return true;
}

QString Session::DecodePath(const QByteArray &bytes, bool utf8, bool strict) const
{
    if (utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        // Strict decoding keeps text with replacement characters, so a malformed path matches no
        // entry. Otherwise invalid UTF-8 falls back to the 8-bit code page.
        if (strict || !decoder.hasError()) {
            return text; // with replacement characters no entry has
        }
    }
    return Ansi::ToUnicode(bytes);
}

void Session::RequestFile(Fault fault)
{
    QByteArray raw;
    quint32 length = 0;
    // REQF is accepted only by firmware newer than 2.2.0.0.
    if (!AcceptAndReadLength(QStringLiteral("REQF"), m_instrument.NewFirmware(), fault, raw, length)) {
        return;
    }
    // A zero or oversized length gets "n" without the path being read.
    if (length == 0 || length > kMaxPath) {
        m_instrument.Log(QStringLiteral("REQF.path"), raw, m_id);
        m_io.Write("n", 1);
        return;
    }
    QByteArray path(length, 0);
    if (!m_io.Read(path.data(), length, m_timeoutMs)) {
        Junk(raw);
        return;
    }
    m_instrument.Log(QStringLiteral("REQF.path"), raw + path, m_id);
    // REQF paths are unescaped and then always decoded strictly as UTF-8.
    const auto body = m_instrument.FileBody(DecodePath(Unescape(path), true, true));
    // A Refuse fault answers as if the file did not exist.
    if (!body || fault == Fault::Refuse) {
        m_io.Write("n", 1);
        return;
    }
    // "y" precedes the length and body. If a disk file cannot be opened, "n" goes out in its
    // place.
    SendBody(QByteArrayLiteral("y"), *body, fault, QByteArrayLiteral("n"));
}

void Session::LoadFile(const QByteArray &args, Fault fault)
{
    // "LOAD \"path\"" carries the path in the 8-bit code page, "LOAD path"
    // (no quotes) in UTF-8.
    QByteArray path;
    qsizetype pos = 0;
    std::optional<DeviceTree::Body> body;
    // An unquoted argument is unescaped and decoded strictly as UTF-8. A quoted path, already
    // unescaped by TakeQuoted, is decoded according to Utf8(). An opening quote without a closing
    // one leaves body empty.
    if (!args.startsWith('"')) {
        body = m_instrument.FileBody(DecodePath(Unescape(args), true, true));
    } else if (TakeQuoted(args, pos, path)) {
        body = m_instrument.FileBody(DecodePath(path, m_instrument.Utf8()));
    }
    if (!body || fault == Fault::Refuse) {
        // For LOAD, a missing file is four zero length bytes.
        m_io.Write(Le(0, 4)); // no such file: an empty body
        return;
    }
    SendBody({}, *body, fault, Le(0, 4));
}

bool Session::SendBody(const QByteArray &prefix, const DeviceTree::Body &body, Fault fault, const QByteArray &refusal)
{
    QFile file(body.diskPath);
    qint64 size = body.data.size();
    if (!body.diskPath.isEmpty()) {
        if (!file.open(QIODevice::ReadOnly)) {
            // Only the refusal is written; the prefix does not go out.
            return m_io.Write(refusal);
        }
        size = file.size();
    }
    if (fault == Fault::ZeroLength) {
        // ZeroLength and HugeLength send only the prefix and a length, with no body.
        return m_io.Write(prefix + Le(0, 4));
    }
    if (fault == Fault::HugeLength) {
        return m_io.Write(prefix + Le(kHugeLength, 4));
    }
    const bool cut = fault == Fault::Truncate || fault == Fault::Reset;
    // The header still announces the full size, so a cut body ends short. A 10-byte file under
    // Truncate announces 10, sends 5, then closes the connection; Reset resets it instead.
    const qint64 limit = cut ? size / 2 : size;
    // The acknowledgement and the length go out with the first part of the
    // body, so that a short file is one write.
    QByteArray head = prefix + Le(static_cast<quint32>(size), 4);
    bool ok = true;
    if (body.diskPath.isEmpty()) {
        // A memory body sends its first 1 MiB with the head and the rest in one further write.
        const qint64 first = std::min(kBodyChunk, limit);
        head += QByteArrayView(body.data.constData(), first);
        ok = m_io.Write(head) && m_io.Write(body.data.constData() + first, static_cast<std::size_t>(limit - first));
    } else {
        QByteArray chunk = file.read(std::min(kBodyChunk, limit));
        // A short read fails the send. The loop then reads further pieces of at most 1 MiB until
        // limit is reached.
        ok = chunk.size() == std::min(kBodyChunk, limit) && m_io.Write(head + chunk);
        for (qint64 sent = chunk.size(); ok && sent < limit; sent += chunk.size()) {
            chunk = file.read(std::min(kBodyChunk, limit - sent));
            ok = !chunk.isEmpty() && m_io.Write(chunk);
        }
    }
    if (fault == Fault::Truncate) {
        m_io.Close();
    } else if (fault == Fault::Reset) {
        m_io.Reset();
    }
    // A cut transfer reports failure even when every write succeeded.
    return ok && !cut;
}

void Session::DeleteFile(const QString &command, const QByteArray &args, Fault fault)
{
    QByteArray path;
    qsizetype pos = 0;
    // A missing quote, a Refuse fault, a refused path or a path naming nothing all answer "?". A
    // RefuseNonEmpty fault makes a non-empty folder refuse deletion.
    const bool ok = TakeQuoted(args, pos, path) && fault != Fault::Refuse &&
                    m_instrument.Delete(DecodePath(path, m_instrument.Utf8(), true), fault == Fault::RefuseNonEmpty);
    Answer(command, ok ? kOk : kQuestion, fault);
}

void Session::SaveFile(const QString &command, const QByteArray &args, Fault fault)
{
    QByteArray path;
    qsizetype pos = 0;
    QByteArray raw;
    quint32 length = 0;
    // Without a quoted path the answer is "?" and no length is read.
    if (!AcceptAndReadLength(command, TakeQuoted(args, pos, path), fault, raw, length)) {
        return;
    }
    m_instrument.Log(QStringLiteral("SAVE.data"), raw, m_id);
    // The length is logged first, and too large a length is answered "n\r" without reading the
    // data.
    if (length > kMaxUpload) {
        m_io.Write("n\r", 2);
        return;
    }
    QByteArray data(length, 0);
    // On a timeout nothing is saved and no answer goes out.
    if (!m_io.Read(data.data(), length, m_timeoutMs)) {
        return;
    }
    const bool ok = fault != Fault::Refuse && m_instrument.Save(DecodePath(path, m_instrument.Utf8()), data);
    // Ignores the line mode: y or n, then CR.
    m_io.Write(ok ? "y\r" : "n\r", 2);
}

void Session::MoveFile(const QString &command, const QByteArray &args, Fault fault)
{
    QByteArray from;
    QByteArray to;
    qsizetype pos = 0;
    // The form is "from";"to" with no blank around the ';'.
    bool ok = TakeQuoted(args, pos, from) && pos < args.size() && args[pos] == ';';
    ++pos;
    ok = ok && TakeQuoted(args, pos, to) && fault != Fault::Refuse;
    const bool utf8 = m_instrument.Utf8();
    ok = ok && m_instrument.Move(DecodePath(from, utf8), DecodePath(to, utf8));
    Answer(command, ok ? kOk : kQuestion, fault);
}

void Session::Login(const QString &command, const QByteArray &args, Fault fault)
{
    // "user"; "password"[; 8 hex digits], both quoted and escaped.
    QByteArray user;
    QByteArray password;
    LoginAttempt attempt;
    qsizetype pos = 0;
    bool ok = TakeQuoted(args, pos, user);
    SkipBlanks(args, pos);
    // Blanks are allowed around the ';'. pos advances only when a byte is there to test.
    ok = ok && pos < args.size() && args[pos++] == ';';
    SkipBlanks(args, pos);
    ok = ok && TakeQuoted(args, pos, password);
    SkipBlanks(args, pos);
    // Anything after the password must be ';' followed by exactly eight hex digits.
    if (ok && pos < args.size()) {
        ok = args[pos++] == ';';
        SkipBlanks(args, pos);
        const QByteArray hex = args.mid(pos);
        ok = ok && hex.size() == 8 && std::all_of(hex.begin(), hex.end(), [](char h) {
                 return std::isxdigit(static_cast<unsigned char>(h)) != 0;
             });
        attempt.hasValue = true;
        // Parsed as hex, so 0000002A gives 42.
        attempt.value = hex.toUInt(nullptr, 16);
    }
    if (!ok) {
        Answer(command, kQuestion, fault);
        return;
    }
    attempt.user = Ansi::ToUnicode(user);
    attempt.password = Ansi::ToUnicode(password);
    // The attempt is recorded before the flags are worked out, whatever the password.
    m_instrument.SetLogin(attempt);

    const Config c = m_instrument.GetConfig();
    int flags = 0;
    // Flags are 1 when a password is configured, plus 4 when it matched, plus 2 for a super user.
    // A matching password without super user gives 5, and a configured loginFlags replaces the
    // computed value.
    if (!c.password.isEmpty()) {
        flags |= 0x01;
        if (attempt.password == c.password) {
            flags |= 0x04;
        }
    }
    if (c.superUser) {
        flags |= 0x02;
    }
    Answer(command, Ansi::FromUnicode(c.user) + ';' + QByteArray::number(c.loginFlags.value_or(flags)), fault);
}

// ---------------------------------------------------------------- binary

void Session::ShortAnswer(const QByteArray &data, Fault fault)
{
    // Normally prefixes a count byte. Status sends the status byte alone, and BadCount claims one
    // byte fewer and drops the last: data 01 02 03 goes out as 02 01 02.
    switch (fault) {
    case Fault::Silence: return;
    case Fault::Status: m_io.Write(kUnknown); return;
    case Fault::BadCount: m_io.Write(static_cast<char>(data.size() - 1) + data.left(data.size() - 1)); return;
    default: m_io.Write(static_cast<char>(data.size()) + data);
    }
}

void Session::RawAnswer(const QByteArray &bytes, Fault fault)
{
    if (fault != Fault::Silence) {
        m_io.Write(bytes);
    }
}

int Session::ChecksumSize(int flags, bool both)
{
    // Bit 0 of flags selects CRC-16 and bit 1 CRC-32. Unless both is set, only one is used, CRC-16
    // first: flags 3 gives 2 bytes, or 6 with both.
    const int crc16 = (flags & 1) ? 2 : 0;
    const int crc32 = (flags & 2) && (both || !crc16) ? 4 : 0;
    return crc16 + crc32;
}

Session::Check Session::ReadChecked(qsizetype length, int flags, bool both, QByteArray &wire)
{
    // The buffer holds the data followed by its checksums.
    wire.resize(length + ChecksumSize(flags, both));
    return ReadChecked(wire.data(), length, flags, both);
}

Session::Check Session::ReadChecked(char *wire, qsizetype length, int flags, bool both)
{
    // Lost means the data and sums did not all arrive in time.
    if (!m_io.Read(wire, static_cast<std::size_t>(length + ChecksumSize(flags, both)), m_timeoutMs)) {
        return Check::Lost;
    }
    const QByteArrayView data(wire, length);
    const char *sum = wire + length;
    bool good = true;
    if (flags & 1) {
        // Sums come little-endian, CRC-16 first when both are present.
        good = FromLe(sum, 2) == Checksum::Crc16Arc(data);
        sum += 2;
    }
    if ((flags & 2) && (both || !(flags & 1))) {
        good = good && FromLe(sum, 4) == Checksum::Crc32(data);
    }
    return good ? Check::Good : Check::Bad;
}

void Session::Frame(unsigned char first)
{
    const Config c = m_instrument.GetConfig();
    // For example, 0xC3 means three payload bytes follow the code byte, and 0xC0 means none.
    const int n = first - 0xC0;
    QByteArray raw(1, static_cast<char>(first));
    const int code = m_io.GetByte(m_timeoutMs);
    if (code < 0) {
        Junk(raw);
        return;
    }
    raw += static_cast<char>(code);
    QByteArray payload(n, 0);
    if (n > 0 && !m_io.Read(payload.data(), n, m_timeoutMs)) {
        Junk(raw);
        return;
    }
    raw += payload;
    const int sub = n > 0 ? static_cast<unsigned char>(payload[0]) : -1;
    // F4 and F8 frames are named with their first payload byte as a sub-code, as in F4.10; other
    // codes are named by the code alone.
    QString command = Hex(code);
    if ((code == 0xF4 || code == 0xF8) && n > 0) {
        command += u'.' + Hex(sub);
    }

    if (command == u"F8.00" && n == 1) { // key block: 128 bytes and a checksum follow the frame
        QByteArray wire;
        // The key block carries a single sum, CRC-16 when the configuration enables it.
        const Check check = ReadChecked(128, c.transferChecksum, false, wire);
        if (check == Check::Lost) {
            Junk(raw);
            return;
        }
        m_instrument.Log(command, raw + wire, m_id);
        const Fault fault = m_instrument.TakeFault(command);
        // Answers 0 when the block is stored, and 1 on a bad checksum or a Nak fault.
        const bool good = check == Check::Good && fault != Fault::Nak;
        if (good) {
            m_instrument.SetKeyBlock(wire.left(128));
        }
        RawAnswer(QByteArray(1, good ? 0 : 1), fault);
        return;
    }

    // Logged before the fault is taken, as with text commands.
    m_instrument.Log(command, raw, m_id);
    const Fault fault = m_instrument.TakeFault(command);
    // A 6-byte F8.01 is a single transfer and a 9-byte one is chunked; both are handled before any
    // scripted answer.
    if (command == u"F8.01" && n == 6) {
        SingleTransfer(payload, fault);
        return;
    }
    if (command == u"F8.01" && n == 9) {
        ChunkedTransfer(payload, fault);
        return;
    }
    // A scripted answer replaces the built-in one for every frame below this point.
    if (const auto scripted = m_instrument.ScriptedAnswer(command)) {
        RawAnswer(*scripted, fault);
        return;
    }

    const int arg = n > 1 ? static_cast<unsigned char>(payload[1]) : -1;
    // Silence and Status faults also skip the state change, so an unanswered command does not take
    // effect.
    const bool applied = fault != Fault::Silence && fault != Fault::Status;
    if (command == u"F1" && n == 0) {
        ShortAnswer(Le(c.hardwareId, 4), fault);
    } else if (command == u"F6" && payload == kResyncPayload) {
        RawAnswer(QByteArrayLiteral("\xF0"), fault);
    } else if ((command == u"F4.10" || command == u"F4.11") && n == 2) {
        if (applied) {
            // Sub-code 0x10 locks for arg seconds and 0x11 unlocks; 0 seconds never runs out.
            m_instrument.SetRemoteLock(sub == 0x10, arg);
        }
        ShortAnswer(QByteArray(1, 0), fault);
    } else if (command == u"F4.12" && n == 2) {
        // mode control: no answer
    } else if (command == u"F4.00" && n == 2) {
        ShortAnswer(QByteArray(1, 1), fault);
    } else if (command == u"F4.01" && n == 2) {
        // Answers 1 when the instrument is already in the mode asked about.
        ShortAnswer(QByteArray(1, m_instrument.OperatingMode() == arg ? 1 : 0), fault);
    } else if (command == u"F4.03" && n == 2) {
        ShortAnswer(Le(c.switchTimeMs, 3), fault);
    } else if (command == u"F4.02" && n == 2) {
        // Mode 4 restarts the instrument, which comes back in mode 12.
        if (applied) {
            // Applied without any answer going out.
            m_instrument.SetOperatingMode(arg == 4 ? 12 : arg);
        }
    } else if (command == u"F8.04" && n == 1) {
        ShortAnswer(Le(c.programTimeMs, 3), fault);
    } else if (command == u"F8.03" && n == 1) {
        ShortAnswer(Le(c.secondStepTimeMs, 3), fault);
    } else if (command == u"F8.02" && n == 1) {
        // Holds this connection for the configured programming time before answering.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.programTimeMs));
        // Fails when no block has arrived since the last programming, or under a Nak fault.
        const bool programmed = fault != Fault::Nak && m_instrument.ProgramBlock();
        RawAnswer(QByteArray(1, programmed ? 0 : 1), fault);
    } else {
        RawAnswer(kUnknown, fault);
    }
}

void Session::SingleTransfer(const QByteArray &payload, Fault fault)
{
    // A non-zero second payload byte turns on the configured checksums; the size is the next four
    // bytes, little-endian.
    const int flags = payload[1] ? m_instrument.GetConfig().transferChecksum : 0;
    const quint32 size = FromLe(payload.constData() + 2, 4);
    if (size == 0 || size > kMaxTransfer) {
        // Answered 1 without reading any data.
        RawAnswer(QByteArray(1, 1), fault);
        return;
    }
    QByteArray wire;
    const Check check = ReadChecked(size, flags, false, wire);
    if (check == Check::Lost) {
        // Nothing is answered when the data times out.
        return;
    }
    const bool good = check == Check::Good && fault != Fault::Nak;
    if (good) {
        // Only the data is stored, without its checksums.
        m_instrument.AddBlock(wire.left(size));
    }
    RawAnswer(QByteArray(1, good ? 0 : 1), fault);
}

void Session::ChunkedTransfer(const QByteArray &payload, Fault fault)
{
    const int flags = payload[1] ? m_instrument.GetConfig().transferChecksum : 0;
    const quint32 total = FromLe(payload.constData() + 2, 4);
    // total is four bytes and the chunk size three, both little-endian.
    const quint32 chunk = FromLe(payload.constData() + 6, 3);
    if (total == 0 || chunk == 0 || total > kMaxTransfer) {
        // Status 2 answers a header with a zero size or too large a total.
        RawAnswer(QByteArray(1, 2), fault);
        return;
    }
    // The chunks are read in place, each one's checksums into the room the
    // next one then takes: a block of megabytes is neither grown nor copied.
    const int sums = ChecksumSize(flags, true);
    // Sized for total plus one set of sums: each chunk's sums are overwritten by the next chunk,
    // and the last chunk's sums land in the extra room.
    QByteArray block(qsizetype(total) + sums, Qt::Uninitialized);
    // A Resend fault asks for the first chunk again, once.
    bool askAgain = fault == Fault::Resend;
    for (qsizetype done = 0; done < qsizetype(total);) {
        // For example, total 10 with chunk 4 reads 4, 4 and then 2 bytes.
        const qsizetype length = std::min<qsizetype>(chunk, total - done);
        char *wire = block.data() + done;
        Check check = ReadChecked(wire, length, flags, true);
        if (check == Check::Lost) {
            return;
        }
        if (fault == Fault::Silence || fault == Fault::Nak) {
            // The transfer is given up; the host resynchronises.
            RawAnswer(QByteArray(1, 2), fault);
            return;
        }
        // A chunk is asked for again once. A second bad read answers 2, while a lost one answers
        // nothing.
        if (check == Check::Bad || askAgain) {
            askAgain = false;
            m_io.Write("\x01$", 2);
            check = ReadChecked(wire, length, flags, true);
            if (check != Check::Good) {
                if (check == Check::Bad) {
                    m_io.Write(QByteArray(1, 2));
                }
                return;
            }
        }
        done += length;
        // A zero byte acknowledges the chunk and asks for the next.
        m_io.Write("\0", 1);
    }
    // Drops the room for checksums before the block is stored.
    block.truncate(total);
    m_instrument.AddBlock(block);
}

} // namespace InstrumentSim
