#pragma once

#include <QString>

#include <vector>

// One row of a settings table: label, value and unit. The list's series
// cells, the settings editors and the CSV writers share it.
struct CColData
{
    QString label;
    QString value;
    QString unit;
};

using CColDataArray = std::vector<CColData>;

// Appends a copy of `row` and returns the index it got.
int AppendColData(CColDataArray &rows, CColData row);

// Value and unit from "value unit": the value is the text before the first
// blank, the unit everything after it. Without a blank the whole text is the
// value and the unit stays as it was.
void SplitValueUnit(CColData &row, const QString &text);

// Each row as "label (unit)<TAB>value" (the blank after the label also
// without a unit), CR LF ended, then one empty line.
void WriteColData(QString &out, const CColDataArray &rows);
