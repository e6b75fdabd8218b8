#pragma once

#include <cstdint>
#include <memory>

// The process-wide stream table: every stream registers at construction and
// leaves at destruction, so it can be named by a small handle, found and
// closed by it, and closed at shut-down even when its owner forgot it.
//
// A handle is the slot index (bits 0-9) plus the generation that was current
// when the stream registered (bits 10-31); the generation starts at 0x400 and
// grows by 0x400 with every registration, so a handle is never 0 and a
// handle of a destroyed stream does not find the slot's next occupant.
namespace StreamIO {

class CIoStream;
class CRamDisk;

constexpr std::uint32_t MaxStreams = 1024;

// Starts the stream layer: the RAM disk with the prefix "RAM:". Called once
// at start-up, before any stream is opened; a second call does nothing.
void InitStreamIO();

// Ends the stream layer: deletes every registered auto-delete stream, closes
// every other one, empties the table (the next stream gets handle 0x400
// again) and frees the RAM disk. Called once at exit.
void ShutdownStreamIO();

// The registered stream with this handle, or null (unknown or stale handle).
CIoStream *FindStream(std::uint32_t handle);

// Closes the stream with this handle (deleting it when it is auto-delete).
// Never throws: 0, 6 for an unknown or stale handle, the code of a failed
// close, or 13 for any other failure of the close.
std::uint32_t CloseStream(std::uint32_t handle);

// Streams registered now.
std::uint32_t RegisteredStreamCount();

// The RAM disk of the running stream layer; null before InitStreamIO and
// after ShutdownStreamIO.
std::shared_ptr<CRamDisk> GetRamDisk();

namespace detail {
// Used by the CIoStream constructor and destructor only.
std::uint32_t RegisterStream(CIoStream *stream);
void UnregisterStream(CIoStream *stream, std::uint32_t handle);
} // namespace detail

} // namespace StreamIO
