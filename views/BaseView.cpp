/*
 * Default behaviour shared by the graphic views. The legend rectangle is empty, and the plot
 * rectangle is copied through `m_plotRect`, which a derived view points at its own plot. The
 * maximum zoom is fixed, and the zoom factors change only on a zoomable view with a pan-zoom
 * controller. SaveClip and RestoreClip bracket a drawing that ClipToPlot narrows to the plot.
 */
#include "views/BaseView.h"

#include "platform/StringTable.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "resources/StringIds.h"

#include <algorithm>

CRect *CBaseView::GetLegendRect(CRect *out) const
{
    if (out != nullptr) {
        *out = CRect();
    }
    return out;
}

CRect *CBaseView::GetPlotRect(CRect *out) const
{
    if (out != nullptr) {
        *out = m_plotRect != nullptr ? *m_plotRect : CRect();
    }
    return out;
}

void CBaseView::GetMaxZoom(int *maxX, int *maxY) const
{
    if (maxX != nullptr) {
        *maxX = 1000000;
    }
    if (maxY != nullptr) {
        *maxY = 1000000;
    }
}

void CBaseView::SetZoomX(int factor)
{
    if (m_zoomable && m_panZoom != nullptr) {
        m_zoomX = std::max(factor, 1);
    }
}

void CBaseView::SetZoomY(int factor)
{
    if (m_zoomable && m_panZoom != nullptr) {
        m_zoomY = std::max(factor, 1);
    }
}

void CBaseView::SaveClip(Dc *dc)
{
    // Cleared first, so a null Dc leaves nothing kept and a later RestoreClip removes clipping
    // rather than reusing an older clip.
    m_savedClip.reset();
    if (dc != nullptr) {
        m_savedClip = dc->GetClipRect();
    }
}

void CBaseView::RestoreClip(Dc *dc)
{
    if (dc != nullptr) {
        dc->SelectClipRect(m_savedClip);
    }
    // Cleared after use, so a second RestoreClip without a new SaveClip removes clipping instead
    // of putting the same clip back.
    m_savedClip.reset();
}

void CBaseView::ClipToPlot(Dc *dc, const CRect &plot)
{
    SaveClip(dc);
    // SaveClip has already run, so even with a null Dc the kept clip is reset and the
    // SaveClip/RestoreClip pair stays balanced.
    if (dc == nullptr) {
        return;
    }
    CRect clip = dc->LPtoDP(plot);
    clip.top = std::max(clip.top, ScaledPixels(26));
    clip.left += 1;
    clip.top += 1;
    clip.right -= 1;
    dc->SelectClipRect(clip);
}

QString DisplayModeName(int mode)
{
    switch (mode) {
    case 0: return LoadResString(IdsCover);
    case 1: return LoadResString(IdsDiameter);
    case 2: return LoadResString(IdsSignalStrength);
    default: return QStringLiteral("Invalid");
    }
}

QString SharpenLabel()
{
    return QStringLiteral("%1 %2").arg(LoadResString(IdsCheckBoxChecked), LoadResString(IdsSharpen));
}

double clamp(double value, double low, double high)
{
    // Worked example for low above high: value 1, low 5, high 3 gives max(1, 5) = 5, then min(5,
    // 3) = 3.
    return std::min(std::max(value, low), high);
}
