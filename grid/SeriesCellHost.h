#pragma once

#include "platform/draw/DcTypes.h"

#include <QPoint>
#include <QSize>

class Dc;
class QWidget;

// Where a series cell lives when it is not in the grid (the corrosion merge
// window): one cell, no rows.
class ISeriesCellHost
{
public:
    virtual ~ISeriesCellHost() = default;
    virtual CRect CellRect() const = 0;
    virtual QPoint CellOrigin() const = 0;
    virtual void InvalidateHost() = 0;
    virtual QPoint HostClientToScreen(QPoint p) const = 0;
    virtual QPoint HostScreenToClient(QPoint p) const = 0;
    // The window the cell's dialogs belong to; it also takes the live values
    // of the corrosion editors and writes them into the series it shows.
    virtual QWidget *HostWindow() = 0;
};

class CGridCellSeries;

// One of the boxes a series cell places beside its view: statistics,
// spacing, settings, comment and device information. Measures or paints
// at (x, y) within `width` and answers its size.
class ISeriesPanel
{
public:
    virtual ~ISeriesPanel() = default;
    virtual QSize Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int width, bool measureOnly) = 0;
};
