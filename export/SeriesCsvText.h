#pragma once

#include <QString>

class CDeviceData;

enum class ESeriesCsvResult {
    Written,  // the series' text was appended
    NoSeries, // the index names no series of the folder
    TooLarge, // a table of the series has too many cells; nothing appended
};

// Appends the header and body of series `index` of `folder` to `text`, with
// the writer of the series' kind (corrosion, else cover meter).
ESeriesCsvResult AppendSeriesCsvText(const CDeviceData &folder, int index, QString &text, bool detailed, bool raw);
