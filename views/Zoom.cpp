/*
 * Draws a list of zoom factors as small boxes, either as a horizontal row followed by a magnifier
 * and the selected factor's text, or as a column with the centred label and magnifier above the
 * boxes. Draw saves the pen and brush, calls the layout for the orientation, restores them and
 * stores the size, and both layouts read the origin that Draw keeps in m_x and m_y. Only a
 * painting Draw fills the hot-spot list, and HitTest and OnClick read that list. OnClick,
 * EnableUpTo and Select rewrite the selected and enabled flags. EnableUpTo falls back to the first
 * entry when no entry is left selected.
 */
#include "views/Zoom.h"

#include "platform/draw/DIBSectionLiteNP.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "views/LabelFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int LongSide = 14;
constexpr int ShortSide = 8;
// lround(8 * 0.8) = lround(6.4) = 6 unscaled pixels.
const int Gap = static_cast<int>(std::lround(ShortSide * 0.8));

constexpr COLORREF SelectedBrush = 0x8B8400;
constexpr COLORREF OtherBrush = 0xFFFFFF;
constexpr COLORREF EnabledPen = 0x000000;
// Greyed out, yet visible on the white of the cell: a lighter pen than
// this left the boxes of unreachable factors all but invisible.
constexpr COLORREF DisabledPen = 0xA0A0A0;
constexpr COLORREF DisabledBrush = 0xE6E6E6;

// The magnifier, shared by every selector and loaded once.
CDIBSectionLiteNP &Icon()
{
    // The lambda runs once, on the first call; the constructor calls Icon() so the bitmap is
    // loaded when the first selector is built rather than during a draw.
    static CDIBSectionLiteNP icon = [] {
        CDIBSectionLiteNP dib;
        dib.LoadBitmap(5013);
        return dib;
    }();
    return icon;
}

QString ReferenceText()
{
    return QStringLiteral("XXx");
}

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

const std::vector<int> &CZoom::DefaultFactors()
{
    static const std::vector<int> factors{1, 2, 4, 8, 16, 24, 32};
    return factors;
}

CZoom::CZoom(const std::vector<int> &factors, int orientation) : m_orientation(orientation)
{
    for (const int f : factors) {
        // m_entries.empty() is true only for the first factor, so it alone starts selected; every
        // entry starts enabled.
        m_entries.push_back(CZoomInfo{f, m_entries.empty(), true});
    }
    Icon();
}

QSize CZoom::Draw(Dc *dc, int x, int y, bool measureOnly)
{
    // Cleared on every call, so after a measure-only or invisible Draw no box answers clicks until
    // the next painting Draw.
    m_hotSpots.RemoveAll();
    if (!m_visible || dc == nullptr) {
        return QSize(0, 0);
    }
    m_x = x;
    m_y = y;
    const DcPen oldPen = dc->SelectPen(DcPen{PS_SOLID, 1, EnabledPen});
    const DcBrush oldBrush = dc->SelectBrush(DcBrush{OtherBrush});
    const QSize size = m_orientation == Row ? DrawRow(dc, measureOnly) : DrawColumn(dc, measureOnly);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
    m_width = size.width();
    m_height = size.height();
    return size;
}

void CZoom::PaintBox(Dc *dc, const CRect &box, std::size_t index, bool measureOnly)
{
    if (measureOnly) {
        return;
    }
    const CZoomInfo &entry = m_entries[index];
    // The selected colour wins over the disabled one.
    dc->SelectBrush(DcBrush{entry.selected ? SelectedBrush : entry.enabled ? OtherBrush : DisabledBrush});
    dc->SelectPen(DcPen{PS_SOLID, 1, entry.enabled ? EnabledPen : DisabledPen});
    dc->Rectangle(box);
    if (entry.enabled) {
        // The factor and the entry index stored here are what OnClick reads back.
        m_hotSpots.Add(box, 0, entry.factor, static_cast<int>(index), nullptr, true);
    }
}

QString CZoom::SelectedLabel(const QString &none) const
{
    for (const CZoomInfo &entry : m_entries) {
        if (entry.selected) {
            return LabelFormat::Int(QStringLiteral("%dx"), entry.factor);
        }
    }
    return none;
}

