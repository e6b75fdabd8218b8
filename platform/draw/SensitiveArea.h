#pragma once

#include "platform/draw/DcTypes.h"

#include <optional>
#include <vector>

class Dc;

// The clickable areas a drawing registered while it painted, for the mouse
// handlers to look up afterwards. Each area has a rectangle, a level, two
// numbers for the caller (`first`, `second`), an optional text and a used
// flag.
class CSensitiveArea
{
public:
    virtual ~CSensitiveArea() = default;

    // Nothing when `enabled` is false; otherwise stores the area in the first
    // free slot from the next free position, or appends it.
    void Add(const CRect &rect, int level, int first, int second, const QString *text, bool enabled);
    // The same for the rectangle the text covers when drawn at (x, y) with
    // the Dc's font; returns that rectangle, also when nothing was stored.
    CRect AddText(Dc *dc, int x, int y, const QString &text, int level, int first, int second,
                  const QString *storedText, bool enabled);

    // Among the used areas containing the point, all four edges included,
    // the one of the highest level, the first among equals.
    bool HitTest(int x, int y, int *first = nullptr, int *second = nullptr, QString *text = nullptr,
                 CRect *rect = nullptr, int *level = nullptr) const;
    // The first used area of that level containing the point, right and
    // bottom edges excluded.
    bool HitTestId(int level, int x, int y, int *first = nullptr, int *second = nullptr, QString *text = nullptr,
                   CRect *rect = nullptr) const;

    void RemoveAll();
    int Count() const { return m_usedCount; }
    int SlotCount() const { return static_cast<int>(m_slots.size()); }

private:
    struct Slot
    {
        CRect rect;
        int level = 0;
        int first = 0;
        int second = 0;
        std::optional<QString> text;
        bool used = false;
    };
    void Fill(std::size_t index, int *first, int *second, QString *text, CRect *rect, int *level) const;

    std::vector<Slot> m_slots;
    std::size_t m_nextFree = 0;
    int m_usedCount = 0;
};
