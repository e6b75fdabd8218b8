#pragma once

#include "data/CoverTypes.h"
#include "data/InstrumentInfo.h"
#include "data/MovingAverage.h"
#include "data/PositionScale.h"
#include "streams/SemaphoreLock.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

class CCoverCalculator;
class CCoverMemo;

namespace StreamIO {
class CZVArchive;
}

// Everything of one cover-meter series: up to 124 scan lines of readings,
// the snapshot records, the evaluation settings, the live state of the most
// recent reading, per-line summaries, comment, time stamp and texts.
//
// Line selectors: 0..123 a line, -1 (or 255) the current line, -2 all
// lines, -3 the X lines 0..61, -4 the Y lines 62..123; 124..254 select
// nothing.
//
// Locking: readers and the evaluation of a live reading take Lock() shared;
// loading, Clear and the evaluation of the whole series (Recalculate) take
// it exclusive, so none of them may run while the caller holds it. Every insertion into a line is done under MapLock(),
// the inner lock. A line is one array sorted by position (CPositionMap):
// walk it through ReadingsOf / SnapshotsOf while holding Lock() shared; the
// span lasts until something inserts into that line (a load, a live
// reading, or the snapped bars an evaluation places), so do not evaluate
// while walking.
class CCovermeterData
{
public:
    static constexpr std::uint16_t FileVersion = 22;
    static constexpr int FileTextCount = 7;
    static constexpr std::int32_t EndPosition = 0x7fffffff;

    CCovermeterData();
    CCovermeterData(const QString &version1, const QString &version2, const QString &text3, const QString &text4,
                    const QString &model, const QString &unused = {});
    ~CCovermeterData();
    CCovermeterData(const CCovermeterData &) = delete;
    CCovermeterData &operator=(const CCovermeterData &) = delete;

    void Clear();
    // Loads or stores the series' measurement-file block, as the archive
    // says. mode: the measurement mode to write, or the one loaded; -1 when
    // the archive failed a load (a store throws the failure on) or the
    // block is of mode 5. Only a store without
    // readings loads, and a block that is refused, truncated or damaged
    // leaves the store as it was. A load evaluates what it loaded unless
    // evaluate is false: the caller evaluates it then.
    bool Serialize(StreamIO::CZVArchive &archive, std::int32_t &mode, bool evaluate = true);
    void SetInstrumentInfo(const std::array<QString, FileTextCount> &texts);

    // ---- what a block loader and writer fill and read. After diameters or
    // the position scale were changed through Settings(), call
    // DerivePositionConstants(); after loading, Recalculate().
    CSemaphoreLock &Lock() const { return m_lock; }
    std::mutex &MapLock() const { return m_mapLock; }
    TCoverEvalSettings &Settings() { return m_settings; }
    const TCoverEvalSettings &Settings() const { return m_settings; }
    TCoverLiveState &LiveState() { return m_live; }
    const TCoverLiveState &LiveState() const { return m_live; }
    TCoverLiveState &PreviousLineState() { return m_previousLive; }
    const TCoverLiveState &PreviousLineState() const { return m_previousLive; }
    // Null for a line outside 0..123.
    TLineSummary *LineSummary(int line);
    const TLineSummary *LineSummary(int line) const;
    // Null when the line was never measured (or is outside 0..123).
    const TReadingMap *LineReadings(int line) const;
    const TSnapshotMap *LineSnapshots(int line) const;
    // The entries of a line in position order; empty for a line never
    // measured or outside 0..123. See the locking note above.
    std::span<const TReadingEntry> ReadingsOf(int line) const;
    std::span<TReadingEntry> ReadingsOf(int line);
    std::span<const TSnapshotEntry> SnapshotsOf(int line) const;
    // Heap bytes the lines' arrays hold.
    std::size_t LineBytes() const;
    // False for a line outside 0..123 or a position already taken. Nothing
    // is evaluated; the loader adds the signal sums and counts itself.
    bool InsertReading(int line, std::int32_t position, const TCoverReading &reading);
    bool InsertSnapshot(int line, std::int32_t position, const TSnapshotReading &record);
    // A whole run of entries of one line, as a loader has them, under one
    // lock; positions already taken are passed over. Nothing is made for an
    // empty run.
    bool InsertReadings(int line, std::span<const std::pair<std::int32_t, TCoverReading>> readings);
    bool InsertSnapshots(int line, std::span<const std::pair<std::int32_t, TSnapshotReading>> records);
    // Moves a loader's run in as it is when the line is still empty.
    bool InsertReadings(int line, TReadingMap::TEntries &&readings);
    bool InsertSnapshots(int line, TSnapshotMap::TEntries &&records);
    bool HasReadings() const;
    void SetCurrentLineIndex(int line);
    std::array<QString, FileTextCount> &FileTexts() { return m_fileTexts; }
    const std::array<QString, FileTextCount> &FileTexts() const { return m_fileTexts; }
    CInstrumentInfo &InstrumentInfo() { return m_instrumentInfo; }
    const CInstrumentInfo &InstrumentInfo() const { return m_instrumentInfo; }
    const QString &Comment() const { return m_comment; }
    void SetComment(const QString &comment)
    {
        m_comment = comment;
        Touch();
    }
    std::uint64_t TimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(std::uint64_t seconds)
    {
        m_timeStamp = seconds;
        Touch();
    }
    std::uint16_t VersionToWrite() const { return m_versionToWrite; }
    std::int32_t MeasurementMode() const { return m_measurementMode; }
    void SetMeasurementMode(std::int32_t mode)
    {
        m_measurementMode = mode;
        Touch();
    }
    bool DbvCut() const { return m_dbvCut; }
    // The number the folder gives each series it adds; never stored.
    std::int32_t GetSerialNumber() const { return m_serialNumber; }
    void SetSerialNumber(std::int32_t number)
    {
        m_serialNumber = number;
        Touch();
    }

