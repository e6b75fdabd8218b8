#pragma once

#include <cstddef>
#include <functional>

// A few threads kept for the life of the program, for work that splits into
// independent pieces (the series of a folder being loaded). Keeping them
// spares every load the start of its threads, whose stacks and heaps the
// system would have to fault in again each time.
namespace WorkerPool {

// Runs work(i) once for every i < count, on the calling thread and on the
// pool's threads, and returns when every run has ended. The runs must be
// independent of each other: which thread runs which i, and in which order,
// is left to chance. The first exception a run throws is thrown here once
// all runs have stopped; runs not yet begun are then skipped. One caller at
// a time: a second waits for the first to finish.
void ForEach(std::size_t count, const std::function<void(std::size_t)> &work);

} // namespace WorkerPool
