#pragma once

#include "export/CsvExportBase.h"

// The body of a corrosion series: settings, potential statistics, the
// potential matrix, the readings as a list and the measured distance. The
// detailed-data and raw-data flags have no effect here.
class CCsvExportCorrosion : public CCsvExportBase
{
public:
    CCsvExportCorrosion(TMeasSeries *series, bool detailed, bool raw);

    void WriteData(QString &out) override;
    // Lines x positions of the matrix.
    std::uint64_t LargestTableCells() const override;
};
