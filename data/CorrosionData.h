#pragma once

#include "data/CorrosionChannelState.h"
#include "data/CorrosionParams.h"
#include "data/CorrosionReading.h"
#include "data/InstrumentInfo.h"
#include "data/PositionMap.h"
#include "streams/SemaphoreLock.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace StreamIO {
class CZVArchive;
}

// Summary values kept for every line index, whether the line exists or not.
struct TCorrosionLineValues
{
    int32_t storedValue = 0; // travels with the line in files
    uint8_t resetByte0 = 0;
    uint8_t resetByte1 = 255;
    float smallestSecondValue = 0.0F;
    double secondValueSum = 0.0;
    int32_t secondValueCount = 0;
    int32_t resetValue = 0;
    int32_t largestPotential = -1000; // an empty line has an empty range
    int32_t smallestPotential = 1000;
};

// One corrosion series: potential readings on up to 10000 lines, per-line
// summaries, channel states, parameters, statistics, comments and the
// series' texts.
//
// Line selectors: a line index, CurrentLine (-1) for the store's current
// line, AllLines (-2) where an operation says so. Accessors hand results
// through optional out-pointers. Readers take the lock shared; deleting a
// reading and clearing a line take it exclusive and give up after 250 ms per
// unit, so a view that holds it cannot hang them.
//
// A line is one array of readings sorted by position (CPositionMap): a
// grid is loaded and walked in order far more often than it is edited, and
// an array of a few hundred readings costs a fraction of a tree's memory and
// time. A reading's address and a walk over a line last until something
// adds readings to that line or deletes one from it.
class CCorrosionData
{
public:
    static constexpr int LineCount = 10000;
    static constexpr int ChannelCount = 4;
    static constexpr int HistogramClasses = 2001;
    static constexpr int CurrentLine = -1;
    static constexpr int AllLines = -2;
    static constexpr int32_t EndOfListing = 0x7FFFFFFF;
    static constexpr uint32_t LineClampedFlag = 0x2;
    static constexpr uint16_t VersionToWrite = 3;
    // Gap filling creates one filler per skipped position. No real line is
    // this long, so a reading farther than this from its neighbour is a
    // damaged position and refused rather than padded.
    static constexpr int MaxFillGap = 100000;

    using TLine = CPositionMap<TCorrosionReading>;
    using TCommentTable = std::map<uint16_t, TCorrosionComment>;

    // The first five texts become the writer texts 1..5 (6 and 7 empty).
    CCorrosionData(const QString &text1, const QString &text2, const QString &text3, const QString &text4,
                   const QString &text5, const QString &text6);
    ~CCorrosionData();
    CCorrosionData(const CCorrosionData &) = delete;
    CCorrosionData &operator=(const CCorrosionData &) = delete;

    // Back to empty; keeps the parameters, writer texts, measurement mode,
    // current line and next comment id.
    void Clear();
    // The same for a caller that already holds the lock exclusive.
    void ClearHoldingLock();

    // Shared hold plus the map lock, for callers that walk a line themselves
    // with GetNextListedReadingUnlocked.
    void Lock() const;
    void Unlock() const;
    CSemaphoreLock &GetLock() const { return m_lock; }

    // Readings ---------------------------------------------------------------
    // The store always takes the reading: it is either stored or freed.
    bool AddReading(std::unique_ptr<TCorrosionReading> reading, int position, bool checkInside, int line, int channel,
                    bool takeLock, bool noFill);
    void DeleteReading(int position, int line);
    bool ClearLine(int line);
    TCorrosionReading *GetReading(int position, int line) const;
    // The positions of the readings of `line` from `first` to `last`, in
    // order; the cost follows the readings, not the width of the range.
    std::vector<int> GetPositionsInRange(int line, int first, int last) const;
    int GetReadingCount(int line) const; // fillers included; AllLines allowed
    bool GetLastLine(int *line) const;   // *line = -1 when no line holds readings
    bool GetLineRange(int *first, int *last, int *smallest, int *largest, int line) const;
    bool GetExtents(int *first, int *last, int *smallest, int *largest) const;
    void GetMeasuredLineStats(int *lines, double *length) const;
    void GetCurrentPosition(int16_t *lastPotential, int *count, int *position, bool *movingForward, int *line) const;
    int GetMinCurrentLine() const;
    int GetMaxCurrentLine() const;
    bool SetCurrentLine(int channel, int line, bool force, bool takeLock);
    int GetPredominantReadingType() const;
    // histogram: HistogramClasses entries; shares in millionths, the shares
    // below and above the threshold class in hundredths of a percent.
    bool ComputeStatistics(uint32_t *histogram, uint32_t *largestShare, uint32_t thresholdClass, uint32_t *shareBelow,
                           uint32_t *shareAbove, int classWidth, TCorrosionSummary *summary, int line);

