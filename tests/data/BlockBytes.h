/*
 * Builds measurement-file blocks byte by byte for tests. CByteWriter appends each value
 * little-endian, TFrameBytes writes the common header, and TCoverBlockBytes and
 * TCorrosionBlockBytes lay out a whole block from plain fields. Each Build writes the frame first,
 * then the settings and live state with fields chosen by frame.version, then the line sections
 * with their markers, and last the end markers that are switched on. With the default values a
 * block has no lines; the static line helpers make line contents to push into lines. The bool
 * fields leave out end markers, so truncated blocks are easy to make.
 */
#pragma once

// Byte builders for measurement-file blocks, written from the block layout
// alone: plain little-endian appends, so that a fault in the program's own
// writer cannot hide in a fixture. Every field is written raw, as given; the
// builders never clamp, so damaged and old blocks are as easy to make as
// good ones. Also used by the benchmark and to make fuzz seeds.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace BlockBytes {

// Markers are plain 32-bit values, written little-endian like any other field.
inline constexpr std::uint32_t Magic = 0x4B726436;
inline constexpr std::uint32_t LineMarker = 0xF5F54F01;
inline constexpr std::uint32_t ReadingMarker = 0xF5F55F02;
inline constexpr std::uint32_t LineSectionEnd = 0x5F5FFE03;
inline constexpr std::uint32_t LineEnd = 0x5F5FFD04;
inline constexpr std::uint32_t SnapshotLineMarker = 0xF6F66F05;
inline constexpr std::uint32_t SnapshotRecordMarker = 0xF6F67F06;
inline constexpr std::uint32_t SnapshotSectionEnd = 0x6F6FFE07;
inline constexpr std::uint32_t SnapshotLineEnd = 0x6F6FFD08;
inline constexpr std::uint32_t BlockEnd = 0x8F8FFE09;
// The comment markers share their values with SnapshotRecordMarker and SnapshotSectionEnd. Comment
// markers are written only in corrosion blocks, and snapshot markers only in cover blocks.
inline constexpr std::uint32_t CommentMarker = 0xF6F67F06;
inline constexpr std::uint32_t CommentSectionEnd = 0x6F6FFE07;
inline constexpr std::uint32_t ParamMarker = 0xF7F78F0A;
inline constexpr std::uint32_t ChannelMarker = 0x7F7F8F0A;

class CByteWriter
{
public:
    std::vector<std::uint8_t> bytes;

    // U8 keeps only the low 8 bits of v, and U16 only the low 16.
    CByteWriter &U8(unsigned v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    CByteWriter &U16(unsigned v) { return Le(v, 2); }
    CByteWriter &U32(std::uint32_t v) { return Le(v, 4); }
    CByteWriter &I32(std::int32_t v) { return Le(static_cast<std::uint32_t>(v), 4); }
    CByteWriter &U64(std::uint64_t v) { return Le(v, 8); }
    // Floats go in as their bit pattern, so NaN payloads and negative zero are kept.
    CByteWriter &F32(float v)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return Le(bits, 4);
    }
    CByteWriter &F64(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return Le(bits, 8);
    }
    // Tagged string as the program writes it: FE, 16-bit length, UTF-16.
    CByteWriter &Str(const std::u16string &s)
    {
        // The length counts UTF-16 code units, not bytes: u"ab" gives FE 02 00 61 00 62 00.
        U8(0xFE).U16(static_cast<unsigned>(s.size()));
        for (char16_t c : s) {
            U16(c);
        }
        return *this;
    }
    // Tagged 8-bit string, as older writers may have left it.
    CByteWriter &AnsiStr(const std::string &s)
    {
        // Same framing as Str, but with tag FF and one byte per char.
        U8(0xFF).U16(static_cast<unsigned>(s.size()));
        for (char c : s) {
            U8(static_cast<unsigned char>(c));
        }
        return *this;
    }

private:
    // Least significant byte first: Le(0x0102, 2) appends 02 01.
    CByteWriter &Le(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
};

struct TFrameBytes
{
    std::uint32_t magic = Magic;
    // 22 is the highest version the cover Build checks, so by default every versioned cover field
    // is written.
    std::uint16_t version = 22;
    // Each of the seven texts is written with Str; an empty one still takes a tag and a zero
    // length.
    std::array<std::u16string, 7> texts;
    std::uint64_t time = 1'700'000'000;
    std::u16string comment;

