#pragma once

#include "platform/draw/DcTypes.h"

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Text sizes already measured and texts already laid out on this thread, by
// font and device resolution. Shaping a text is far dearer than drawing a
// rectangle, and a view measures and draws the same axis labels and legend
// texts on every frame, each time through a fresh Dc, so they outlive the
// Dc that made them.
class TextCache
{
public:
    // The cache of the calling thread.
    static TextCache &ForThisThread();

    // The metrics of `font` at the resolution `dpiX` x `dpiY`; `measure`
    // is asked only when they are not known yet.
    DcTextMetrics Metrics(const DcFont &font, int dpiX, int dpiY, const std::function<DcTextMetrics()> &measure);
    // The advance of `text`, or nothing when it is not known yet.
    std::optional<int> Advance(const DcFont &font, int dpiX, int dpiY, const QString &text);
    void SetAdvance(const DcFont &font, int dpiX, int dpiY, const QString &text, int advance);
    // `text` laid out in `qfont` (the Qt font of `font`) for drawing
    // without a turn.
    const QStaticText &Laid(const DcFont &font, int dpiX, int dpiY, const QString &text, const QFont &qfont);

private:
    struct Entry
    {
        DcFont font;
        int dpiX = 0;
        int dpiY = 0;
        std::optional<DcTextMetrics> metrics;
        QHash<QString, int> advances;
        QHash<QString, QStaticText> laid;
    };
    Entry &Find(const DcFont &font, int dpiX, int dpiY);

    // Few fonts and a few hundred texts each in practice; the limits only
    // keep a stream of ever new texts from growing the cache without end.
    static constexpr std::size_t MaxFonts = 32;
    static constexpr qsizetype MaxTexts = 4096;
    std::vector<Entry> m_entries;
};
