#pragma once

#include <QString>

class CDeviceData;

// Builds and saves the drawing of corrosion series `index` of the folder:
// a cell per reading in the colour and with the text of the continuous
// potential map, and the four corner labels. Returns the writer's result:
// 0 when written, -1 when the file cannot be made, -2 when writing failed;
// 0 without writing when the folder holds no such corrosion series.
int BuildSeriesDxf(const CDeviceData &folder, int index, const QString &path);