    // Field order: magic, version, the seven texts, time, then the comment.
    void Write(CByteWriter &w) const
    {
        w.U32(magic).U16(version);
        for (const auto &t : texts) {
            w.Str(t);
        }
        w.U64(time).Str(comment);
    }
};

// ---------------------------------------------------------------- cover body

struct TCoverReadingBytes
{
    std::int32_t position = 0;
    std::uint16_t cover = 300;
    std::uint16_t extraOffset = 0; // V >= 18
    std::uint8_t barState = 128;
    std::uint8_t reserved = 0;
    std::uint8_t link = 255;
    std::uint16_t flags = 0x4040;
    std::uint8_t marks = 0;
    std::uint8_t ownDiameter = 0;
    float signal1 = 0.5f;
    float signal2 = 0.25f;
    std::uint8_t spare = 0;
};

struct TCoverLineBytes
{
    std::uint32_t index = 0;
    std::int32_t offset = 0;
    std::uint8_t largest = 0;
    std::uint8_t smallest = 255;
    float largestSignal = 0.0f;
    std::vector<TCoverReadingBytes> readings;
    bool end = true;
};

struct TSnapshotBytes
{
    std::int32_t position = 0;
    std::uint16_t cover = 250; // a byte before V21
    std::uint8_t diameter = 16;
    std::uint16_t probeCode = 0x4040;
    std::uint8_t reserved = 0;
    float signal1 = 0.5f;
    float signal2 = 0.25f;
};

struct TSnapshotLineBytes
{
    std::uint32_t index = 0;
    std::int32_t offset = 0;
    std::uint8_t largest = 0;
    std::uint8_t smallest = 255;
    std::vector<TSnapshotBytes> records;
};

struct TCoverBlockBytes
{
    // frame.version decides which of the fields below Build writes. Fields for a higher version
    // keep their values but are skipped.
    TFrameBytes frame;
    // settings, raw
    std::uint8_t diameterX = 16;
    std::uint8_t diameterY = 12; // V >= 18
    std::uint32_t measuringRange = 0;
    std::uint16_t spacingX = 150; // a byte before V21
    std::uint16_t spacingY = 200; // V >= 18
    std::uint16_t lineHeight = 50;
    std::uint16_t gridWidth = 50;
    std::uint8_t minLimit = 0;
    std::uint8_t maxLimit = 255; // V >= 19
    std::uint32_t unitSystem = 0;
    std::uint8_t align = 0;
    std::uint8_t coverOffset = 0;
    std::uint8_t sharpening = 0;  // V >= 16
    double signalGain = 0.0;      // V >= 16
    double signalOffset = 0.0;    // V >= 17
    std::uint32_t probeClass = 1; // V >= 20
    double positionScale = 2.749; // V >= 21, and everything below up to cover calculation
    std::uint8_t correctionModel = 1;
    std::uint8_t correctionAvailable = 0;
    std::uint8_t correctionOn = 0;
    std::uint8_t calibrationOn = 0;
    std::uint8_t measuredCover = 1;
    std::uint8_t calibrationDiameter = 6;
    std::uint8_t referenceCover = 1;
    std::uint32_t coverCalculation = 0; // V >= 22
    // live state, raw
    std::uint16_t averagedCover = 0; // a byte before V21
    float liveSignal1 = 0.0f;
    float liveSignal2 = 0.0f;
    std::uint8_t probeBit1 = 1;
    std::uint8_t probeBit2 = 0;
    std::uint8_t barMarker = 128;
    std::uint8_t liveLine = 0;
    std::uint32_t storedValue = 360;
    std::uint32_t readingType = 0xFFFFFFFF;
    std::uint8_t probeClassBits = 64;
    std::uint8_t lastBarDiameter = 0;
    std::uint16_t lastSnapshotCover = 0; // V >= 21
    std::uint8_t largestSnapshotCover = 0;
    std::uint8_t spacingDeviation = 0;
    std::uint8_t largestCover = 0;
    std::int32_t lastPosition = 0; // V >= 14, with the two below
    std::uint8_t movingForward = 1;
    std::uint8_t currentLine = 0;
    std::uint32_t mode = 2;