    // ---- position scale of this series
    double GetPositionScale() const { return m_scale.Scale(); }
    const CPositionScale &PositionScale() const { return m_scale; }
    // Sets the scale (settings and derived constants) and the bar half-widths.
    void SetPositionScale(double scale);
    void DerivePositionConstants();
    // Half the bar diameter in position counts, rounded up, plus one.
    std::uint8_t BarHalfWidth(bool yAxis) const { return m_halfWidth[yAxis ? 1 : 0]; }

    // ---- getters
    int GetCurrentLine() const { return m_currentLine; }
    // The settings with the maximum limit never below minimum + 10.
    TCoverEvalSettings GetSettings(bool *spacingDeviation = nullptr) const;
    int GetUnitSystem() const { return m_settings.unitSystem; }
    bool IsNeighbourCorrectionAvailable() const { return m_settings.correctionAvailable; }
    bool IsNeighbourCorrectionApplicable() const;
    std::int32_t GetLineOffset(int selector) const;
    void GetSignalPair(float *signal1, float *signal2) const;
    void GetCurrentReadingInfo(double *cover, std::int32_t *position, bool *nearerEnd, int *rangeClass,
                               std::uint8_t *line) const;
    void GetLineRange(int selector, std::int32_t *first, std::int32_t *last, std::uint8_t *smallest,
                      std::uint8_t *largest) const;
    void GetLineValueRange(int selector, float *largest, float *smallest) const;
    const TCoverReading *GetReading(int line, std::int32_t position) const;
    TCoverReading *GetReading(int line, std::int32_t position);
    void GetLineLayout(int *xLines, int *yLines, int *direction) const;
    int GetPredominantReadingType() const;
    void GetLineInfo(int selector, int *snapshots, std::uint16_t *cover, std::uint8_t *largestSnapshot,
                     std::uint8_t *diameter) const;
    std::uint8_t GetDiameterNear(std::int32_t position, bool inUnits, int selector) const;
    void GetScannedLineStats(int *lines, std::int64_t *lengthMm) const;
    int GetAutoScaleMax() const;
    // The diameter in the unit system, with "mm" or "#".
    int FormatDiameter(int diameter, QString *unitText) const;

    // ---- walks
    bool BeginListedReadings(std::int32_t *position, int selector);
    const TCoverReading *GetNextListedReading(std::int32_t *position, const TCoverReading **next, bool skipMarked);
    void EndListedReadings();
    bool GetNextExportReading(bool restart, std::uint8_t *line, std::int32_t *position, std::uint16_t *cover,
                              std::uint8_t *diameter, float *signal1, float *signal2);

