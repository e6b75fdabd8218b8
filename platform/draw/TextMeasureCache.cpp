/*
 * Remembers, per thread, the metrics of each font at a given resolution and the measured advances
 * of texts in that font. Every lookup goes through Find, which adds an entry for an unknown font
 * even when the caller only reads. Both limits clear a whole group at once.
 */
#include "platform/draw/TextMeasureCache.h"

TextMeasureCache &TextMeasureCache::ForThisThread()
{
    thread_local TextMeasureCache cache;
    return cache;
}

TextMeasureCache::Entry &TextMeasureCache::Find(const DcFont &font, int dpiX, int dpiY)
{
    for (Entry &e : m_entries) {
        if (e.dpiX == dpiX && e.dpiY == dpiY && e.font == font) {
            return e;
        }
    }
    if (m_entries.size() >= MaxFonts) {
        m_entries.clear();
    }
    m_entries.push_back(Entry{font, dpiX, dpiY, std::nullopt, {}});
    return m_entries.back();
}

DcTextMetrics TextMeasureCache::Metrics(const DcFont &font, int dpiX, int dpiY,
                                        const std::function<DcTextMetrics()> &measure)
{
    Entry &e = Find(font, dpiX, dpiY);
    if (!e.metrics) {
        e.metrics = measure();
    }
    return *e.metrics;
}

std::optional<int> TextMeasureCache::Advance(const DcFont &font, int dpiX, int dpiY, const QString &text)
{
    const Entry &e = Find(font, dpiX, dpiY);
    const auto it = e.advances.constFind(text);
    if (it == e.advances.cend()) {
        return std::nullopt;
    }
    return *it;
}

void TextMeasureCache::SetAdvance(const DcFont &font, int dpiX, int dpiY, const QString &text, int advance)
{
    Entry &e = Find(font, dpiX, dpiY);
    // At MaxTexts advances the font's whole table is emptied before the insert, which leaves it
    // holding one text.
    if (e.advances.size() >= MaxTexts) {
        e.advances.clear();
    }
    e.advances.insert(text, advance);
}