    std::vector<TCoverLineBytes> lines;
    bool lineSectionEnd = true; // written after the lines when there are any
    std::vector<TSnapshotLineBytes> snapshots;
    bool snapshotSectionEnd = true;
    bool blockEnd = true;

    // Writes everything in file order; the settings and live state run from the frame up to mode.
    std::vector<std::uint8_t> Build() const
    {
        const unsigned v = frame.version;
        CByteWriter w;
        frame.Write(w);
        w.U8(diameterX);
        if (v >= 18) {
            w.U8(diameterY);
        }
        w.U32(measuringRange);
        // Before V21 a spacing is one byte: 300 would be written as 44, its low byte.
        auto spacing = [&](std::uint16_t s) { v >= 21 ? w.U16(s) : w.U8(s); };
        spacing(spacingX);
        if (v >= 18) {
            spacing(spacingY);
        }
        w.U16(lineHeight).U16(gridWidth).U8(minLimit);
        if (v >= 19) {
            w.U8(maxLimit);
        }
        w.U32(unitSystem).U8(align).U8(coverOffset);
        if (v >= 16) {
            w.U8(sharpening).F64(signalGain);
        }
        if (v >= 17) {
            w.F64(signalOffset);
        }
        if (v >= 20) {
            w.U32(probeClass);
        }
        if (v >= 21) {
            w.F64(positionScale).U8(correctionModel).U8(correctionAvailable).U8(correctionOn);
            w.U8(calibrationOn).U8(measuredCover).U8(calibrationDiameter).U8(referenceCover);
        }
        if (v >= 22) {
            w.U32(coverCalculation);
        }
        // The averaged cover follows the same one-byte rule before V21.
        v >= 21 ? w.U16(averagedCover) : w.U8(averagedCover);
        w.F32(liveSignal1).F32(liveSignal2).U8(probeBit1).U8(probeBit2).U8(barMarker).U8(liveLine);
        w.U32(storedValue).U32(readingType).U8(probeClassBits).U8(lastBarDiameter);
        if (v >= 21) {
            w.U16(lastSnapshotCover);
        }
        w.U8(largestSnapshotCover).U8(spacingDeviation).U8(largestCover);
        // Versions below 14 have no last position, direction or current line.
        if (v >= 14) {
            w.I32(lastPosition).U8(movingForward).U8(currentLine);
        }
        w.U32(mode);
        // Each line is its marker and header, followed by every reading behind its own
        // ReadingMarker.
        for (const auto &line : lines) {
            w.U32(LineMarker).U32(line.index).I32(line.offset).U8(line.largest).U8(line.smallest);
            w.F32(line.largestSignal);
            for (const auto &r : line.readings) {
                w.U32(ReadingMarker).I32(r.position).U16(r.cover);
                if (v >= 18) {
                    w.U16(r.extraOffset);
                }
                w.U8(r.barState).U8(r.reserved).U8(r.link).U16(r.flags).U8(r.marks).U8(r.ownDiameter);
                w.F32(r.signal1).F32(r.signal2).U8(r.spare);
            }
            // With line.end false the line stays open: the next line's marker, or the section end,
            // comes right after its last reading.
            if (line.end) {
                w.U32(LineEnd);
            }
        }
        // The section end is written only after at least one line. With no lines, the snapshots
        // follow mode directly.
        if (!lines.empty() && lineSectionEnd) {
            w.U32(LineSectionEnd);
        }
        // Snapshot lines have no end switch; each one always closes with SnapshotLineEnd.
        for (const auto &line : snapshots) {
            w.U32(SnapshotLineMarker).U32(line.index).I32(line.offset).U8(line.largest).U8(line.smallest);
            for (const auto &r : line.records) {
                w.U32(SnapshotRecordMarker).I32(r.position);
                // The snapshot cover is one byte before V21 and two bytes from then on.
                v >= 21 ? w.U16(r.cover) : w.U8(r.cover);
                w.U8(r.diameter).U16(r.probeCode).U8(r.reserved).F32(r.signal1).F32(r.signal2);
            }
            w.U32(SnapshotLineEnd);
        }
        if (!snapshots.empty() && snapshotSectionEnd) {
            w.U32(SnapshotSectionEnd);
        }
        // With blockEnd false the bytes stop after the last section, like a cut-off block.
        if (blockEnd) {
            w.U32(BlockEnd);
        }
        return w.bytes;
    }

