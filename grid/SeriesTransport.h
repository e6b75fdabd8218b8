#pragma once

#include "data/DeviceData.h"

#include <QByteArray>

#include <optional>

class CDeviceDoc;

// Carries one series between documents as the program's one-folder project
// stream, held in memory that belongs to the caller alone: the system
// clipboard is never involved, so no other program sees or replaces the
// data on its way.
namespace SeriesTransport {

// Series `index` of the document's current folder; nothing when the
// document has no such series or the stream could not be written (the
// document has said why).
std::optional<QByteArray> Write(CDeviceDoc &document, int index);
// Appends the stream's series to `target` (a folder of `document`, or of no
// document); false when the stream does not read back.
bool Read(CDeviceDoc &document, const QByteArray &stream, CDeviceData *target);

} // namespace SeriesTransport