    // One listing at a time, from a successful Begin to End.
    bool BeginListedReadings(int *position, int line);
    TCorrosionReading *GetNextListedReading(int *position);
    TCorrosionReading *GetNextListedReadingUnlocked(int *position);
    void EndListedReadings();

    // Comments ---------------------------------------------------------------
    void AddComment();
    QString GetCommentText(uint16_t id) const;
    void SetCommentText(const QString &text);
    uint16_t GetNextCommentId() const;
    void SetNextCommentId(uint16_t id)
    {
        m_nextCommentId = id;
        Touch();
    }
    int CountCommentRefs(uint16_t id, bool oncePerLine, bool takeLock) const;
    void OffsetCommentIds(int offset);

    // Parameters and texts ---------------------------------------------------
    void GetSettings(TCorrosionParams *params) const;
    void SetSettings(const TCorrosionParams &params);
    void GetGridSpacing(double *x, double *y) const;
    void GetCumulativeViewParams(double *maxActive, double *minPassive, double *resolution) const;
    void SetCumulativeViewParams(double maxActive, double minPassive, double resolution);
    void GetDistributionViewParams(int *low, int *high) const;
    void SetDistributionViewParams(int low, int high);
    int GetDistributionResolution() const;
    void SetDistributionResolution(int resolution);
    int GetUnitSystem() const { return m_params.metric ? 0 : 2; }
    // Potentials know metric and imperial only: "metric Japanese" (1) is
    // metric to them.
    void SetUnitSystem(int unitSystem)
    {
        m_params.metric = (unitSystem == 0 || unitSystem == 1);
        Touch();
    }
    int GetMeasurementMode() const { return m_measurementMode; }
    void SetMeasurementMode(int mode)
    {
        m_measurementMode = mode;
        Touch();
    }
    int GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(int number)
    {
        m_serialNumber = number;
        Touch();
    }
    bool IsKR3500() const;
    // Replaces the texts written into a block's frame.
    void SetInstrumentInfo(const CInstrumentInfo &texts)
    {
        m_writerTexts = texts;
        Touch();
    }
    const CInstrumentInfo &GetWriterTexts() const { return m_writerTexts; }
    // The texts read from a block's frame.
    const CInstrumentInfo &GetInstrumentInfo() const { return m_instrumentInfo; }
    void SetLoadedInstrumentInfo(const CInstrumentInfo &info)
    {
        m_instrumentInfo = info;
        Touch();
    }
    uint8_t GetRedrawFlag() const { return m_redraw; }
    uint32_t GetFlags() const { return m_flags; }
    const QString &GetComment() const { return m_comment; }
    void SetComment(const QString &comment)
    {
        m_comment = comment;
        Touch();
    }
    const QString &GetPreviousComment() const { return m_previousComment; }
    uint64_t GetTimeStamp() const { return m_timeStamp; } // s since 1970 UTC, 0 unset
    void SetTimeStamp(uint64_t seconds)
    {
        m_timeStamp = seconds;
        Touch();
    }
    uint16_t GetVersionToWrite() const { return VersionToWrite; }
    const QString &GetSixthText() const { return m_sixthText; }

    // Block loading and storing --------------------------------------------
    // Loads or stores the series' measurement-file block, as the archive
    // says. mode: the measurement mode to write, or the one loaded; -1 when
    // the archive failed a load (a store throws the failure on). Only an
    // empty store loads, and a block that is refused, truncated or damaged
    // leaves the store as it was.
    bool Serialize(StreamIO::CZVArchive &archive, int32_t &mode);

