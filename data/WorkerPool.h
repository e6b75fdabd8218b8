#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// A few threads kept for the life of the program, for work that splits into
// independent pieces (the series of a folder being loaded). Keeping them
// spares every load the start of its threads, whose stacks and heaps the
// system would have to fault in again each time.
namespace WorkerPool {

// Pieces handed over one at a time while the caller goes on making the next
// (the series of a project as they are read): a pool thread is woken once a
// few pieces wait and takes them as long as there are any. The pieces must
// be independent of each other and of what the caller does meanwhile. Holds
// the pool from its construction to its end: another caller's batch waits
// for it, and the same thread must not make another batch meanwhile.
class CBatch
{
public:
    CBatch();
    // Ends the batch as Cancel does, unless it has ended.
    ~CBatch();
    CBatch(const CBatch &) = delete;
    CBatch &operator=(const CBatch &) = delete;

    // After a piece has failed, or once the batch has ended, the piece is
    // dropped.
    void Add(std::function<void()> piece);
    // Runs the pieces no thread has begun on the calling thread as well and
    // returns when every piece has ended; then throws the first exception a
    // piece threw, after which the pieces not yet begun were skipped.
    void Wait();
    // Begins no further piece and returns when the running ones have ended;
    // their exceptions are dropped.
    void Cancel();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

} // namespace WorkerPool