    // ---- setters (recalculate: run Recalculate afterwards)
    void SetDiameter(int axis, int mm, bool recalculate);
    void SetSpacing(int axis, int mm, bool recalculate);
    void SetLowerLimit(int mm, bool recalculate);
    void SetUpperLimit(int mm, bool recalculate);
    void SetCoverOffset(int mm, bool recalculate);
    void SetNeighbourCorrection(bool on, bool recalculate);
    void SetSizeCorrection(int value, bool recalculate);
    void SetLineAlignment(bool on);
    bool SetMeasuredCover(int mm, bool estimate);
    bool SetKnownCover(int mm, bool estimate);
    bool SetEstimationDiameter(int mm, bool estimate);
    bool SetUseEstimatedDiameter(bool on, bool estimate);
    void SetSignalGain(double x)
    {
        m_settings.signalGain = x;
        Touch();
    }
    void SetSignalOffset(double x)
    {
        m_settings.signalOffset = x;
        Touch();
    }
    void SetSharpening(bool on)
    {
        m_settings.sharpening = on;
        Touch();
    }
    void SetUnitSystem(int code)
    {
        m_settings.unitSystem = code;
        Touch();
    }
    // The statistics builders set it at every call: only a change counts.
    void SetDbvCut(bool on)
    {
        if (m_dbvCut != on) {
            m_dbvCut = on;
            Touch();
        }
    }
    void MarkLinkedReadings(std::int32_t from, std::int32_t to, int selector);

    // ---- cover physics with this series' settings
    double ComputeCover(std::uint16_t flags, int diameter, int spacing, bool noOffset, double meanSignal,
                        bool keepOutOfRange, bool noNetwork, bool subtractOffset, int extraOffset) const;
    int EstimateDiameter(int measuredCover, int diameterSetting, int referenceCover) const;
    int CheckSignalRange(double *cover, unsigned probeCode, int diameter, int spacing, double meanSignal,
                         bool noOffset) const;

    // ---- statistics
    bool ComputeStatistics(std::array<int, 256> &histogram, int &largestPerMille, int &largestMm, int limit, int &below,
                           int &above, int &dbvCut, int selector);
    void GetDbvResults(std::uint8_t *smallest, std::uint8_t *largest, double *median, double *mean, double *deviation,
                       int *count) const;
    bool ComputeDbvStatistics(double &median, double &mean, double &deviation, double &percentBelow, double &quantile5,
                              double &quantile10, int &count, int selector) const;
    bool ComputeLineStatistics(int &count, double &mean, double &median, double &deviation, double &smallest,
                               double &largest, int selector) const;
    // Whole-millimetre covers and displayed diameters of the snapshot records
    // with a value, at most maxCount; false when nothing was given.
    bool GetBarRecords(std::vector<std::uint8_t> *covers, std::vector<std::uint8_t> *diameters, int maxCount,
                       int selector) const;
    bool ComputeSnapshotStatistics(int *count, int *smallest, int *largest, double *median, double *mean,
                                   double *deviation, std::array<int, 256> *histogram) const;
    void CountReadings(int *count, int *percentage, int selector, bool force);

    // ---- line alignment
    // Returns true when the line had to be clamped.
    bool SetCurrentLine(int line, bool yAxis, bool force, bool lock);
    void AlignAllLines();

    // ---- evaluation
    bool EvaluateReading(const TCoverReading &reading, std::int32_t position, bool extendOnly, int line);
    // A memo carried from one evaluation of the series to the next spares
    // the next one the covers whose inputs did not change.
    void Recalculate(bool secondPass = false, CCoverMemo *memo = nullptr);
    // Whether the last Recalculate placed or moved a bar by snapping. One
    // that did not, followed by no change of the line offsets, leaves the
    // store as a further Recalculate would: that one can be spared.
    bool LastEvaluationSnapped() const { return m_lastEvaluationSnapped; }
    int CountBarSteps(TReadingMap::const_iterator node, const TReadingMap &map, int limit) const;

