#pragma once

#include "data/StatTexts.h"
#include "export/CsvExportBase.h"

#include <cstdint>

class CCoverSettings;
class CCovermeterData;

// The body of a cover-meter series: settings, standard and DBV statistics,
// the snapshot table, the cover-data tables (one per scan direction) and the
// total scanned distance. Raw data adds the signal columns; detailed data
// writes every position of the tables instead of the bars only.
class CCsvExportCovermeter : public CCsvExportBase
{
public:
    CCsvExportCovermeter(TMeasSeries *series, bool detailed, bool raw);

    void WriteData(QString &out) override;
    // Positions x 62 line slots of the largest cover-data table.
    std::uint64_t LargestTableCells() const override;

private:
    // Rows of one cover-data table: positions first..last, both included.
    struct TTableRange
    {
        std::int64_t first = 0;
        std::int64_t last = -1;
        std::int64_t step = 1;       // grid layout only
        std::int64_t gridOrigin = 0; // position of the grid, ditto
    };
    enum class ELayout { FullList, RebarList, Grid };

    ELayout Layout(int mode) const;
    TTableRange TableRange(const CCovermeterData &store, int direction, ELayout layout) const;
    int Directions(const CCovermeterData &store) const;

    void WriteSettings(QString &out, const CCoverSettings &settings, int mode) const;
    void WriteStatistics(QString &out, const QString &coverUnit, int axes) const;
    void WriteSnapshots(QString &out, const CCovermeterData &store, const QString &coverUnit,
                        const QString &diameterUnit, int axes) const;
    void WriteCoverTables(QString &out, const CCovermeterData &store, int mode) const;
    void WriteTotalDistance(QString &out) const;

    int m_unitSystem = 0;
    CCorrosionStatText m_snapshotStats;
    CCorrosionStatText m_coverStats[2];
    CCoverStatText m_dbvStats[2];
};
