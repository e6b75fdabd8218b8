#pragma once

#include <QString>

#include <initializer_list>

// Fills the integer conversions of a printf-style text from the string table
// (or a language pack) without handing the text to printf: the text is data,
// and a conversion it cannot fill must not read or write memory.
//
// Understood: "%%", and "%d", "%i", "%u" with the flags "-+ 0#" and a width
// of digits. When the text holds any other conversion, or not exactly as
// many integer conversions as `values`, it is returned as written.
QString FormatIntegers(const QString &text, std::initializer_list<long long> values);
