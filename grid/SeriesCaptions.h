#pragma once

#include <QString>
#include <QStringList>

#include <vector>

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
    // that exist are visited, however far apart their positions lie.
    void FormatAxisText(const CDeviceData &folder, int series);
    // Corrosion series: every reading of every line up to the last one with
    // readings; past 10,000 position texts both lists end in "...".
    void FormatLineLabel(const TMeasSeries &series);

    static constexpr int MaxCorrosionTexts = 10000;
};
