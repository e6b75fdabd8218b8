#pragma once

#include <QString>

// Escapes (escape true) or unescapes a text for the CSV export: "&" as
// "&amp", line breaks as "&#13", the double quote as "&quot" and the tab as
// "&#9", without closing semicolons. Unescaping gives "\r\n" for every
// "&#13".
QString EscapeText(const QString &text, bool escape);
