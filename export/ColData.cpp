/*
 * Helpers for settings-table rows: appending a row, splitting "value unit" text, and writing the
 * rows as tab-separated lines.
 */
#include "export/ColData.h"

int AppendColData(CColDataArray &rows, CColData row)
{
    rows.push_back(std::move(row));
    return static_cast<int>(rows.size()) - 1;
}

void SplitValueUnit(CColData &row, const QString &text)
{
    // Only the first blank splits: "12 mm x" gives value "12" and unit "mm x".
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0) {
        row.value = text;
        return;
    }
    row.value = text.left(blank);
    row.unit = text.mid(blank + 1);
}

void WriteColData(QString &out, const CColDataArray &rows)
{
    for (const CColData &row : rows) {
        out += row.label;
        out += u' ';
        if (!row.unit.isEmpty()) {
            out += u'(';
            out += row.unit;
            out += u')';
        }
        out += u'\t';
        out += row.value;
        out += u"\r\n";
    }
    out += u"\r\n";
}
