#pragma once

#include "data/CoverCalculator.h"
#include "data/CoverTypes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The covers one evaluation of a series computed, each with everything it
// was computed from. The next evaluation of the same series takes a cover
// over wherever all of that is unchanged instead of computing it again:
// opening a project evaluates each series before and after its lines are
// aligned, and the second evaluation finds nearly every reading as the
// first left it. A cover is a function of exactly these inputs, so one
// taken over is the one the calculation would give, bit for bit.
//
// A pass runs BeginPass, then for each line BeginLine, Cover for each
// reading that gets a cover, in position order, and EndLine.
class CCoverMemo
{
public:
    // What the last pass recorded is used only when it had the same formula
    // and extra offset.
    void BeginPass(const CCoverCalculator::TFormula &formula, int extraOffset)
    {
        m_usable = m_formula.has_value() && *m_formula == formula && m_extraOffset == extraOffset;
        ++m_pass;
        m_formula = formula;
        m_extraOffset = extraOffset;
    }

    void BeginLine(int line, int spacing, std::size_t readings)
    {
        m_line = line;
        TLine &recorded = m_lines[static_cast<std::size_t>(line)];
        // Only what the pass just before recorded: a line it did not visit
        // may hold entries of another formula.
        const bool usable = m_usable && recorded.pass + 1 == m_pass && recorded.spacing == spacing;
        m_at = usable ? recorded.entries.data() : nullptr;
        m_end = usable ? m_at + recorded.entries.size() : nullptr;
        recorded.pass = m_pass;
        recorded.spacing = spacing;
        m_next.clear();
        m_next.reserve(readings);
    }

    // The cover of the reading at the position, with these inputs: the one
    // recorded for the same inputs, or compute()'s.
    template <typename Compute>
    std::uint16_t Cover(std::int32_t position, float mean, std::uint16_t flags, int diameter, Compute &&compute)
    {
        const auto meanBits = std::bit_cast<std::uint32_t>(mean);
        std::uint16_t cover = 0;
        while (m_at != m_end && m_at->position < position) {
            ++m_at;
        }
        if (m_at != m_end && m_at->position == position && m_at->meanBits == meanBits && m_at->flags == flags &&
            m_at->diameter == diameter) {
            cover = m_at->cover;
        } else {
            cover = compute();
        }
        m_next.push_back({position, meanBits, diameter, flags, cover});
        return cover;
    }

    void EndLine()
    {
        // The entries read are kept as the next line's buffer.
        std::swap(m_lines[static_cast<std::size_t>(m_line)].entries, m_next);
        m_at = m_end = nullptr;
    }

private:
    struct TEntry
    {
        std::int32_t position;
        std::uint32_t meanBits;
        std::int32_t diameter;
        std::uint16_t flags;
        std::uint16_t cover;
    };
    struct TLine
    {
        std::uint64_t pass = 0;
        int spacing = -1;
        std::vector<TEntry> entries;
    };

    std::array<TLine, CoverLineCount> m_lines;
    std::vector<TEntry> m_next;
    std::optional<CCoverCalculator::TFormula> m_formula;
    int m_extraOffset = 0;
    bool m_usable = false;
    std::uint64_t m_pass = 0;
    int m_line = 0;
    const TEntry *m_at = nullptr;
    const TEntry *m_end = nullptr;
};
