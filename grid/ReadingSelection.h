#pragma once

#include "views/ReadingHit.h"

#include <cstdint>
#include <set>
#include <utility>

class CCorrosionData;

// The potential readings selected in a series cell: (line, position) keys in
// order of line, then position. The readings themselves are not touched by
// selecting; they are looked up in the store when a value or an
// annotation is written, and keys whose reading is gone are skipped, so a
// line cleared or a series deleted leaves nothing dangling.
class CReadingSelection
{
public:
    using Key = std::pair<int, int>; // (line, position)

    // Only a hit on a reading is added.
    void Insert(const TReadingHit &hit);
    void Remove(const TReadingHit &hit);
    void Toggle(const TReadingHit &hit);
    void Clear() { m_keys.clear(); }
    bool Contains(const TReadingHit &hit) const { return ContainsAt(hit.line, hit.position); }
    bool ContainsAt(int line, int position) const { return m_keys.count(Key(line, position)) != 0; }
    std::size_t Count() const { return m_keys.size(); }
    bool IsEmpty() const { return m_keys.empty(); }
    const std::set<Key> &Keys() const { return m_keys; }

    // The value of the first selected reading still in the store: its
    // changed value when it has one, else the measured one; 0 for none.
    int FirstValue(const CCorrosionData &store) const;
    // Gives every selected reading the annotation (comment id).
    void SetAll(CCorrosionData &store, std::uint16_t commentId) const;
    // Gives every selected reading the changed value.
    void SetValueAll(CCorrosionData &store, int value) const;

private:
    std::set<Key> m_keys;
};
