#pragma once

#include "data/InstrumentInfo.h"
#include "platform/FileException.h"
#include "streams/SemaphoreLock.h"
#include "streams/ZVArchive.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The frame every measurement-file block starts with, cover meter or
// corrosion alike: magic, version, the seven instrument texts, the time
// stamp and the series comment. The kind's body follows it.
struct TMeasBlockFrame
{
    std::uint32_t magic = 0;
    std::uint16_t version = 0;
    CInstrumentInfo texts;
    std::uint64_t timeStamp = 0; // seconds since 1970 UTC
    QString comment;
};

// The frame, the tags, and the pieces both bodies are read and written
// with.
namespace MeasBlock {

inline constexpr std::uint32_t Magic = 0x4B726436; // "6drK" on disk

// Tags between the sections of a body. Both kinds share the line tags;
// the cover meter's snapshot-record tag and snapshot-section end double as
// the corrosion body's comment-section markers.
inline constexpr std::uint32_t LineMarker = 0xF5F54F01;
inline constexpr std::uint32_t ReadingMarker = 0xF5F55F02;
inline constexpr std::uint32_t LineSectionEnd = 0x5F5FFE03;
inline constexpr std::uint32_t LineEnd = 0x5F5FFD04;
inline constexpr std::uint32_t SnapshotLineMarker = 0xF6F66F05;
inline constexpr std::uint32_t SnapshotRecordMarker = 0xF6F67F06;
inline constexpr std::uint32_t SnapshotSectionEnd = 0x6F6FFE07;
inline constexpr std::uint32_t SnapshotLineEnd = 0x6F6FFD08;
inline constexpr std::uint32_t BlockEnd = 0x8F8FFE09;
inline constexpr std::uint32_t CommentMarker = SnapshotRecordMarker;
inline constexpr std::uint32_t CommentSectionEnd = SnapshotSectionEnd;
inline constexpr std::uint32_t ParamMarker = 0xF7F78F0A;
inline constexpr std::uint32_t ChannelMarker = 0x7F7F8F0A;

// Reads the frame field by field; nothing is checked here, the body decides
// what it accepts. Archive failures are thrown.
void ReadFrame(StreamIO::CZVArchive &archive, TMeasBlockFrame &frame);
// Writes the frame of a block being stored, behind the magic.
void WriteFrame(StreamIO::CZVArchive &archive, std::uint16_t version,
                const std::array<QString, CInstrumentInfo::TextCount> &texts, std::uint64_t timeStamp,
                const QString &comment);

// Seconds since 1970 UTC, for a series stored before it was ever stamped.
std::uint64_t CurrentTimeStamp();

// Thrown by a body's reader for content it refuses; kept apart from the
// archive's failures, which also tell the caller's mode.
struct TRefused
{};
[[noreturn]] void Refuse();

// A stored bool: any byte but 0 is true.
inline bool ReadFlag(StreamIO::CZVArchive &archive)
{
    return archive.Read<std::uint8_t>() != 0;
}

// A line's entries in block order, keyed by position.
template <typename T>
using TEntries = std::vector<std::pair<std::int32_t, T>>;

// Reads tagged entries until endTag: each is entryTag and then what read
// gives. Another tag, or two entries at one position, refuses the block.
// reserve is a guess of the count (say, the previous line's).
template <typename T, typename ReadEntry>
void ReadEntries(StreamIO::CZVArchive &archive, std::uint32_t entryTag, std::uint32_t endTag, TEntries<T> &entries,
                 std::size_t reserve, ReadEntry read)
{
    entries.reserve(reserve);
    bool ordered = true;
    for (auto tag = archive.Read<std::uint32_t>(); tag != endTag; tag = archive.Read<std::uint32_t>()) {
        if (tag != entryTag) {
            Refuse();
        }
        std::int32_t position = 0;
        T value = read(position);
        ordered = ordered && (entries.empty() || position > entries.back().first);
        entries.emplace_back(position, std::move(value));
    }
    if (!ordered) {
        std::vector<std::int32_t> positions;
        positions.reserve(entries.size());
        for (const auto &entry : entries) {
            positions.push_back(entry.first);
        }
        std::sort(positions.begin(), positions.end());
        if (std::adjacent_find(positions.begin(), positions.end()) != positions.end()) {
            Refuse();
        }
    }
}

struct TSectionTags
{
    std::uint32_t line;
    std::uint32_t entry;
    std::uint32_t lineEnd;
    std::uint32_t sectionEnd;
};
inline constexpr TSectionTags LineSection{LineMarker, ReadingMarker, LineEnd, LineSectionEnd};
inline constexpr TSectionTags SnapshotSection{SnapshotLineMarker, SnapshotRecordMarker, SnapshotLineEnd,
                                              SnapshotSectionEnd};

// Writes every line 0..lineCount-1 whose map (mapOf(index), null for none)
// holds entries: the line tag, its index, header(index), the entries each
// behind its tag, the line end; the section end only after a line.
template <typename MapOf, typename WriteHeader, typename WriteEntry>
void WriteLineSection(StreamIO::CZVArchive &archive, int lineCount, const TSectionTags &tags, MapOf mapOf,
                      WriteHeader header, WriteEntry entry)
{
    bool any = false;
    for (int index = 0; index < lineCount; ++index) {
        const auto *map = mapOf(index);
        if (map == nullptr || map->empty()) {
            continue;
        }
        any = true;
        archive.Write(tags.line);
        archive.Write(static_cast<std::uint32_t>(index));
        header(index);
        for (const auto &[position, value] : *map) {
            archive.Write(tags.entry);
            entry(position, value);
        }
        archive.Write(tags.lineEnd);
    }
    if (any) {
        archive.Write(tags.sectionEnd);
    }
}

// Loads or stores a body by the archive's direction. A load lets nothing
// thrown leave it (a truncated block, a stream error, no memory): that is
// false, with mode -1. A store refuses only what the format cannot hold (a
// text beyond its length field) that way; the stream's failure goes on to
// the save, which tells the user where and why (a disk that filled up).
template <typename Load, typename Store>
bool Serialize(StreamIO::CZVArchive &archive, std::int32_t &mode, Load load, Store store)
{
    if (archive.IsStoring()) {
        try {
            store();
            return true;
        } catch (const FileException &e) {
            if (e.code() != FileException::InsufficientBuffer) {
                throw;
            }
            mode = -1;
            return false;
        }
    }
    try {
        return load();
    } catch (...) {
        mode = -1;
        return false;
    }
}

// The store's lock held exclusive (waiting as long as it takes) for a load,
// releasable early so that the evaluation after it can take it shared.
class CExclusiveHold
{
public:
    explicit CExclusiveHold(CSemaphoreLock &lock) : m_lock(&lock) { m_lock->LockExclusive(true); }
    ~CExclusiveHold() { Release(); }
    CExclusiveHold(const CExclusiveHold &) = delete;
    CExclusiveHold &operator=(const CExclusiveHold &) = delete;
    void Release()
    {
        if (m_lock != nullptr) {
            m_lock->UnlockExclusive();
            m_lock = nullptr;
        }
    }

private:
    CSemaphoreLock *m_lock;
};

} // namespace MeasBlock
