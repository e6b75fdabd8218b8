/*
 * Moves one series through a project archive held in a QByteArray. Write builds a selection that
 * marks a single series and stores it, and Read loads such a stream into a folder. Any exception
 * thrown inside either call ends as an empty optional or false.
 */
#include "grid/SeriesTransport.h"

#include "data/ByteArrayStream.h"
#include "data/DeviceDoc.h"
#include "streams/ZVArchive.h"

#include <memory>

using StreamIO::CZVArchive;

namespace SeriesTransport {

std::optional<QByteArray> Write(CDeviceDoc &document, int index)
{
    const int count = document.GetSeriesCount();
    if (index < 0 || index >= count) {
        return std::nullopt;
    }
    // Only the chosen series is marked, e.g. count 3 and index 1 give {0, 1, 0}.
    CDeviceData::TSelection selection(static_cast<std::size_t>(count), 0);
    selection[static_cast<std::size_t>(index)] = 1;
    try {
        auto stream = std::make_unique<CByteArrayStream>();
        // The pointer is taken before the move, so the bytes stay reachable once the archive owns
        // the stream.
        CByteArrayStream *bytes = stream.get();
        CZVArchive archive(std::move(stream), CZVArchive::Store);
        if (!document.WriteProject(archive, &selection)) {
            archive.Abort();
            return std::nullopt;
        }
        archive.Flush();
        QByteArray result = bytes->Bytes();
        archive.Close();
        return result;
    } catch (...) {
        return std::nullopt;
    }
}

bool Read(CDeviceDoc &document, const QByteArray &stream, CDeviceData *target)
{
    if (target == nullptr) {
        return false;
    }
    try {
        CZVArchive archive(std::make_unique<CByteArrayStream>(stream), CZVArchive::Load);
        return document.LoadProject(archive, target);
    } catch (...) {
        return false;
    }
}

} // namespace SeriesTransport
