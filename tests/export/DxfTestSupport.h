#pragma once

#include <string>
#include <utility>
#include <vector>

namespace DxfTest {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The lines of a DXF text, split at CR LF; false when a line ends otherwise.
bool SplitLines(const std::string &text, std::vector<std::string> &lines);

// The code/value pairs of a DXF text, codes trimmed; false when the lines do
// not pair up or a code is not a number.
bool ReadPairs(const std::string &text, Pairs &pairs);

// The first pair of the ENTITIES section, or the end.
Pairs::const_iterator EntitiesOf(const Pairs &pairs);

// The value after the header variable's code, or empty.
std::string HeaderValue(const Pairs &pairs, const std::string &name, int nth = 0);

} // namespace DxfTest

#include "export/CorrosionDxfLayout.h"

#include <QJsonObject>

namespace DxfTest {

// A series of 9 lines x 3 positions at 150 x 150 mm; every reading reads
// "-550" in pure red.
CorrosionDxfLayout NineByThree(bool feet = false, bool lineZeroAtBottom = false);

// The drawing of a layout saved into memory.
std::string SaveToText(const CorrosionDxfLayout &layout);

std::string ReadFile(const std::string &path);
bool WriteFile(const std::string &path, const std::string &bytes);

// What ezdxf reads from a file: audit errors, entity counts, layers, first
// solid, solid colours and the corner labels.
QJsonObject ReadWithEzdxf(const std::string &path);

} // namespace DxfTest
