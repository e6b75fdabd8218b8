#pragma once

#include <QString>

class CDeviceData;
class FileException;

// The result of a series too large to be drawn: nothing was written.
constexpr int SeriesDxfTooLarge = -3;

// Builds and saves the drawing of corrosion series `index` of the folder:
// a cell per reading in the colour and with the text of the continuous
// potential map, and the four corner labels. Returns the writer's result:
// 0 when written, -1 when the file cannot be made, -2 when writing failed
// (`failure`, when given, says why), SeriesDxfTooLarge when the series has
// more readings than a drawing may hold; 0 without writing when the folder
// holds no such corrosion series.
int BuildSeriesDxf(const CDeviceData &folder, int index, const QString &path, FileException *failure = nullptr);
