/*
 * Reads and writes the frame that opens each measurement block, with the reader and the writer
 * keeping one field order; it also provides the refusal throw that bodies use and the current time
 * as a stamp.
 */
#include "data/MeasBlock.h"

#include "streams/ZVArchive.h"

#include <QDateTime>

namespace MeasBlock {

void ReadFrame(StreamIO::CZVArchive &archive, TMeasBlockFrame &frame)
{
    archive.Read(frame.magic);
    archive.Read(frame.version);
    // The reader takes as many strings as the texts array holds, so it stays in step with
    // WriteFrame only while both use CInstrumentInfo::TextCount texts.
    for (QString &text : frame.texts.texts) {
        archive.ReadString(text);
    }
    archive.Read(frame.timeStamp);
    archive.ReadString(frame.comment);
}

void WriteFrame(StreamIO::CZVArchive &archive, std::uint16_t version,
                const std::array<QString, CInstrumentInfo::TextCount> &texts, std::uint64_t timeStamp,
                const QString &comment)
{
    // The magic is always the constant, not a value carried over from a loaded frame.
    archive.Write(Magic);
    archive.Write(version);
    for (const QString &text : texts) {
        archive.WriteString(text);
    }
    archive.Write(timeStamp);
    archive.WriteString(comment);
}

void Refuse()
{
    throw TRefused();
}

std::uint64_t CurrentTimeStamp()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A clock set before 1970 gives negative seconds, which becomes 0 rather than wrapping to a
    // huge unsigned stamp.
    return now > 0 ? static_cast<std::uint64_t>(now) : 0;
}

} // namespace MeasBlock
