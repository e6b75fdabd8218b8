#pragma once

#include <span>
#include <string_view>

// The fixed text of a release-2013 drawing, one entry per line (group code or
// value), without line ends. It is kept as two drawing templates,
// resources/dxf/drawing-head.dxf and drawing-tail.dxf, compiled in.
namespace kv::dxf {

// Everything before the first entity. A line "{{NAME}}" stands for lines the
// writer works out for each drawing: LASTSAVEDBY, EXTMIN, EXTMAX, HANDSEED,
// INSUNITS, LAYERS (the writer's own layers) and PEURL (its application
// record).
std::span<const std::string_view> HeadLines();

// From the close of the entities to the end of file; the same in every file.
std::span<const std::string_view> TailLines();

// NAME of a placeholder line "{{NAME}}"; empty for a fixed line.
std::string_view PlaceholderName(std::string_view line);

} // namespace kv::dxf
