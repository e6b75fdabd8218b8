// The corrosion body of a measurement-file block: parameters, the state of
// channel 0, the lines of potential readings and the comment table.
//
// Loading reads the whole body into staged lines first and hands them to
// the store only when the block is complete, so a refused, truncated or
// damaged block leaves the store as it was: callers discard such a store,
// but nothing may be half-filled while a view still looks at it. Each
// staged line's array becomes the store's line as it is, without a copy.
#include "data/CorrosionData.h"
#include "data/MeasBlock.h"

#include "platform/VectorState.h"
#include "streams/ZVArchive.h"

#include <algorithm>
#include <utility>
#include <vector>

using StreamIO::CZVArchive;

namespace {

// Holds one line as it was read from the block until the whole body has been read and checked.
// secondSum and secondCount are not read from the file; they are computed from the line's
// readings.
struct TStagedLine
{
    int index = 0;
    int32_t storedValue = 0;
    int32_t largest = 0;
    int32_t smallest = 0;
    float smallestSecond = 0.0F;
    double secondSum = 0.0;
    int32_t secondCount = 0;
    MeasBlock::TEntries<TCorrosionReading> readings;
};

// commentsRead tells a block with no comment section apart from one with an empty section. Only
// the second kind clears the store's comments on commit.
struct TStagedBody
{
    TCorrosionParams params;
    TCorrosionChannelState channel;
    int32_t mode = 0;
    std::vector<TStagedLine> lines;
    bool commentsRead = false;
    std::vector<TCorrosionComment> comments;
};

using MeasBlock::ReadFlag;
using MeasBlock::Refuse;
using MeasBlock::TRefused;

// Fields are read in exactly the order WriteParams writes them. The ranges are applied only after
// the last field has been read.
void ReadParams(CZVArchive &ar, TCorrosionParams &p)
{
    if (ar.Read<uint32_t>() != MeasBlock::ParamMarker) {
        Refuse();
    }
    p.storedValue = ar.Read<int32_t>();
    p.probeType = ar.Read<int32_t>();
    ar.Read(p.gridSpacingX);
    ar.Read(p.gridSpacingY);
    p.gridLimitsOn = ReadFlag(ar);
    ar.Read(p.gridLimitX);
    ar.Read(p.gridLimitY);
    for (bool &flag : p.flags) {
        flag = ReadFlag(ar);
    }
    p.halfCellAgAgCl = ReadFlag(ar);
    ar.Read(p.coarseGridFactor);
    p.autoSave = ReadFlag(ar);
    p.extraFlag1 = ReadFlag(ar);
    p.extraChoice = ar.Read<int32_t>();
    p.extraFlag2 = ReadFlag(ar);
    ar.Read(p.lowestThreshold);
    ar.Read(p.highestThreshold);
    p.palette = ar.Read<int32_t>();
    ar.Read(p.minPassiveLimit);
    ar.Read(p.maxActiveLimit);
    ar.Read(p.distributionResolution);
    ar.Read(p.rangeLow);
    ar.Read(p.rangeHigh);
    ar.Read(p.orientation);
    p.extraFlag3 = ReadFlag(ar);
    p.metric = ReadFlag(ar);
    p.ApplyLoadRanges();
}

// Each flag is written as one byte, which ReadFlag reads back.
void WriteParams(CZVArchive &ar, const TCorrosionParams &p)
{
    ar.Write(MeasBlock::ParamMarker);
    ar.Write(p.storedValue);
    ar.Write(p.probeType);
    ar.Write(p.gridSpacingX);
    ar.Write(p.gridSpacingY);
    ar.Write<uint8_t>(p.gridLimitsOn);
    ar.Write(p.gridLimitX);
    ar.Write(p.gridLimitY);
    for (bool flag : p.flags) {
        ar.Write<uint8_t>(flag);
    }
    ar.Write<uint8_t>(p.halfCellAgAgCl);
    ar.Write(p.coarseGridFactor);
    ar.Write<uint8_t>(p.autoSave);
    ar.Write<uint8_t>(p.extraFlag1);
    ar.Write(p.extraChoice);
    ar.Write<uint8_t>(p.extraFlag2);
    ar.Write(p.lowestThreshold);
    ar.Write(p.highestThreshold);
    ar.Write(p.palette);
    ar.Write(p.minPassiveLimit);
    ar.Write(p.maxActiveLimit);
    ar.Write(p.distributionResolution);
    ar.Write(p.rangeLow);
    ar.Write(p.rangeHigh);
    ar.Write(p.orientation);
    ar.Write<uint8_t>(p.extraFlag3);
    ar.Write<uint8_t>(p.metric);
}

void ReadChannel(CZVArchive &ar, TCorrosionChannelState &c, int32_t &mode)
{
    if (ar.Read<uint32_t>() != MeasBlock::ChannelMarker) {
        Refuse();
    }
    ar.Read(c.potential);
    ar.Read(c.secondValue);
    c.wheelFlag = ReadFlag(ar);
    c.probeFlag = ReadFlag(ar);
    ar.Read(c.byteAfterProbe);
    const auto line = ar.Read<int16_t>();
    // An index outside the store's lines is pulled to the nearest valid line. For example, -3
    // becomes 0.
    c.lineOfLastReading = static_cast<uint16_t>(std::clamp<int>(line, 0, CCorrosionData::LineCount - 1));
    ar.Read(c.storedValue);
    ar.Read(c.readingType);
    // A reading type outside 0 to 6 is marked -1 rather than kept.
    if (c.readingType < 0 || c.readingType > 6) {
        c.readingType = -1;
    }
    ar.Read(c.pairBytes[0]);
    ar.Read(c.pairBytes[1]);
    ar.Read(c.tripleBytes[0]);
    // This byte is read as a flag, so any nonzero value becomes 1. WriteChannel writes it back the
    // same way.
    c.tripleBytes[1] = ReadFlag(ar) ? 1 : 0;
    ar.Read(c.tripleBytes[2]);
    ar.Read(c.position);
    c.movingForward = ReadFlag(ar);
    (void)ar.Read<uint16_t>(); // the writer's current line; loading sets its own
    mode = ar.Read<int32_t>();
    // A mode outside 0 to 6 falls back to 5.
    if (mode < 0 || mode > 6) {
        mode = 5;
    }
}

void WriteChannel(CZVArchive &ar, const TCorrosionChannelState &c, int currentLine, int32_t mode)
{
    ar.Write(MeasBlock::ChannelMarker);
    ar.Write(c.potential);
    ar.Write(c.secondValue);
    ar.Write<uint8_t>(c.wheelFlag);
    ar.Write<uint8_t>(c.probeFlag);
    ar.Write(c.byteAfterProbe);
    ar.Write(c.lineOfLastReading);
    ar.Write(c.storedValue);
    ar.Write(c.readingType);
    ar.Write(c.pairBytes[0]);
    ar.Write(c.pairBytes[1]);
    ar.Write(c.tripleBytes[0]);
    ar.Write<uint8_t>(c.tripleBytes[1] != 0);
    ar.Write(c.tripleBytes[2]);
    ar.Write(c.position);
    ar.Write<uint8_t>(c.movingForward);
    // The current line is written where ReadChannel skips two bytes.
    ar.Write(static_cast<uint16_t>(currentLine));
    ar.Write(mode);
}

TCorrosionReading ReadReading(CZVArchive &ar, uint16_t version, int32_t &position)
{
    TCorrosionReading r;
    ar.Read(position);
    ar.Read(r.extraByte);
    ar.Read(r.flags);
    ar.Read(r.status);
    ar.Read(r.potential);
    // Blocks below version 3 do not carry alternatePotential, so it keeps its default from
    // TCorrosionReading. The writer always writes it.
    if (version >= 3) {
        ar.Read(r.alternatePotential);
    }
    ar.Read(r.secondValue);
    ar.Read(r.spare);
    ar.Read(r.commentId);
    return r;
}

void WriteReading(CZVArchive &ar, int32_t position, const TCorrosionReading &r)
{
    ar.Write(position);
    ar.Write(r.extraByte);
    ar.Write(r.flags);
    ar.Write(r.status);
    ar.Write(r.potential);
    ar.Write(r.alternatePotential);
    ar.Write(r.secondValue);
    ar.Write(r.spare);
    ar.Write(r.commentId);
}

void ReadComments(CZVArchive &ar, TStagedBody &body)
{
    body.commentsRead = true;
    const auto count = ar.Read<uint16_t>();
    // Comments are staged in file order, duplicate ids included. Commit passes each one to
    // InsertComment.
    for (unsigned i = 0; i < count; ++i) {
        TCorrosionComment comment;
        ar.Read(comment.id);
        ar.ReadString(comment.text);
        comment.flag = ar.Read<uint8_t>();
        body.comments.push_back(std::move(comment));
    }
}

// Reads the body after the frame. Refusals throw TRefused, archive failures
// their FileException; mode is set as soon as it was read.
void ReadBody(CZVArchive &ar, uint16_t version, TStagedBody &body, int32_t &mode)
{
    ReadParams(ar, body.params);
    ReadChannel(ar, body.channel, body.mode);
    mode = body.mode;

    // Any of these tags ends the run of line records without being read as a line.
    auto endsLines = [](uint32_t tag) {
        return tag == MeasBlock::LineSectionEnd || tag == MeasBlock::BlockEnd || tag == MeasBlock::CommentMarker ||
               tag == MeasBlock::SnapshotLineMarker;
    };
    int expected = 0;
    bool endFound = false; // a version-1 block without lines, end seen
    auto tag = ar.Read<uint32_t>();
    while (expected < CCorrosionData::LineCount && !endsLines(tag)) {
        if (tag != MeasBlock::LineMarker) {
            // A tag that is neither a line nor an end tag is tolerated only in a version-1 block
            // before its first line.
            if (expected != 0 || version != 1) {
                Refuse();
            }
            // Version 1 wrote an empty comment count straight after the
            // mode; the block end sits two bytes into the tag just read.
            ar.Seek(ar.GetPosition() - 2);
            tag = ar.Read<uint32_t>();
            if (tag != MeasBlock::BlockEnd) {
                Refuse();
            }
            endFound = true;
            break;
        }
        const auto index = ar.Read<uint32_t>();
        if (index < static_cast<uint32_t>(expected) || index >= CCorrosionData::LineCount) {
            Refuse();
        }
        expected = static_cast<int>(index);
        TStagedLine line;
        line.index = expected;
        ar.Read(line.storedValue);
        ar.Read(line.largest);
        ar.Read(line.smallest);
        ar.Read(line.smallestSecond);
        MeasBlock::ReadEntries(ar, MeasBlock::ReadingMarker, MeasBlock::LineEnd, line.readings,
                               body.lines.empty() ? 0 : body.lines.back().readings.size(),
                               [&](int32_t &position) { return ReadReading(ar, version, position); });
        // The sum and count of the second values come from the staged readings, not from the file.
        for (const auto &entry : line.readings) {
            line.secondSum += entry.second.secondValue;
        }
        line.secondCount = static_cast<int32_t>(line.readings.size());
        body.lines.push_back(std::move(line));
        tag = ar.Read<uint32_t>();
        ++expected;
    }

    if (!endFound) {
        // Version 1 writes its comment table straight after the lines, with no marker. Later
        // versions have an optional section that starts with CommentMarker and must close with
        // CommentSectionEnd.
        if (version == 1) {
            ReadComments(ar, body);
        } else if (tag != MeasBlock::BlockEnd) {
            if (tag != MeasBlock::CommentMarker) {
                // An end-of-lines tag such as LineSectionEnd is consumed here, and the tag after
                // it decides whether a comment section follows.
                tag = ar.Read<uint32_t>();
            }
            if (tag == MeasBlock::CommentMarker) {
                ReadComments(ar, body);
                tag = ar.Read<uint32_t>();
                if (tag != MeasBlock::CommentSectionEnd) {
                    Refuse();
                }
            }
        }
    }
    // The block end must be either the tag already in hand or the next one; anything else refuses
    // the block.
    if (tag != MeasBlock::BlockEnd && !endFound && ar.Read<uint32_t>() != MeasBlock::BlockEnd) {
        Refuse();
    }
}

// Hands a complete body to the store, which holds no line; the caller
// holds the lock exclusive.
void Commit(CCorrosionData &store, TStagedBody &body, const TMeasBlockFrame &frame, uint64_t timeStamp)
{
    // The frame's texts and the settings are set before the lines are created.
    store.SetComment(frame.comment);
    store.SetLoadedInstrumentInfo(frame.texts);
    store.SetTimeStamp(timeStamp);
    store.SetSettings(body.params);
    *store.GetChannelState(0) = body.channel;
    store.SetMeasurementMode(body.mode);
    for (TStagedLine &line : body.lines) {
        store.CreateLine(line.index);
        // The store's current line is set to each staged line in turn, so it ends on the line with
        // the highest index.
        store.SetStoreCurrentLine(line.index);
        TCorrosionLineValues &values = *store.GetLineValues(line.index);
        values.storedValue = line.storedValue;
        values.largestPotential = line.largest;
        values.smallestPotential = line.smallest;
        values.smallestSecondValue = line.smallestSecond;
        values.secondValueSum = line.secondSum;
        values.secondValueCount = line.secondCount;
        // The staged array is moved into the store, which leaves it empty in the staged line.
        store.InsertLoadedReadings(line.index, std::move(line.readings));
    }
    // Without a comment section, the store's existing comments stay as they were.
    if (body.commentsRead) {
        store.ClearComments();
        for (const TCorrosionComment &comment : body.comments) {
            store.InsertComment(comment);
        }
    }
}

bool Load(CCorrosionData &store, CZVArchive &ar, int32_t &mode)
{
    CleanVectorState();
    TMeasBlockFrame frame;
    MeasBlock::ReadFrame(ar, frame);
    uint64_t timeStamp = frame.timeStamp;
    const QString model = QStringLiteral("KR3500");
    // Texts 4 and 5 both naming the model marks a millisecond stamp. For example, 1234567 becomes
    // 1235, because the remainder 567 is at least 500.
    if (frame.texts.Text(4) == model && frame.texts.Text(5) == model) {
        // These instruments stamp in milliseconds; round half up.
        timeStamp = timeStamp / 1000 + (timeStamp % 1000 >= 500 ? 1 : 0);
    }

    // The exclusive hold lasts from this check through the commit, so no view sees the store
    // half-filled.
    MeasBlock::CExclusiveHold hold(store.GetLock());
    // A wrong magic, version 0 or a store that already holds data gives false before anything is
    // read into the store.
    if (frame.magic != MeasBlock::Magic || frame.version == 0 || !store.IsEmpty()) {
        return false;
    }
    TStagedBody body;
    store.GetSettings(&body.params); // keeps what the block does not carry
    // Like the settings, the channel state starts from the store's values before the block
    // overwrites it.
    body.channel = *store.GetChannelState(0);
    try {
        ReadBody(ar, frame.version, body, mode);
    } catch (const TRefused &) {
        return false;
    }
    try {
        Commit(store, body, frame, timeStamp);
    } catch (...) {
        // Out of memory half-way: an empty store is still a sound one.
        store.ClearHoldingLock();
        throw;
    }
    return true;
}

void Store(CCorrosionData &store, CZVArchive &ar, int32_t mode)
{
    // A store without a time stamp gets the current one, and keeps it after the write.
    if (store.GetTimeStamp() == 0) {
        store.SetTimeStamp(MeasBlock::CurrentTimeStamp());
    }
    MeasBlock::WriteFrame(ar, store.GetVersionToWrite(), store.GetWriterTexts().texts, store.GetTimeStamp(),
                          store.GetComment());
    TCorrosionParams params;
    store.GetSettings(&params);
    WriteParams(ar, params);
    // The frame, settings and channel are written before the shared lock is taken; only the lines
    // and comments are written under it.
    WriteChannel(ar, *store.GetChannelState(0), store.GetCurrentLine(), mode);

    {
        CSharedLockGuard hold(store.GetLock());
        MeasBlock::WriteLineSection(
            ar, CCorrosionData::LineCount, MeasBlock::LineSection, [&](int index) { return store.GetLine(index); },
            [&](int index) {
                const TCorrosionLineValues &values = *store.GetLineValues(index);
                ar.Write(values.storedValue);
                ar.Write(values.largestPotential);
                ar.Write(values.smallestPotential);
                ar.Write(values.smallestSecondValue);
            },
            [&](int32_t position, const TCorrosionReading &reading) { WriteReading(ar, position, reading); });

        // The count is a 16-bit field; a table beyond it (ids run 0..65535)
        // is cut so that the block stays readable.
        const auto &comments = store.GetComments();
        // For example, 70000 comments write only the first 65535, in the table's order.
        const auto count = static_cast<uint16_t>(std::min<std::size_t>(comments.size(), 0xFFFF));
        ar.Write(MeasBlock::CommentMarker);
        ar.Write(count);
        auto it = comments.begin();
        for (unsigned i = 0; i < count; ++i, ++it) {
            ar.Write(it->first);
            ar.WriteString(it->second.text);
            ar.Write(static_cast<uint8_t>(it->second.flag));
        }
        ar.Write(MeasBlock::CommentSectionEnd);
    }
    ar.Write(MeasBlock::BlockEnd);
}

} // namespace

bool CCorrosionData::Serialize(StreamIO::CZVArchive &archive, int32_t &mode)
{
    // Touch is called first, then MeasBlock::Serialize runs either the load or the store lambda.
    // mode passes through by reference in both directions.
    Touch();
    return MeasBlock::Serialize(
        archive, mode, [&] { return Load(*this, archive, mode); }, [&] { Store(*this, archive, mode); });
}
