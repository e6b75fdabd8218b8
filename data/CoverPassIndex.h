#pragma once

#include "data/CovermeterData.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

// What the snapping step needs of the lines that may be snapped, gathered
// while the pass walks them: the bars of each line in position order. The
// snapping then never walks a line map again; on a large series each walk
// streams tens of megabytes of tree nodes.
struct CCovermeterData::TPassIndex
{
    using TEntry = std::pair<std::int32_t, TReadingMap::iterator>;
    std::array<bool, CoverLineCount> eligible{}; // long enough to be snapped
    std::array<std::vector<TEntry>, CoverLineCount> peaks;

    static bool Before(const TEntry &e, std::int64_t position) { return e.first < position; }

    // First entry at or after the position.
    static std::vector<TEntry>::iterator LowerBound(std::vector<TEntry> &entries, std::int64_t position)
    {
        return std::lower_bound(entries.begin(), entries.end(), position, Before);
    }

    // Keeps the entries sorted and unique.
    static void Insert(std::vector<TEntry> &entries, const TEntry &entry)
    {
        auto it = LowerBound(entries, entry.first);
        if (it == entries.end() || it->first != entry.first) {
            entries.insert(it, entry);
        }
    }

    static void SortUnique(std::vector<TEntry> &entries)
    {
        auto byPosition = [](const TEntry &a, const TEntry &b) { return a.first < b.first; };
        auto samePosition = [](const TEntry &a, const TEntry &b) { return a.first == b.first; };
        std::sort(entries.begin(), entries.end(), byPosition);
        entries.erase(std::unique(entries.begin(), entries.end(), samePosition), entries.end());
    }
};
