#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

// The entries of one scan line: one contiguous array of (position, value)
// pairs sorted by position, each position once, found by binary search.
// A line is read and walked far more often than it grows, and then almost
// always at its end, so the array beats a tree in both speed and memory.
//
// Inserting or erasing may move every entry: iterators, pointers and spans
// into the line stay valid only until the next insertion or erasure. Changing the position of
// an entry in place breaks the order; only values are edited in place.
template <typename T>
class CPositionMap
{
public:
    using key_type = std::int32_t;
    using mapped_type = T;
    using value_type = std::pair<std::int32_t, T>;
    using TEntries = std::vector<value_type>;
    using iterator = typename TEntries::iterator;
    using const_iterator = typename TEntries::const_iterator;
    using reverse_iterator = typename TEntries::reverse_iterator;
    using const_reverse_iterator = typename TEntries::const_reverse_iterator;

    CPositionMap() = default;
    // Takes the entries over as they are when they are in order; entries at
    // a position already taken are dropped (the first one stays).
    explicit CPositionMap(TEntries &&entries) : m_entries(std::move(entries))
    {
        auto before = [](const value_type &a, const value_type &b) { return a.first < b.first; };
        if (!std::is_sorted(m_entries.begin(), m_entries.end(), before)) {
            std::stable_sort(m_entries.begin(), m_entries.end(), before);
        }
        auto same = [](const value_type &a, const value_type &b) { return a.first == b.first; };
        m_entries.erase(std::unique(m_entries.begin(), m_entries.end(), same), m_entries.end());
        // A loader guesses the length of a line; a guess far too large is
        // given back once rather than held for the life of the series.
        if (m_entries.capacity() > Grown(m_entries.size())) {
            m_entries.shrink_to_fit();
        }
    }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const_iterator cbegin() const { return m_entries.cbegin(); }
    const_iterator cend() const { return m_entries.cend(); }
    reverse_iterator rbegin() { return m_entries.rbegin(); }
    reverse_iterator rend() { return m_entries.rend(); }
    const_reverse_iterator rbegin() const { return m_entries.rbegin(); }
    const_reverse_iterator rend() const { return m_entries.rend(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    std::span<value_type> Entries() { return m_entries; }
    std::span<const value_type> Entries() const { return m_entries; }
    std::size_t CapacityBytes() const { return m_entries.capacity() * sizeof(value_type); }

    // First entry at or after the position.
    iterator lower_bound(std::int32_t position) { return begin() + LowerIndex(position); }
    const_iterator lower_bound(std::int32_t position) const { return begin() + LowerIndex(position); }
    iterator find(std::int32_t position)
    {
        auto it = lower_bound(position);
        return it != end() && it->first == position ? it : end();
    }
    const_iterator find(std::int32_t position) const
    {
        auto it = lower_bound(position);
        return it != end() && it->first == position ? it : end();
    }
    T &at(std::int32_t position) { return const_cast<T &>(std::as_const(*this).at(position)); }
    const T &at(std::int32_t position) const
    {
        auto it = find(position);
        if (it == end()) {
            throw std::out_of_range("no entry at this position");
        }
        return it->second;
    }

    // The entry at the position, and whether it was made now (an entry
    // already there is left as it was).
    std::pair<iterator, bool> try_emplace(std::int32_t position, const T &value)
    {
        // Entries arrive in position order almost always (a scan, a file).
        const std::size_t at =
            !m_entries.empty() && m_entries.back().first < position ? m_entries.size() : LowerIndex(position);
        if (at < m_entries.size() && m_entries[at].first == position) {
            return {begin() + static_cast<std::ptrdiff_t>(at), false};
        }
        if (m_entries.size() == m_entries.capacity()) {
            // A long line gains a few entries at a time (snapped bars, a
            // scan extended): grow by an eighth, not by doubling the line.
            m_entries.reserve(Grown(m_entries.size()));
        }
        return {m_entries.insert(begin() + static_cast<std::ptrdiff_t>(at), value_type{position, value}), true};
    }

    // The entry at the position set to the value, and whether it was made
    // now rather than overwritten.
    std::pair<iterator, bool> insert_or_assign(std::int32_t position, T &&value)
    {
        auto [it, made] = try_emplace(position, T{});
        it->second = std::move(value);
        return {it, made};
    }

    // First entry after the position.
    const_iterator upper_bound(std::int32_t position) const
    {
        auto it = lower_bound(position);
        return it != end() && it->first == position ? std::next(it) : it;
    }

    iterator erase(const_iterator at) { return m_entries.erase(at); }

    // An entry made by make(p) at every position p from `from` to `to`, in
    // one move of the entries behind them: for a run of stand-ins between
    // two neighbours. False, and nothing made, when an entry lies in the
    // run already.
    template <typename Make>
    bool InsertRun(std::int32_t from, std::int32_t to, Make make)
    {
        const std::size_t at = LowerIndex(from);
        if (from > to || (at < m_entries.size() && m_entries[at].first <= to)) {
            return false;
        }
        const auto count = static_cast<std::size_t>(std::int64_t{to} - from + 1);
        if (m_entries.size() + count > m_entries.capacity()) {
            m_entries.reserve(Grown(m_entries.size() + count));
        }
        m_entries.insert(begin() + static_cast<std::ptrdiff_t>(at), count, value_type{});
        for (std::size_t k = 0; k < count; ++k) {
            const auto position = static_cast<std::int32_t>(from + static_cast<std::int64_t>(k));
            m_entries[at + k] = value_type{position, make(position)};
        }
        return true;
    }

    bool operator==(const CPositionMap &) const = default;

private:
    static std::size_t Grown(std::size_t size) { return size + size / 8 + 16; }

    std::size_t LowerIndex(std::int32_t position) const
    {
        // A scan records one reading per count, so most lines are dense:
        // where the position would lie in a dense line is tried first.
        if (!m_entries.empty()) {
            const std::int64_t guess = static_cast<std::int64_t>(position) - m_entries.front().first;
            if (guess >= 0 && static_cast<std::uint64_t>(guess) < m_entries.size() &&
                m_entries[static_cast<std::size_t>(guess)].first == position) {
                return static_cast<std::size_t>(guess);
            }
        }
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), position,
                                   [](const value_type &e, std::int32_t p) { return e.first < p; });
        return static_cast<std::size_t>(it - m_entries.begin());
    }

    TEntries m_entries;
};
