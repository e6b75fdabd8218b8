/*
 * Remembers, per thread, text metrics, text advances and prepared QStaticText layouts, grouped in
 * one entry per font and resolution pair. Every lookup goes through Find, which also creates the
 * entry, so even a miss adds a font. The limits clear whole groups rather than evicting single
 * items.
 */
#include "platform/draw/TextCache.h"

TextCache &TextCache::ForThisThread()
{
    // thread_local gives every thread its own instance, so no locking is needed, and nothing
    // cached on one thread is seen by another.
    thread_local TextCache cache;
    return cache;
}

TextCache::Entry &TextCache::Find(const DcFont &font, int dpiX, int dpiY)
{
    for (Entry &e : m_entries) {
        if (e.dpiX == dpiX && e.dpiY == dpiY && e.font == font) {
            return e;
        }
    }
    // On the 33rd distinct font, all 32 entries go at once, not just the oldest one.
    if (m_entries.size() >= MaxFonts) {
        m_entries.clear();
    }
    m_entries.push_back(Entry{font, dpiX, dpiY, std::nullopt, {}});
    return m_entries.back();
}

DcTextMetrics TextCache::Metrics(const DcFont &font, int dpiX, int dpiY, const std::function<DcTextMetrics()> &measure)
{
    Entry &e = Find(font, dpiX, dpiY);
    if (!e.metrics) {
        e.metrics = measure();
    }
    return *e.metrics;
}

std::optional<int> TextCache::Advance(const DcFont &font, int dpiX, int dpiY, const QString &text)
{
    const Entry &e = Find(font, dpiX, dpiY);
    const auto it = e.advances.constFind(text);
    if (it == e.advances.cend()) {
        return std::nullopt;
    }
    return *it;
}

void TextCache::SetAdvance(const DcFont &font, int dpiX, int dpiY, const QString &text, int advance)
{
    Entry &e = Find(font, dpiX, dpiY);
    if (e.advances.size() >= MaxTexts) {
        e.advances.clear();
    }
    e.advances.insert(text, advance);
}

const QStaticText &TextCache::Laid(const DcFont &font, int dpiX, int dpiY, const QString &text, const QFont &qfont)
{
    Entry &e = Find(font, dpiX, dpiY);
    auto it = e.laid.find(text);
    if (it == e.laid.end()) {
        if (e.laid.size() >= MaxTexts) {
            e.laid.clear();
        }
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), qfont);
        it = e.laid.insert(text, laid);
    }
    return *it;
}
