#pragma once

#include <QString>
#include <QStringList>

namespace Device {

// Fills a string-table text that carries C placeholders: each "%s" or "%d"
// takes the next argument in turn, "%.0s" takes one and shows nothing, and
// "%%" is a percent sign. Missing arguments give empty texts, so a
// translation with more placeholders than arguments cannot read past them.
QString FormatTableText(const QString &format, const QStringList &args);

} // namespace Device
