#pragma once

#include "data/CovermeterData.h"
#include "platform/draw/RecordingDc.h"
#include "tests/data/CoverTestSupport.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace CoverViewTest {

// A reading that is a plain signal sample (not a rebar), signal 0.
inline TCoverReading Sample(std::uint8_t marks = 0, std::uint16_t cover = 0)
{
    TCoverReading r = CoverTest::Reading(0.0f);
    r.marks = marks;
    r.cover = cover;
    return r;
}

inline void SetLimits(CCovermeterData &store, int lower, int upper, int lineSpacing, int fieldSpacing)
{
    store.Settings().minLimit = static_cast<std::uint8_t>(lower);
    store.Settings().maxLimit = static_cast<std::uint8_t>(upper);
    store.Settings().lineHeight = static_cast<std::uint16_t>(lineSpacing);
    store.Settings().gridWidth = static_cast<std::uint16_t>(fieldSpacing);
}

inline std::vector<DcCall> Where(const RecordingDc &dc, const QString &op, auto &&pred)
{
    std::vector<DcCall> out;
    for (const DcCall &c : dc.Calls(op)) {
        if (pred(c)) {
            out.push_back(c);
        }
    }
    return out;
}

// Saves the image where KV_VIEW_PNG names a folder; for looking at a view.
inline void SaveForViewing(const QImage &image, const char *name)
{
    if (const char *dir = std::getenv("KV_VIEW_PNG")) {
        image.save(QString::fromUtf8(dir) + QLatin1Char('/') + QString::fromUtf8(name));
    }
}

} // namespace CoverViewTest
