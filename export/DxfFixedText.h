#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

// The fixed text of a release-2013 drawing, one entry per line (group code or
// value), without line ends.
namespace kv::dxf {

// Everything before the first entity. An entry that starts with kComputed
// stands for lines the writer works out (extents, handle seed, units, the
// writer's own layers and application record).
extern const std::string_view kHeadLines[];
extern const std::size_t kHeadLinesCount;

// From the close of the entities to the end of file; the same in every file.
extern const std::string_view kTailLines[];
extern const std::size_t kTailLinesCount;

inline constexpr char kComputed = '\x01';

} // namespace kv::dxf
