/*
 * Keeps the areas in a vector of slots that only grows until RemoveAll empties it. Add and AddText
 * fill it while painting; HitTest and HitTestId scan every slot and copy the chosen one's fields
 * out through Fill. m_nextFree is where Add starts looking for a slot not in use, and m_usedCount
 * is what Count reports.
 */
#include "platform/draw/SensitiveArea.h"

#include "platform/OutParam.h"
#include "platform/draw/Dc.h"

void CSensitiveArea::Add(const CRect &rect, int level, int first, int second, const QString *text, bool enabled)
{
    if (!enabled) {
        return;
    }
    Slot slot{rect, level, first, second, text ? std::optional<QString>(*text) : std::nullopt, true};
    std::size_t i = m_nextFree;
    // The search starts at m_nextFree, so Add never looks at slots before it; after filling slot
    // i, the next search begins at i + 1.
    while (i < m_slots.size() && m_slots[i].used) {
        ++i;
    }
    if (i < m_slots.size()) {
        m_slots[i] = std::move(slot);
        m_nextFree = i + 1;
    } else {
        m_slots.push_back(std::move(slot));
        ++m_nextFree;
    }
    ++m_usedCount;
}

CRect CSensitiveArea::AddText(Dc *dc, int x, int y, const QString &text, int level, int first, int second,
                              const QString *storedText, bool enabled)
{
    // A null dc gives a default QSize, whose width and height are -1, so the rectangle ends at x -
    // 1 and y - 1 and HitTest can never land inside it.
    const QSize size = dc ? dc->GetTextExtent(text) : QSize();
    const CRect rect(x, y, x + size.width(), y + size.height());
    Add(rect, level, first, second, storedText, enabled);
    return rect;
}

void CSensitiveArea::Fill(std::size_t index, int *first, int *second, QString *text, CRect *rect, int *level) const
{
    const Slot &slot = m_slots[index];
    SetOut(first, slot.first);
    SetOut(second, slot.second);
    SetOut(text, slot.text.value_or(QString()));
    SetOut(rect, slot.rect);
    SetOut(level, slot.level);
}

bool CSensitiveArea::HitTest(int x, int y, int *first, int *second, QString *text, CRect *rect, int *level) const
{
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot &s = m_slots[i];
        const bool inside = x >= s.rect.left && x <= s.rect.right && y >= s.rect.top && y <= s.rect.bottom;
        // The strict > keeps the earlier slot on equal levels: areas at levels 1, 3 and 3 that all
        // hold the point give the first level-3 one.
        if (s.used && inside && (!best || s.level > m_slots[*best].level)) {
            best = i;
        }
    }
    if (!best) {
        return false;
    }
    Fill(*best, first, second, text, rect, level);
    return true;
}

bool CSensitiveArea::HitTestId(int level, int x, int y, int *first, int *second, QString *text, CRect *rect) const
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot &s = m_slots[i];
        // Unlike HitTest there is no ranking by level: the first matching slot wins, and no level
        // is reported because the caller named it.
        if (s.used && s.level == level && s.rect.PtInRect(x, y)) {
            Fill(i, first, second, text, rect, nullptr);
            return true;
        }
    }
    return false;
}

void CSensitiveArea::RemoveAll()
{
    m_slots.clear();
    m_nextFree = 0;
    m_usedCount = 0;
}
