#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class CCovermeterData;
class CCoverMemo;
class CCorrosionData;

namespace StreamIO {
class CZVArchive;
}

// One measurement series of a project folder: name, time stamp, display
// state in the measurement list, kind, and the one data store with its
// readings (a cover-meter store for kind 1, a corrosion store for kind 2).
// Most operations forward to whichever store the series holds, so that
// folders, list and export treat both kinds alike.
//
// A plain record: the folder and the project stream read and write the
// fields directly. Copies go through the measurement-file block (see
// CDeviceData's copy), never member by member.
class TMeasSeries
{
public:
    enum NKind : std::uint8_t {
        KindNone = 0, // only the record read before the data block
        KindCover = 1,
        KindCorrosion = 2,
    };

    // Reset only: kind 0, no store.
    TMeasSeries();
    // Reset, then the kind; 1 and 2 create their store with the writer
    // texts "0.0.0.0", "0.0.0.0", "-", "-", "RA-6VA".
    explicit TMeasSeries(int kind);
    ~TMeasSeries();
    TMeasSeries(const TMeasSeries &) = delete;
    TMeasSeries &operator=(const TMeasSeries &) = delete;

    // The state fields back to their start values; the stores stay.
    void Reset();

    // Loads or stores the series' measurement-file block(s) by the
    // archive's direction: the cover-meter block when the cover store
    // exists, then the corrosion block. A series with a time stamp stores
    // it as its blocks' time. mode: the mode to write, or the one
    // loaded; a store keeps it as its measurement mode only when it lies in
    // 0..5. True when every existing store succeeded (and for no store).
    // Without evaluate, a loaded cover series is left for the caller to
    // evaluate (Recalculate) before anything reads it.
    bool Serialize(StreamIO::CZVArchive &archive, std::int32_t &mode, bool evaluate = true);

    // Forwarders to the store held ------------------------------------------
    void Recalculate(bool secondPass, CCoverMemo *memo = nullptr);
    void AlignAllLines();
    // Cover: SetCurrentLine(line, yAxis, force, lock); corrosion: the
    // channel `line` onto line 0. True without a store.
    bool SetCurrentLine(int line, bool yAxis, bool force, bool lock);
    // Lines with readings and the measured length in mm; nothing written
    // without a store. The cover-meter count passes through a signed byte.
    void GetLineStats(std::int16_t *lines, double *length) const;
    // Cover store only (nothing written otherwise).
    void GetLineInfo(int selector, int *snapshots, std::uint16_t *cover, std::uint8_t *largestSnapshot,
                     std::uint8_t *diameter) const;
    void CountReadings(int *count, int *percentage, int selector, bool force);
    // "No file comment" without a store.
    QString GetFileComment() const;
    void SetFileComment(const QString &text);
    int GetPredominantReadingType() const; // -1 without a store
    int GetMeasurementMode() const;        // -1 without a store
    // The mode a stored block carries: the mode of the block last loaded
    // when the store did not take it over (6), otherwise the store's. A
    // block written with the store's mode instead would lose its line
    // section, and with it every reading.
    std::int32_t GetBlockMode() const;
    // The later of the stores' time stamps (0 for a missing store).
    std::uint64_t GetTime() const;
    // The series' time: the stamp the list shows and every store's stamp,
    // so that whatever writes the series (project, clipboard, instrument
    // file, CSV) writes this time.
    void SetTime(std::uint64_t seconds);
    // Cover 0..3, corrosion 0 or 2, 4 without a store.
    int GetUnit() const;
    // Cover: converts the bar diameters into the new system and
    // recalculates once; corrosion: only the metric flag.
    void SetUnit(int unitSystem);
    // The instrument texts read with the block become the texts the store
    // writes, so that a stored series carries its instrument's texts again.
    void AdoptInstrumentInfo();
    void SetSerialNumber(int number);

    CCovermeterData *Cover() const { return cover.get(); }
    CCorrosionData *Corrosion() const { return corrosion.get(); }
    bool IsCorrosion() const { return kind == KindCorrosion; }

    // Fields, with their values after Reset --------------------------------
    QString name;
    std::uint64_t timeStamp = 0;    // s since 1970 UTC
    std::int16_t addedValue = -1;   // 0 once added to a folder; no other use
    std::int32_t displayIndex = -1; // position after the folder's last sort
    bool expanded = false;          // detail row shown
    bool selected = false;          // list row selected; never persisted
    bool added = false;             // true once added to a folder
    std::unique_ptr<CCovermeterData> cover;
    std::unique_ptr<CCorrosionData> corrosion;
    QString sourceText;           // given with the file when it was added
    std::uint8_t currentView = 0; // graphic view shown for the series
    bool viewFlag = false;        // persisted, no meaning here
    std::uint16_t zoomX = 1;
    std::uint16_t zoomY = 1;
    std::uint8_t kind = KindNone;
    bool flag1 = false;              // persisted, no meaning here
    bool flag2 = false;              // persisted, no meaning here
    std::uint8_t statMode = 1;       // 1 "Normal", 0 "DBV"
    std::uint8_t mergedDocument = 0; // set by the corrosion merge; never persisted
    std::int32_t unkeptMode = -1;    // a loaded mode the stores did not keep; -1 none
};
