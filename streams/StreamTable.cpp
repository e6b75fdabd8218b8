/*
 * Keeps one process-wide table of live streams, which issues and resolves their handles.
 * RegisterStream puts a stream into the lowest free slot and builds its handle from that slot and
 * a generation counter. FindStream and UnregisterStream take the slot from the handle's low bits
 * and then check who occupies it. ShutdownStreamIO disposes of what is left and empties the table.
 */
#include "streams/StreamTable.h"

#include "platform/FileException.h"
#include "streams/IoStream.h"
#include "streams/RamDisk.h"
#include "streams/UsbHostProbeManager.h"

#include <exception>
#include <mutex>
#include <vector>

namespace StreamIO {

namespace {

// With MaxStreams a power of two, handle & 1023 gives the slot.
constexpr std::uint32_t SlotMask = MaxStreams - 1;
constexpr std::uint32_t FirstGeneration = MaxStreams;

struct StreamTable
{
    // Re-entrant: shut-down deletes streams, whose destructors unregister.
    std::recursive_mutex lock;
    std::vector<CIoStream *> slots; // grows only, up to MaxStreams
    std::uint32_t generation = FirstGeneration;
    std::shared_ptr<CRamDisk> ramDisk;
};

StreamTable &Table()
{
    static StreamTable table;
    return table;
}

} // namespace

void InitStreamIO()
{
    StreamTable &t = Table();
    std::lock_guard guard(t.lock);
    if (!t.ramDisk) {
        t.ramDisk = std::make_shared<CRamDisk>(QStringLiteral("RAM:"));
    }
}

void ShutdownStreamIO()
{
    StreamTable &t = Table();
    std::lock_guard guard(t.lock);
    // Deleting a stream empties its slot; the size is read again each time.
    for (std::size_t i = 0; i < t.slots.size(); ++i) {
        CIoStream *stream = t.slots[i];
        if (!stream) {
            continue;
        }
        if (stream->IsAutoDelete()) {
            delete stream;
        } else {
            // Streams that are not auto-delete are only closed and stay alive with their owner.
            // When they are destroyed later, their UnregisterStream finds the slot gone after the
            // clear below and does nothing.
            stream->CloseNoThrow();
        }
    }
    t.slots.clear();
    t.slots.shrink_to_fit();
    t.generation = FirstGeneration;
    if (t.ramDisk) {
        // Files still held by streams that outlive the layer stay with them.
        t.ramDisk->Clear();
        t.ramDisk.reset();
    }
    // Threads waiting for HID probe events are let go.
    NotifyProbeManagerShutdown();
}

CIoStream *FindStream(std::uint32_t handle)
{
    StreamTable &t = Table();
    std::lock_guard guard(t.lock);
    const std::uint32_t slot = handle & SlotMask;
    // Handle 0 is what a failed registration returns, so it never names a stream.
    if (handle == 0 || slot >= t.slots.size()) {
        return nullptr;
    }
    CIoStream *stream = t.slots[slot];
    // A stale handle reaches a reused slot but fails this comparison. Example: a stream registered
    // as 0x400 is destroyed after a second stream took 0x801; the next stream in slot 0 gets
    // 0xC00, so 0x400 now gives null.
    return (stream && stream->GetHandle() == handle) ? stream : nullptr;
}

std::uint32_t CloseStream(std::uint32_t handle)
{
    CIoStream *stream = FindStream(handle);
    if (!stream) {
        return FileException::InvalidHandle;
    }
    std::uint32_t result = 0;
    try {
        stream->Close();
    } catch (const FileException &e) {
        result = e.code();
    } catch (const std::exception &) {
        result = FileException::InvalidData;
    }
    // A failed close still deletes an auto-delete stream. Any other stream stays registered and
    // closed, and its handle still finds it until it is destroyed.
    if (stream->IsAutoDelete()) {
        delete stream;
    }
    return result;
}

std::uint32_t RegisteredStreamCount()
{
    StreamTable &t = Table();
    std::lock_guard guard(t.lock);
    std::uint32_t count = 0;
    for (CIoStream *s : t.slots) {
        count += s != nullptr;
    }
    return count;
}

std::shared_ptr<CRamDisk> GetRamDisk()
{
    StreamTable &t = Table();
    std::lock_guard guard(t.lock);
    return t.ramDisk;
}

namespace detail {

std::uint32_t RegisterStream(CIoStream *stream)
{
    StreamTable &t = Table();
    std::lock_guard guard(t.lock);
    std::size_t index = 0;
    // Linear scan for the lowest empty slot, so freed slots are reused before the vector grows.
    while (index < t.slots.size() && t.slots[index]) {
        ++index;
    }
    if (index >= MaxStreams) {
        return 0; // full: the stream works but cannot be found by handle
    }
    if (index == t.slots.size()) {
        t.slots.push_back(stream);
    } else {
        t.slots[index] = stream;
    }
    // The first registration takes slot 0 with generation 0x400, giving handle 0x400. The
    // generation then moves to 0x800, so a second stream in slot 1 gets 0x801.
    const std::uint32_t handle = (t.generation & ~SlotMask) | static_cast<std::uint32_t>(index);
    t.generation += MaxStreams;
    if (t.generation < MaxStreams) {
        t.generation = FirstGeneration; // wrapped past 32 bits
    }
    return handle;
}

void UnregisterStream(CIoStream *stream, std::uint32_t handle)
{
    if (handle == 0) {
        return;
    }
    StreamTable &t = Table();
    std::lock_guard guard(t.lock);
    const std::uint32_t slot = handle & SlotMask;
    // Matching on the pointer rather than the handle lets a stream leave without touching the slot
    // when shut-down already cleared it or another stream now holds it.
    if (slot < t.slots.size() && t.slots[slot] == stream) {
        t.slots[slot] = nullptr;
    }
}

} // namespace detail

} // namespace StreamIO
