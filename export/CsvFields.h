#pragma once

#include <QString>

#include <cstdint>
#include <string>

// Field texts of the CSV export. Numbers are written in the C conventions
// (decimal point '.', no grouping) whatever the user's locale.
namespace CsvFields {

// A text that came from outside the program (an instrument, a file name,
// the user) made safe for one field: TAB becomes "&#9" and every line break
// (CR LF, CR or LF) "&#13", so the row stays whole; see also FormulaSafe.
QString OutsideText(const QString &text);

// A spreadsheet opening the file would take a field starting with '=', '+',
// '@', or '-' followed by anything but a digit, as a formula; such a field
// gets a leading apostrophe. A lone "-" (no value) stays.
QString FormulaSafe(const QString &text);

// printf "%.*f" of value (exact ties as printf rounds them).
void AppendFixed(std::string &row, double value, int decimals);
void AppendInt(std::string &row, std::int64_t value);
void AppendFixed(QString &out, double value, int decimals);
void AppendInt(QString &out, std::int64_t value);
// A row built in ASCII appended to the UTF-16 text.
void AppendAscii(QString &out, const std::string &row);

// The number at the start of a text written with the C conventions; 0 when
// there is none.
double ReadNumber(const QString &text);

} // namespace CsvFields
