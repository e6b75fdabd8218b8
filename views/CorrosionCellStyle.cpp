/*
 * Turns the corrosion settings into colour classes and each reading into the colour, class and
 * text of its cell. CCorrosionClasses fixes its limits and band step once, in the constructor,
 * capped to ±1000 mV; Class, Colour and the legend methods only read them. CorrosionCellStyle
 * sorts a reading into a hidden, no-value or value cell before it asks the classes for a colour.
 * The overload taking settings builds the classes on every call, so a loop over many readings can
 * build them once and pass them in.
 */
#include "views/CorrosionCellStyle.h"

#include "data/CorrosionParams.h"
#include "data/CorrosionReading.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>

int WholeSetting(double value, int fallback)
{
    if (std::isnan(value)) {
        return fallback;
    }
    // Clamping before the cast keeps it defined for infinities and huge values; the cast drops the
    // fraction toward zero, so -600.7 gives -600.
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

CCorrosionClasses::CCorrosionClasses(const TCorrosionParams &settings, CorrosionColouring colouring)
{
    switch (colouring) {
    case CorrosionColouring::Continuous:
        m_lo = WholeSetting(settings.lowestThreshold, -600);
        m_hi = WholeSetting(settings.highestThreshold, 100);
        m_palette = settings.palette >= 0 && settings.palette <= 3 ? settings.palette : 0;
        break;
    case CorrosionColouring::Chipping:
        m_lo = WholeSetting(settings.maxActiveLimit, -400);
        m_hi = WholeSetting(settings.minPassiveLimit, -100);
        m_classified = true;
        break;
    case CorrosionColouring::ChippingAstm:
        m_lo = -350;
        m_hi = -200;
        m_classified = true;
        break;
    }
    m_hi = std::min(m_hi, 1000);
    m_lo = std::max(m_lo, -1000);
    // Limits that cross after capping get a 200 mV span, e.g. lo -100 and hi -300 give hi 100.
    if (m_hi <= m_lo) {
        m_hi = std::min(m_lo + 200, 1000);
    }
    // A span of 14 mV or less keeps step 2; lo -600 and hi 100 give (700 + 6) / 7 = 100.
    m_step = 2;
    if (m_lo + 14 < m_hi) {
        // The smallest k >= 3 with 7k + lo >= hi.
        m_step = std::max(3, (m_hi - m_lo + 6) / 7);
    }
}

int CCorrosionClasses::Class(int v) const
{
    if (m_classified) {
        return v < m_lo ? 7 : (v < m_hi ? 5 : 4);
    }
    if (v <= m_lo) {
        return 8;
    }
    if (v > m_hi) {
        return 0;
    }
    // Bands of one step count down from 7 inside (lo, hi]: with lo -600 and step 100, -550 gives k
    // 0 and class 7, -450 gives class 6, and k of 6 or more gives class 1.
    const int k = (v - m_lo - 1) / m_step;
    return k + 1 < 7 ? 7 - k : 1;
}

COLORREF CCorrosionClasses::Colour(int cls) const
{
    return GetColorScheme()->GetScaleColor(cls, m_palette) & 0xFFFFFFu;
}

std::vector<int> CCorrosionClasses::LegendClasses() const
{
    if (m_classified) {
        return {7, 5, 4};
    }
    return {8, 7, 6, 5, 4, 3, 2, 1, 0};
}

QStringList CCorrosionClasses::LegendLabels() const
{
    QStringList rows;
    // Rows match LegendClasses: three when classified, else nine, the inner six at lo plus one to
    // six steps (> -500 up to > 0 in the example above).
    rows << QStringLiteral("<= %1").arg(m_lo) << QStringLiteral("> %1").arg(m_lo);
    if (!m_classified) {
        for (int i = 6; i >= 1; --i) {
            rows << QStringLiteral("> %1").arg(m_lo + (7 - i) * m_step);
        }
    }
    rows << QStringLiteral("> %1").arg(m_hi);
    return rows;
}

QString TCorrosionCellStyle::Text() const
{
    if (!labelled) {
        return {};
    }
    return saturated ? QStringLiteral("%1*").arg(value) : QString::number(value);
}

TCorrosionCellStyle CorrosionCellStyle(const TCorrosionReading *reading, const CCorrosionClasses &classes, bool kr3500)
{
    TCorrosionCellStyle s;
    if (reading != nullptr && reading->IsExcluded()) {
        // An excluded reading is treated as a position without one.
        reading = nullptr;
    }
    const int r = reading != nullptr ? reading->EvaluatedPotential() : 1000;
    // A missing reading counts as 1000, and values below -1000 are raised to -1000.
    s.value = reading != nullptr && r < 1000 ? std::max(r, -1000) : 1000;
    s.saturated = kr3500 && (r == -1000 || r == 1000);
    s.cls = classes.Class(s.value);
    // Only without kr3500 is a 1000 reading or an empty position hidden; with kr3500 it goes on as
    // a saturated cell.
    if (r == 1000 && !kr3500) {
        s.kind = CorrosionCellKind::Hidden;
        s.colour = 0;
        return s;
    }
    if (r == TCorrosionReading::NoValue) {
        s.kind = CorrosionCellKind::NoValue;
        s.colour = GetColorScheme()->backgroundColor & 0xFFFFFFu;
        return s;
    }
    s.kind = CorrosionCellKind::Value;
    s.colour = classes.Colour(s.cls);
    // Values beyond the range are shown at its end, unlabelled unless the
    // instrument itself reports that end.
    s.labelled = s.value != 1000 || kr3500;
    return s;
}

TCorrosionCellStyle CorrosionCellStyle(const TCorrosionReading *reading, const TCorrosionParams &settings,
                                       CorrosionColouring colouring, bool kr3500)
{
    return CorrosionCellStyle(reading, CCorrosionClasses(settings, colouring), kr3500);
}
