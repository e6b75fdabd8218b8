#pragma once

#include "data/MeasSeries.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceDoc;

namespace StreamIO {
class CZVArchive;
}

namespace WorkerPool {
class CBatch;
}

// One folder of a project: its path (the key in the document), the series
// in display order, the sort mode that produced the order, and the counter
// that numbers the series as they are added. Owns its series.
//
// Index accessors: an index at or beyond the count gives the default named
// with it; a negative index is a programming error and throws
// std::invalid_argument. Setters raise the owner's modified flag (also for
// an index out of range) unless said otherwise.
class CDeviceData
{
public:
    // Series selection for writing a folder block: one entry per series, an
    // entry of 1 selects it.
    using TSelection = std::vector<std::uint8_t>;

    CDeviceData();
    // Deep copies: new series with the same data and display state, made by
    // writing the source's folder block and reading it back. The owner, sort
    // mode and path are copied; serial numbers continue this folder's counter.
    CDeviceData(const CDeviceData &source);
    CDeviceData &operator=(const CDeviceData &source);
    ~CDeviceData();

    // Deletes every series and sets the sort mode to 0 (counter and path stay).
    void Clear();

    CDeviceDoc *GetOwner() const { return m_owner; }
    void SetOwner(CDeviceDoc *owner) { m_owner = owner; }

    int GetSeriesCount() const { return static_cast<int>(m_series.size()); }

    // Index accessors ---------------------------------------------------------
    TMeasSeries *GetSeries(int i) const; // null
    QString GetFileName(int i) const;    // the series name (empty)
    QString GetComment(int i) const;     // (empty)
    std::uint64_t GetTime(int i) const;  // (0)
    // Texts 1..7 of the instrument info of the series' store (empty).
    QString GetSoftwareVersion(int i) const;
    QString GetOsVersion(int i) const;
    QString GetHardwareRevision(int i) const;
    QString GetSerialNumber(int i) const;
    QString GetProductName(int i) const;
    QString GetProbeType(int i) const;
    QString GetProbeSerialNumber(int i) const;
    std::uint8_t GetStatMode(int i) const;    // (0)
    bool IsExpanded(int i) const;             // (false)
    std::uint8_t GetCurrentView(int i) const; // (0)
    std::uint16_t GetZoomX(int i) const;      // (1)
    std::uint16_t GetZoomY(int i) const;      // (1)
    bool IsZoomed(int i) const;               // (false)
    bool IsCorrosionSeries(int i) const;      // (false)
    // The unit system (4), and with `text` its name.
    int GetUnit(int i, QString *text = nullptr) const;
    // The cover at (line, position) in mm when that reading is the peak of
    // a detected bar, with its user-mask bit; else 255 and false. value and
    // flag start at 0. False (value 255) for a series without cover data.
    bool GetCoverValue(int i, int line, std::int32_t position, double *value, bool *masked = nullptr) const;
    // Smallest first and largest last position over the lines of layer 1
    // (lines 62..123) or, for any other layer, layer 0 (lines 0..61). Both 0
    // beyond the count and for a series without cover data.
    void GetPositionRange(int i, int layer, std::int32_t *first, std::int32_t *last) const;
    std::uint8_t GetSortMode() const { return m_sortMode; }
    const QString &GetPath() const { return m_path; }

    // Setters -------------------------------------------------------------------
    // Only a different text changes the comment and raises the flag.
    void SetComment(int i, const QString &text);
    void SetName(int i, const QString &name);
    void SetTime(int i, std::uint64_t timeStamp);
    void SetStatMode(int i, std::uint8_t mode);
    void SetExpanded(int i, bool expanded);
    // The selection is never saved, but selecting still marks the project
    // modified.
    void SetSelected(int i, bool selected);
    void SetCurrentView(int i, std::uint8_t view);
    void SetZoomX(int i, std::uint16_t factor);
    void SetZoomY(int i, std::uint16_t factor);
    // These two leave the modified flag alone.
    void SetPath(const QString &path) { m_path = path; }
    void SetUnit(int i, int unitSystem);
    // Deletes series i and closes the gap (nothing beyond the count).
    void RemoveSeries(int i);
    // Appends a series (taken over) with the next serial number; the owner's
    // modified flag is not touched.
    void AppendSeries(std::unique_ptr<TMeasSeries> series);
    // Moves every series of `other` to the end of this folder.
    void TakeSeries(CDeviceData &other);
    // The same, numbering the series on from this folder's counter as if
    // they had been added here (the project file's loading and pasting).
    void AdoptSeries(CDeviceData &other);

    // Sorting -------------------------------------------------------------------
    // Modes 1..16 (time, name, measurement mode with a second key, each
    // ascending and descending) reorder the series; any other mode keeps the
    // order. Then the mode is stored, display indices renumbered and the
    // modified flag raised. Equal series keep their order.
    void Sort(int mode);
    static QString GetModeText(int measurementMode);

    // Folder block of the project stream -----------------------------------------
    // Store: the series count (or the number of selected ones), the sort mode
    // and every (selected) series record with its data block. Load: appends
    // the block's series and takes its sort mode, all or nothing: a refused,
    // damaged or truncated record leaves the folder as it was; nothing
    // thrown leaves a load, any failure is false. A store throws the
    // stream's failure on, for the save to report.
    bool Serialize(StreamIO::CZVArchive &archive, std::uint16_t fileVersion, const TSelection *selection = nullptr);
    // The load of Serialize for a caller that reads several blocks: each
    // series is handed to `evaluation` as soon as it is read and may still
    // be evaluated there when this returns, so the caller waits for the
    // batch before anything touches the series. A refused block cancels
    // the batch (its series go with the block).
    bool Load(StreamIO::CZVArchive &archive, std::uint16_t fileVersion, WorkerPool::CBatch &evaluation);
    // One series record: its fields by the file version, then the data block.
    bool ReadSeries(StreamIO::CZVArchive &archive, std::uint16_t fileVersion);
    bool WriteSeries(StreamIO::CZVArchive &archive, std::uint16_t fileVersion, TMeasSeries &series);
    // Creates a series of the record's kind, reads its data block and
    // appends it with the record's name and display state; false (nothing
    // appended) when the block is refused. Without evaluate, the series is
    // appended unevaluated, for the caller to evaluate with others at once.
    bool AddSeries(StreamIO::CZVArchive &archive, std::uint16_t fileVersion, const TMeasSeries &record,
                   bool evaluate = true);

private:
    // The block's series records after its count, each series handed to
    // `evaluation` once read.
    bool ReadRecords(StreamIO::CZVArchive &archive, std::uint16_t fileVersion, std::uint32_t count,
                     WorkerPool::CBatch &evaluation);
    TMeasSeries *At(int i) const; // null beyond the count; throws below 0
    void Touch() const;           // raises the owner's modified flag
    QString InstrumentText(int i, int index) const;
    void CopyFrom(const CDeviceData &source);

    CDeviceDoc *m_owner = nullptr;
    std::vector<std::unique_ptr<TMeasSeries>> m_series;
    std::uint8_t m_sortMode = 0;
    std::int32_t m_nextSerial = 0;
    QString m_path;
};
