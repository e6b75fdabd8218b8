/*
 * Registers each of the five panel members with a series cell by address, one member per panel
 * slot of the cell.
 */
#include "grid/SeriesPanels.h"

#include "grid/GridCellSeries.h"

void CSeriesPanels::Attach(CGridCellSeries &cell)
{
    using Panel = CGridCellSeries::Panel;
    cell.SetPanel(Panel::Statistics, &statistics);
    cell.SetPanel(Panel::Spacing, &spacing);
    cell.SetPanel(Panel::Settings, &settings);
    cell.SetPanel(Panel::Comment, &comment);
    cell.SetPanel(Panel::DeviceInfo, &deviceInfo);
}
