#pragma once

#include <cstdint>

class CDeviceDoc;

// Writes the value a "Change Value" slider posts with one of the six live
// corrosion messages into the settings of series `index` of the document's
// current folder. False when the message is none of them or the series has
// no corrosion store.
bool WriteLiveCorrosionValue(CDeviceDoc *document, unsigned message, int index, std::int64_t value);
