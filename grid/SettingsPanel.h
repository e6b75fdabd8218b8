#pragma once

#include "grid/SeriesCellHost.h"

#include <QString>

#include <vector>

class TMeasSeries;

// One row of the settings table: name, value and unit, and the hot-spot
// code a click on the value delivers (0: a plain value).
struct CColDataWRezu
{
    QString label;
    QString value;
    QString unit;
    int code = 0;
};

// The "Settings" box of a series cell: the evaluation settings of the
// series as a two-column table whose changeable values are links.
class CSettingsPanel : public ISeriesPanel
{
public:
    QSize Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int width, bool measureOnly) override;

    static std::vector<CColDataWRezu> CoverMeterRows(const TMeasSeries &series);
    static std::vector<CColDataWRezu> CorrosionRows(const TMeasSeries &series);
    // Lays out and (unless measuring) draws the table at (x, y); returns
    // its size, margins included.
    static QSize PaintTable(CGridCellSeries &cell, Dc *dc, int x, int y, const std::vector<CColDataWRezu> &rows,
                            bool measureOnly);
};
