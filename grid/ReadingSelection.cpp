/*
 * Keeps the selected readings as a sorted set of (line, position) keys and writes comment ids or
 * changed values into the matching readings of a corrosion store, looking each reading up at the
 * moment it is read or written.
 */
#include "grid/ReadingSelection.h"

#include "data/CorrosionData.h"
#include "data/CorrosionReading.h"

void CReadingSelection::Insert(const TReadingHit &hit)
{
    // A hit with a negative line or position is dropped; a key already present is ignored by the
    // set.
    if (hit.line >= 0 && hit.position >= 0) {
        m_keys.emplace(hit.line, hit.position);
    }
}

void CReadingSelection::Remove(const TReadingHit &hit)
{
    m_keys.erase(Key(hit.line, hit.position));
}

void CReadingSelection::Toggle(const TReadingHit &hit)
{
    if (Contains(hit)) {
        Remove(hit);
    } else {
        Insert(hit);
    }
}

int CReadingSelection::FirstValue(const CCorrosionData &store) const
{
    for (const auto &[line, position] : m_keys) {
        // GetReading takes the position first, the reverse of the key order.
        if (const TCorrosionReading *reading = store.GetReading(position, line)) {
            // In set order, so the reading with the lowest line, then the lowest position, that
            // still exists.
            return (reading->flags & TCorrosionReading::AlternateFlag) != 0 ? reading->alternatePotential
                                                                            : reading->potential;
        }
    }
    return 0;
}

void CReadingSelection::SetAll(CCorrosionData &store, std::uint16_t commentId) const
{
    for (const auto &[line, position] : m_keys) {
        if (TCorrosionReading *reading = store.GetReading(position, line)) {
            reading->commentId = commentId;
        }
    }
    // The store is marked changed even when no key matched.
    store.MarkReadingsChanged();
}

void CReadingSelection::SetValueAll(CCorrosionData &store, int value) const
{
    for (const auto &[line, position] : m_keys) {
        if (TCorrosionReading *reading = store.GetReading(position, line)) {
            reading->alternatePotential = value;
            // With the flag set, FirstValue returns this value from now on.
            reading->flags |= TCorrosionReading::AlternateFlag;
        }
    }
    store.MarkReadingsChanged();
}