    // Lines of consecutive readings from position 0 with a bar every 60
    // counts over a low floor, so that evaluation finds work; phase shifts
    // the bars along the line.
    static TCoverLineBytes BarLine(std::uint32_t index, int count, int phase)
    {
        TCoverLineBytes line;
        line.index = index;
        // resize first makes count default readings; their positions and signals are then filled
        // in.
        line.readings.resize(static_cast<std::size_t>(count));
        for (int p = 0; p < count; ++p) {
            // d runs from -30 to 29 over each stretch of 60 readings: with phase 0, p = 30 gives d
            // = 0 and the peak.
            const double d = (p + phase) % 60 - 30;
            auto &r = line.readings[static_cast<std::size_t>(p)];
            r.position = p;
            // The peak is 0.2 + 4.8 = 5.0 at d = 0. By |d| = 9 the value is 0.2 + 4.8 * exp(-4.5),
            // about 0.25, so each bar is a narrow bump over the 0.2 floor.
            r.signal1 = static_cast<float>(0.2 + 4.8 * std::exp(-d * d / 18.0));
            r.signal2 = r.signal1;
        }
        return line;
    }

    // Lines of consecutive readings from position 0, a small signal ramp.
    static TCoverLineBytes Line(std::uint32_t index, int count)
    {
        TCoverLineBytes line;
        line.index = index;
        for (int p = 0; p < count; ++p) {
            TCoverReadingBytes r;
            r.position = p;
            // The signal rises by 0.001 per reading, from 0.3 to 0.349, and starts again every 50
            // readings.
            r.signal1 = 0.3f + 0.001f * static_cast<float>(p % 50);
            r.signal2 = r.signal1;
            line.readings.push_back(r);
        }
        return line;
    }
};

// ------------------------------------------------------------ corrosion body

struct TCorrosionReadingBytes
{
    std::int32_t position = 0;
    std::uint8_t extraByte = 0;
    std::uint16_t flags = 0;
    std::uint8_t status = 0;
    std::int32_t potential = -200;
    std::int32_t alternate = 0; // V >= 3
    std::int32_t secondValue = 0;
    std::uint8_t spare = 0;
    std::uint16_t commentId = 0;
};

struct TCorrosionLineBytes
{
    std::uint32_t index = 0;
    std::int32_t storedValue = 0;
    std::int32_t largest = -1000;
    std::int32_t smallest = 1000;
    float smallestSecond = 0.0f;
    std::vector<TCorrosionReadingBytes> readings;
};

struct TCorrosionCommentBytes
{
    std::uint16_t id = 0;
    std::u16string text;
    std::uint8_t flag = 1;
};

struct TCorrosionBlockBytes
{
    // Corrosion blocks default to version 3, so their readings carry the alternate value.
    TCorrosionBlockBytes() { frame.version = 3; }

    TFrameBytes frame;
    // parameters, raw
    std::uint32_t paramMarker = ParamMarker;
    std::uint32_t value1 = 0;
    std::uint32_t probeType = 0;
    double gridSpacingX = 150.0;
    double gridSpacingY = 150.0;
    std::uint8_t gridLimitsOn = 0;
    double gridLimitX = 5.0;
    double gridLimitY = 5.0;
    std::array<std::uint8_t, 4> flags{0, 0, 0, 0};
    std::uint8_t halfCell = 0;
    std::uint8_t coarseGridFactor = 5;
    std::uint8_t autoSave = 1;
    std::uint8_t flag18 = 0;
    std::uint32_t enumeration = 0;
    std::uint8_t flag20 = 0;
    double lowestThreshold = -600.0;
    double highestThreshold = 100.0;
    std::uint32_t palette = 0;
    double minPassive = -100.0;
    double maxActive = -400.0;
    double resolution = 10.0;
    std::int32_t rangeLow = -1000;
    std::int32_t rangeHigh = 1000;
    std::int32_t orientation = 3;
    std::uint8_t flag30 = 1;
    std::uint8_t metric = 1;
    // channel 0, raw
    std::uint32_t channelMarker = ChannelMarker;
    std::int32_t potential = 0;
    std::int32_t secondValue = 0;
    std::uint8_t wheel = 1;
    std::uint8_t probe = 0;
    std::uint8_t byteAfterProbe = 128;
    std::uint16_t lineOfLast = 0;
    std::int32_t storedValue = 360;
    std::int32_t readingType = -1;
    std::array<std::uint8_t, 2> pairBytes{0, 0};
    std::array<std::uint8_t, 3> tripleBytes{0, 0, 0};
    std::int32_t position = 0;
    std::uint8_t movingForward = 1;
    std::uint16_t currentLine = 0;
    std::uint32_t mode = 1;

