/*
 * Maps a stream name to the transport it addresses and builds that stream. OpenStream classifies
 * the name with ClassifyStreamName, which tries the serial pattern first and then the RAM and IP
 * prefixes. Any name that matches none of them opens as a disk file, so a malformed serial name
 * such as "COM0:" becomes a file path.
 */
#include "streams/StreamFactory.h"

#include "platform/OutParam.h"

#include "streams/FileStream.h"
#include "streams/IpStream.h"
#include "streams/RamStream.h"
#include "streams/Rs232Stream.h"

namespace StreamIO {

namespace {

bool StartsWith(const QString &name, QLatin1String prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive);
}

// "COM" + 1..3 ASCII digits + ':' with a number 1..256.
bool ParseSerialName(const QString &name, unsigned *port)
{
    if (!StartsWith(name, QLatin1String("COM"))) {
        return false;
    }
    unsigned number = 0;
    qsizetype i = 3;
    // At most four characters after "COM" are read, so the number stays below 10000 and cannot
    // overflow. A fourth digit still counts toward digits and is rejected below, as in "COM1234:".
    for (; i < name.size() && i < 7; ++i) {
        const char16_t c = name[i].unicode();
        if (c < u'0' || c > u'9') {
            break;
        }
        number = number * 10 + (c - u'0');
    }
    const qsizetype digits = i - 3;
    // The character after the digits must be ':'. "COM12:" stops the loop at index 5 with two
    // digits and number 12, while "COM12" runs to the end of the string and fails.
    if (digits < 1 || digits > 3 || i >= name.size() || name[i] != QLatin1Char(':')) {
        return false;
    }
    if (number < 1 || number > 256) {
        return false;
    }
    SetOut(port, number);
    return true;
}

} // namespace

StreamKind ClassifyStreamName(const QString &name, unsigned *port)
{
    if (ParseSerialName(name, port)) {
        return StreamKind::Serial;
    }
    if (StartsWith(name, QLatin1String("RAM:"))) {
        return StreamKind::Ram;
    }
    if (StartsWith(name, QLatin1String("IP:"))) {
        return StreamKind::Ip;
    }
    return StreamKind::Disk;
}

std::unique_ptr<CIoStream> OpenStream(const QString &name, std::uint32_t flags)
{
    unsigned port = 0;
    switch (ClassifyStreamName(name, &port)) {
    case StreamKind::Ram: return std::make_unique<CRamStream>(name, flags);
    case StreamKind::Serial: {
        // A port opened by name gets the stream's default line settings
        // (9600 8N1, 500 ms read time-out), not whatever the last user left.
        const TRs232Settings defaults;
        return std::make_unique<CRs232Stream>(port, flags, &defaults);
    }
    case StreamKind::Ip: return std::make_unique<CIpStream>(name, flags);
    case StreamKind::Disk: break;
    }
    return std::make_unique<CFileStream>(name, flags);
}

} // namespace StreamIO
