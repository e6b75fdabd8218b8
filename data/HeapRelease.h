#pragma once

#include <chrono>

// How the program hands heap memory back to the system. Loads and opens
// allocate and free tens of megabytes; memory the process keeps is reused at
// no cost, while memory given back must be faulted in again page by page,
// which makes the next open several times slower on some machines. So
// freed memory stays with the process while the user works, and goes back
// only a while after the user closed a project, unless an open came first.
namespace HeapRelease {

// Freed memory stays in the process rather than going back at every large
// free, and large arrays come from the heap, where they are reused. Once,
// at the start of the program (and of a benchmark that measures it).
void KeepFreedMemory();

// After the user closed a project: gives the freed memory back once the
// delay has passed without an open. On a thread without the application's
// event loop (a tool, a worker) it gives it back at once.
void GiveBackLater();
// An open or load begins: what was freed is about to be used again.
void Cancel();
// Gives every freed page back now; what the delay ends in.
void GiveBackNow();
// Whether a give-back is waiting for its delay.
bool Pending();

std::chrono::milliseconds Delay();
void SetDelay(std::chrono::milliseconds delay);

} // namespace HeapRelease