    std::vector<TCorrosionLineBytes> lines;
    bool lineSectionEnd = true; // written after the lines when there are any
    std::vector<TCorrosionCommentBytes> comments;
    bool commentMarkers = true; // the V >= 2 layout; V1 writes count and entries only
    bool blockEnd = true;

    std::vector<std::uint8_t> Build() const
    {
        // Only the readings depend on the version here; the parameters and the channel are written
        // the same way for every version.
        const unsigned v = frame.version;
        CByteWriter w;
        frame.Write(w);
        // The parameters open with paramMarker, written as set, so a test can damage it.
        w.U32(paramMarker).U32(value1).U32(probeType).F64(gridSpacingX).F64(gridSpacingY);
        w.U8(gridLimitsOn).F64(gridLimitX).F64(gridLimitY);
        for (auto f : flags) {
            w.U8(f);
        }
        w.U8(halfCell).U8(coarseGridFactor).U8(autoSave).U8(flag18).U32(enumeration).U8(flag20);
        w.F64(lowestThreshold).F64(highestThreshold).U32(palette);
        w.F64(minPassive).F64(maxActive).F64(resolution).I32(rangeLow).I32(rangeHigh).I32(orientation);
        w.U8(flag30).U8(metric);

        // Channel 0 follows, opened by channelMarker.
        w.U32(channelMarker).I32(potential).I32(secondValue).U8(wheel).U8(probe).U8(byteAfterProbe);
        w.U16(lineOfLast).I32(storedValue).I32(readingType).U8(pairBytes[0]).U8(pairBytes[1]);
        w.U8(tripleBytes[0]).U8(tripleBytes[1]).U8(tripleBytes[2]).I32(position).U8(movingForward);
        w.U16(currentLine).U32(mode);

        for (const auto &line : lines) {
            w.U32(LineMarker).U32(line.index).I32(line.storedValue).I32(line.largest).I32(line.smallest);
            w.F32(line.smallestSecond);
            for (const auto &r : line.readings) {
                w.U32(ReadingMarker).I32(r.position).U8(r.extraByte).U16(r.flags).U8(r.status);
                w.I32(r.potential);
                if (v >= 3) {
                    w.I32(r.alternate);
                }
                w.I32(r.secondValue).U8(r.spare).U16(r.commentId);
            }
            // Corrosion lines always end with LineEnd; there is no switch to leave one open.
            w.U32(LineEnd);
        }
        if (!lines.empty() && lineSectionEnd) {
            w.U32(LineSectionEnd);
        }
        // With commentMarkers false, the comment count and entries are written without the marker
        // and the section end.
        if (commentMarkers) {
            w.U32(CommentMarker);
        }
        // The count is written even when there are no comments, so zero comments still add two
        // zero bytes.
        w.U16(static_cast<unsigned>(comments.size()));
        for (const auto &c : comments) {
            // Each comment is its id, its tagged UTF-16 text, then its flag byte.
            w.U16(c.id).Str(c.text).U8(c.flag);
        }
        if (commentMarkers) {
            w.U32(CommentSectionEnd);
        }
        if (blockEnd) {
            w.U32(BlockEnd);
        }
        return w.bytes;
    }

    static TCorrosionLineBytes Line(std::uint32_t index, int count)
    {
        TCorrosionLineBytes line;
        line.index = index;
        for (int p = 0; p < count; ++p) {
            TCorrosionReadingBytes r;
            r.position = p;
            // The potential steps down by 7 per reading, from -100 at p = 0 to -513 at p = 59,
            // then starts again; secondValue is the position.
            r.potential = -100 - 7 * (p % 60);
            r.secondValue = p;
            line.readings.push_back(r);
        }
        return line;
    }
};

} // namespace BlockBytes
