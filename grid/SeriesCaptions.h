#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class CCovermeterData;
class CDeviceData;
class TMeasSeries;

// The caption lists a series cell shows below its view: a header and a text
// per snapshot of a cover series, and the position and value texts of
// every reading with a line caption before each line.
struct CSeriesCaptions
{
    QString rebarHeader;
    QStringList rebarLabels;
    QString valueUnit;
    QStringList values;
    QString positionUnit;
    QStringList positions;
    std::vector<int> flags;

    // Cover series: the readings with a cover, line by line. Only readings
    // that exist are visited, however far apart their positions lie. In the
    // area view of a grid scan the readings of each block of the grid width
    // give one entry, the smallest cover of the block.
    void FormatAxisText(const CDeviceData &folder, int series, bool areaView = false);
    // Cover series: the header and one text per snapshot, in export order,
    // in the unit system's units. `debugInfo` adds the two signals.
    void FormatRebarLabel(CCovermeterData &cover, int unitSystem, bool debugInfo = false);
    // Corrosion series: every reading of every line up to the last one with
    // readings; past 10,000 position texts both lists end in "...".
    void FormatLineLabel(const TMeasSeries &series);

    static constexpr int MaxCorrosionTexts = 10000;
};
