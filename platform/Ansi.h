#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The one "ANSI code page" of the program: Windows-1252, fixed, whatever the
// locale. Files and instruments written by the Windows program carry their
// 8-bit texts in it.
namespace Ansi {

// Bytes to text; every byte maps to one UTF-16 unit (the five bytes that
// Windows-1252 leaves undefined map to the C1 control of the same number, as
// Windows does).
QString ToUnicode(QByteArrayView bytes);

// Text to bytes, one byte per UTF-16 unit; a character Windows-1252 cannot
// represent becomes '?' (the text keeps its length).
QByteArray FromUnicode(QStringView text);

// The byte for one UTF-16 unit, or '?' when there is none.
char ToByte(char16_t unit);

} // namespace Ansi