    // The caller holds the lock (exclusive to change, shared to read).
    bool IsEmpty() const; // no line slot in use
    const TLine *GetLine(int line) const;
    bool CreateLine(int line); // false when out of range or already there
    // Inserts as read: no clamping, no filling, no channel state. False when
    // the line is missing or the position is taken.
    bool InsertLoadedReading(int line, int position, TCorrosionReading reading);
    // Takes a loader's readings of a line as they are, in one step; false
    // when the line is missing or holds readings already.
    bool InsertLoadedReadings(int line, TLine::TEntries &&readings);
    TCorrosionLineValues *GetLineValues(int line);
    const TCorrosionLineValues *GetLineValues(int line) const;
    // Lines the per-line tables hold now: they grow with the highest line
    // used, up to LineCount; a line beyond reads as never measured.
    int GetLineTableCount() const { return static_cast<int>(m_lines.size()); }
    TCorrosionChannelState *GetChannelState(int channel);
    const TCorrosionChannelState *GetChannelState(int channel) const;
    const TCorrosionChannelState *GetPreviousChannelState(int channel) const;
    int GetChannelLine(int channel) const;               // -1 for a bad channel
    int GetCurrentLine() const { return m_currentLine; } // what CurrentLine selects
    bool SetStoreCurrentLine(int line);
    const TCommentTable &GetComments() const { return m_comments; }
    void ClearComments()
    {
        m_comments.clear();
        Touch();
    }
    bool InsertComment(const TCorrosionComment &comment); // keyed by its id; first kept

    // Advanced by every change made through the store's operations, so that
    // texts derived from the data can be kept until it changes.
    std::uint64_t Revision() const { return m_revision.load(std::memory_order_acquire); }
    // For a caller that changed readings it holds (their values, flags or
    // comment ids): texts derived from the data are built again.
    void MarkReadingsChanged() { Touch(); }

private:
    void Touch() { m_revision.fetch_add(1, std::memory_order_acq_rel); }
    int ResolveLine(int selector) const; // -1 when out of range
    bool ValidChannel(int channel) const { return channel >= 0 && channel < ChannelCount; }
    TLine *LineAt(int line) const
    {
        return static_cast<std::size_t>(line) < m_lines.size() ? m_lines[static_cast<std::size_t>(line)].get()
                                                               : nullptr;
    }
    // Grows the per-line tables to hold the line (0..LineCount-1).
    void ReserveLine(int line);
    int CountCommentRefsUnlocked(uint16_t id, bool oncePerLine) const;
    void UpdateChannelState(const TCorrosionReading &reading, int position, int line, int channel);
    bool GapTooWide(const TLine &map, int position) const;
    static void FillGaps(TLine &line, int32_t position);

    mutable CSemaphoreLock m_lock{5};
    std::atomic<std::uint64_t> m_revision{1};
    mutable std::recursive_mutex m_mapLock;

    uint32_t m_flags = 0;
    uint8_t m_redraw = 0;

    std::vector<std::unique_ptr<TLine>> m_lines;
    std::vector<TCorrosionLineValues> m_lineValues;

    uint16_t m_currentLine = 0;
    std::array<uint16_t, ChannelCount> m_channelLines{0, 1, 2, 3};

    TCorrosionParams m_params;
    std::array<TCorrosionChannelState, ChannelCount> m_channels;
    std::array<TCorrosionChannelState, ChannelCount> m_previousChannels;

    // Listing cursor: the next key to look at, so that changes to the line
    // between two steps can never leave it pointing at a freed entry.
    bool m_listActive = false;
    bool m_listStarted = false;
    int m_listLine = 0;
    int64_t m_listNext = 0;

    QString m_comment;
    QString m_previousComment;
    CInstrumentInfo m_writerTexts;
    uint64_t m_timeStamp = 0;
    int32_t m_measurementMode = 0;
    int32_t m_serialNumber = 0;
    QString m_sixthText;
    CInstrumentInfo m_instrumentInfo;
    TCommentTable m_comments;
    uint16_t m_nextCommentId = 0;
};