    // Advanced by every change made through the store's operations (readings,
    // settings, texts), so that texts derived from the data can be kept until
    // it changes. Changes made through the mutable references (Settings(),
    // LiveState(), ReadingsOf()) are the caller's to announce with Touch().
    std::uint64_t Revision() const { return m_generation.load(std::memory_order_acquire); }
    void Touch() { m_generation.fetch_add(1, std::memory_order_acq_rel); }

private:
    struct TLineSpan
    {
        int first = 0;
        int last = -1; // empty when last < first
    };
    TLineSpan ResolveSelector(int selector) const;
    int ResolveLine(int selector) const; // one line, or -1
    TReadingMap *Line(int line);
    const TReadingMap *Line(int line) const;
    TReadingMap &EnsureLine(int line);
    TSnapshotMap &EnsureSnapshots(int line);
    template <typename Slots, typename Entries>
    bool InsertRun(Slots &slots, int line, const Entries &entries);
    template <typename Slots, typename Entries>
    bool AdoptRun(Slots &slots, int line, Entries &&entries);
    int AxisDiameter(int line) const;
    int AxisSpacing(int line) const;
    int EvaluationDiameter(const TCoverReading &reading, int line) const;
    void ResetLineSummaries();

    // Evaluation internals (ReadingEvaluation.cpp); the caller holds the lock.
    bool EvaluateReadingLocked(const TCoverReading &reading, std::int32_t position, bool extendOnly, int line,
                               CCoverCalculator &calc);
    bool RecalculatePass(bool secondPass, CCoverMemo *memo);
    // Positions of the bars of a line as the evaluation found them, sorted
    // (a position may have stopped being a bar since).
    using TPositions = std::vector<std::int32_t>;
    struct TEvaluationPass;
    void EvaluateCoversOfLine(TEvaluationPass &pass, TReadingMap &map, int line, int spacing, int lineDiameter,
                              TLineSummary &summary);
    void FindBarsOfLine(TEvaluationPass &pass, std::span<TReadingEntry> entries, int line, int spacing);
    void EvaluateSnapshotsOfLine(const TEvaluationPass &pass, TSnapshotMap &snaps, int spacing, int lineDiameter);
    bool SnapBarsOfLines(TEvaluationPass &pass);
    bool SnapLine(int line, CCoverCalculator &calc, const TPositions &previousBars, TPositions &bars, bool &snapped);
    TReadingMap::iterator DetectBarOnInsert(TReadingMap &map, TReadingMap::iterator node, int spacing);
    void SmoothReading(TReadingMap &map, std::int32_t centre, int line, int spacing, int extra, CCoverCalculator &calc);
    // Alignment internals (LineAlignment.cpp).
    void AlignLine(int line);
    // Statistics internals (CoverStatistics.cpp).
    template <typename F>
    void ForEachBarCover(int first, int last, F &&f) const;

    mutable CSemaphoreLock m_lock{5};
    mutable std::mutex m_mapLock;

    std::array<std::unique_ptr<TReadingMap>, CoverLineCount> m_lines;
    std::array<std::unique_ptr<TSnapshotMap>, CoverLineCount> m_snapshots;
    TMovingAverage<std::int32_t> m_liveCoverAverage{32};
    TMovingAverage<std::uint16_t> m_replacementCover{4};
    TMovingAverage<float> m_replacementSignal1{4};
    TMovingAverage<float> m_replacementSignal2{4};
    std::uint16_t m_replacementReference = 0;

    int m_currentLine = 0;
    TCoverEvalSettings m_settings;
    CPositionScale m_scale;
    std::array<std::uint8_t, 2> m_halfWidth{};
    TCoverLiveState m_live;
    TCoverLiveState m_previousLive;
    std::array<TLineSummary, CoverLineCount> m_summaries;

    // listed-reading walk: the line and the position of the next reading
    // (a position, not an iterator: the line may grow between two steps)
    TReadingMap *m_listMap = nullptr;
    std::int64_t m_listNext = 0;
    bool m_iterating = false;
    bool m_busy = false;
    // export walk: the line and the position after the last record given
    int m_exportLine = CoverLineCount;
    std::int64_t m_exportNext = 0;

    // CountReadings cache, kept per store and dropped whenever the data change
    struct TCountCache
    {
        int selector = 255;
        std::uint64_t generation = 0;
        std::chrono::steady_clock::time_point time{};
        int count = 0;
        int percentage = 0;
    } m_countCache;
    std::atomic<std::uint64_t> m_generation{1};

    bool m_lastEvaluationSnapped = false;
    bool m_dbvCut = false;
    QString m_comment;
    std::uint16_t m_versionToWrite = FileVersion;
    std::array<QString, FileTextCount> m_fileTexts;
    std::uint64_t m_timeStamp = 0;
    std::int32_t m_measurementMode = 0;
    std::int32_t m_serialNumber = 0;
    CInstrumentInfo m_instrumentInfo;
};
