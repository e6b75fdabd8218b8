#pragma once

#include "data/InstrumentInfo.h"

#include <QString>

#include <cstdint>

namespace StreamIO {
class CZVArchive;
}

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
void WriteFrame(StreamIO::CZVArchive &archive, const TMeasBlockFrame &frame);

// Seconds since 1970 UTC, for a series stored before it was ever stamped.
std::uint64_t CurrentTimeStamp();

} // namespace MeasBlock
