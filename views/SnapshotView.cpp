/*
 * Draws one bar per snapshot, as high as its cover times the unit factor, with its diameter
 * written upwards inside the bar when it fits. The layout is only recalculated when
 * CoverChart::NeedsLayout reports a change. That step also measures the label size used for the
 * fit test. An empty store shows a note.
 */
#include "views/SnapshotView.h"

#include "platform/StringTable.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "resources/StringIds.h"
#include "views/CoverChart.h"
#include "views/CoverStore.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>

namespace {

// Label made of the diameter sign, a colon and the number.
QString DiameterLabel(int d)
{
    return QStringLiteral("\u00D8:%1").arg(d);
}

} // namespace

CSnapshotView::CSnapshotView(ICoverStore *store) : m_store(store)
{
    m_plotRect = &m_plot;
    ResetSettings();
}

void CSnapshotView::ResetSettings()
{
    m_previousView = CRect();
    m_plot = CRect();
    m_xUnit.clear();
    m_unit = TChartUnit{};
    m_unitsChanged = false;
    m_dirty = true;
    m_labelHeight = 40;
    m_labelWidth = 20;
}

void CSnapshotView::SetUnit(const TChartUnit &unit)
{
    if (unit.unit != m_unit.unit || unit.factor != m_unit.factor) {
        m_unitsChanged = true;
    }
    m_unit = unit;
}

void CSnapshotView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    const CRect view(left + 5, top + 5, right - 5, bottom - 5);
    const CoverChart::TSavedDc saved = CoverChart::Begin(dc, CRect(left, top, right, bottom));

    int largest = 0;
    // A negative count is treated as zero snapshots.
    const int n = std::max(m_store->SnapshotCount(&largest), 0);
    const CoverChart::TFrame frame{m_grid, m_params, m_plot, m_previousView, m_gridColourSeen};
    if (CoverChart::NeedsLayout(frame, view, m_unitsChanged || m_dirty)) {
        const double f = m_unit.factor;
        m_params.xUnit = QStringLiteral(" ") + m_xUnit;
        m_params.yUnit = QStringLiteral(" ") + m_unit.unit;
        // X runs from 0.5 to n + 0.5, at least to 1.5, so snapshot i + 1 sits centred on a whole
        // number. Y reaches 5 above the largest cover, and never less than 10, times the factor.
        m_params.xMin = 0.5;
        m_params.xMax = std::max(n + 0.5, 1.5);
        m_params.yMin = 0;
        m_params.yMax = std::max((largest + 5) * f, 10 * f);
        m_unitsChanged = false;
        CoverChart::LayOut(dc, frame, view, view, GG_AXIS_LINE);
        // Whole snapshot numbers on the X axis.
        m_params.xStep = std::trunc(m_params.xStep + 0.999);
        m_params.xMinorStep = m_params.xStep;
        m_params.xFormat = QStringLiteral("%1.0lf");
        dc->SelectFont(scheme->VerticalCurveFont());
        // The size of a two-digit label sets the room a bar needs. Width and height are swapped in
        // the test because the font writes upwards.
        const QSize size = dc->GetTextExtent(DiameterLabel(99));
        m_labelWidth = size.width();
        m_labelHeight = size.height();
        dc->SelectFont(scheme->LabelFont());
    }
    m_grid.Update(dc, m_params);
    m_grid.Draw(dc);
    m_dirty = false;

    std::vector<std::uint8_t> covers;
    std::vector<std::uint8_t> diameters;
    dc->SetTextAlign(0);
    dc->SetBkMode(TRANSPARENT);
    dc->SelectBrush(DcBrush{scheme->dataColor});
    // When the store fails to supply records for a non-empty set, only the grid is drawn.
    if (n > 0 && m_store->BarRecords(&covers, &diameters, n)) {
        dc->SetTextColor(scheme->snapshotColor);
        dc->SelectFont(scheme->VerticalCurveFont());
        dc->SelectPen(DcPen{PS_SOLID, 1, 0x000000});
        // Only indices present in both vectors are drawn.
        const std::size_t count = std::min(covers.size(), diameters.size());
        const int foot = ScaledPixels(6);
        for (std::size_t i = 0; i < count; ++i) {
            const CRect bar(m_grid.ValueToX(i + 0.5) + 1, m_grid.ValueToY(covers[i] * m_unit.factor),
                            m_grid.ValueToX(i + 1.5), m_grid.ValueToY(0));
            dc->Rectangle(bar);
            // A label is drawn only if the bar is at least the text height minus 2 wide and at
            // least the text width plus 4 scaled pixels tall.
            if (bar.right - bar.left + 2 >= m_labelHeight && bar.bottom - bar.top - ScaledPixels(4) >= m_labelWidth) {
                // The font writes upwards: the text starts a few pixels above
                // the bar's foot, so the rectangle's top lies below its bottom.
                const int j = (bar.left + bar.right) / 2 - m_labelHeight / 2;
                CRect r(j - 1, bar.bottom - foot, j + m_labelHeight - 1, bar.bottom - m_labelWidth - foot);
                dc->DrawText(DiameterLabel(diameters[i]), &r, DT_NOCLIP | DT_NOPREFIX);
            }
        }
    } else if (n == 0) {
        CoverChart::DrawEmptyNote(dc, m_grid, LoadResString(IdsNoSnapshots));
    }
    CoverChart::End(dc, saved);
}