QSize CZoom::DrawRow(Dc *dc, bool measureOnly)
{
    const int x = m_x, y = m_y;
    // Boxes and magnifier grow with the label beside them.
    const int longSide = ScaledPixels(LongSide), shortSide = ScaledPixels(ShortSide), gap = ScaledPixels(Gap);
    // With no entries, iconLeft = right + gap = x.
    int right = x - gap; // no boxes: the icon starts at x
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // With shortSide 8 and gap 6, box i starts at x + 14i; for seven factors the last box ends
        // at x + 92 and the icon starts at x + 98.
        const int left = x + static_cast<int>(i) * (shortSide + gap);
        const CRect box(left, y, left + shortSide, y + longSide);
        PaintBox(dc, box, i, measureOnly);
        right = box.right;
    }
    const CDIBSectionLiteNP &icon = Icon();
    const int w = ScaledPixels(icon.GetWidth()), h = ScaledPixels(icon.GetHeight());
    const int iconLeft = right + gap;
    // Centres the icon on the box height, one pixel lower: longSide 14 and h 10 give y + 3.
    const int iconTop = Round((longSide - h) * 0.5 + y + 1);
    if (!measureOnly) {
        Icon().Stretch(dc, iconLeft, iconTop, w - 1, h - 1);
        dc->TextOut(iconLeft + w, iconTop, SelectedLabel(QStringLiteral("X")));
    }
    // The width uses the reference text, not the real label, so the reported size does not change
    // when the selection changes.
    return QSize(dc->GetTextExtent(ReferenceText()).width() + iconLeft + w - x, std::max(longSide, h));
}

QSize CZoom::DrawColumn(Dc *dc, bool measureOnly)
{
    const int x = m_x, y = m_y;
    const int longSide = ScaledPixels(LongSide), shortSide = ScaledPixels(ShortSide), gap = ScaledPixels(Gap);
    const QString label = SelectedLabel(QStringLiteral("x"));
    const QSize labelSize = dc->GetTextExtent(label);
    if (!measureOnly) {
        dc->TextOut(x - Round(labelSize.width() * 0.5), y, label);
    }
    const CDIBSectionLiteNP &icon = Icon();
    const int w = ScaledPixels(icon.GetWidth()), h = ScaledPixels(icon.GetHeight());
    const int iconTop = y + labelSize.height();
    if (!measureOnly) {
        Icon().Stretch(dc, x - Round(w * 0.5), iconTop, w - 1, h - 1);
    }
    int top = iconTop + h;
    int bottom = top - gap;
    // Counts down without unsigned wrap-around; the last factor lies just below the icon and the
    // first is at the bottom.
    for (std::size_t k = m_entries.size(); k-- > 0;) {
        const CRect box(x - longSide / 2, top, x + longSide / 2, top + shortSide);
        PaintBox(dc, box, k, measureOnly);
        bottom = box.bottom;
        top += shortSide + gap;
    }
    const int width = std::max({longSide, w, dc->GetTextExtent(ReferenceText()).width()});
    // With no entries, bottom stays iconTop + h - gap.
    return QSize(width, bottom - y);
}

bool CZoom::HitTest(int x, int y) const
{
    return m_visible && m_hotSpots.HitTest(x, y);
}

bool CZoom::OnClick(int x, int y, int *factor)
{
    int value = 0, index = 0;
    if (!m_visible || !m_hotSpots.HitTest(x, y, &value, &index)) {
        return false;
    }
    if (factor != nullptr) {
        *factor = value;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // The selection goes by registered index, not by factor value.
        m_entries[i].selected = static_cast<int>(i) == index;
    }
    return true;
}

bool CZoom::EnableUpTo(int maximum)
{
    if (m_entries.empty()) {
        return false;
    }
    bool selected = false;
    for (CZoomInfo &entry : m_entries) {
        // With the default factors and maximum 8, the entries for 1, 2, 4 and 8 stay enabled; a
        // selected 16 is cleared, so the first entry is selected and true is returned.
        entry.enabled = entry.factor <= maximum;
        if (!entry.enabled) {
            entry.selected = false;
        }
        selected = selected || entry.selected;
    }
    if (selected) {
        return false;
    }
    m_entries.front().selected = true;
    // The first entry is enabled even if its factor exceeds maximum.
    m_entries.front().enabled = true;
    return true;
}

void CZoom::Select(int factor)
{
    for (CZoomInfo &entry : m_entries) {
        // A factor that is absent or disabled leaves nothing selected.
        entry.selected = entry.enabled && entry.factor == factor;
    }
}
