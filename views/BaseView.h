#pragma once

#include "platform/draw/DcTypes.h"

#include <optional>
#include <vector>

class CPanZoom;
class Dc;
class QImage;

// One read-out balloon of a view.
struct CMeasBalloon
{
    int number = -1;
    QString title;
    QString text;
    CRect marker;
    int position = 0;
    std::uint8_t line = 255;
    std::uint8_t starred = 0;
    std::uint8_t flag = 0;
};

// The common base of the graphic views of a series: the interface the
// series cell calls, harmless defaults for what a view does not support,
// the zoom factors, and the saving of the Dc's clip around a drawing.
class CBaseView
{
public:
    virtual ~CBaseView() = default;

    virtual void Draw(Dc *dc, int left, int top, int right, int bottom) = 0;
    virtual void SetLimitToData(bool) {}
    virtual void ToggleRange(bool) {}
    virtual void Invalidate() {}
    virtual void SetDisplayMode(int) {}
    virtual int GetDisplayMode() const { return -1; }
    virtual CRect *GetLegendRect(CRect *out) const;
    virtual double GetSignalGain() const { return 0.0; }
    virtual double GetSignalOffset() const { return 0.0; }
    virtual void SetSignalGain(double) {}
    virtual void SetSignalOffset(double) {}
    virtual void SetSharpening(bool) {}
    // A copy of the plot rectangle; empty for a view without one.
    CRect *GetPlotRect(CRect *out) const;
    virtual void GetMaxZoom(int *maxX, int *maxY) const;
    virtual bool OnMouseMove(int, int) { return false; }
    virtual bool OnMouseDown(int, int) { return false; }
    virtual bool OnMouseUp(int, int, int, int) { return false; }
    virtual bool CopyPlotToBitmap(Dc *, QImage *, int, int) { return false; }

    // Stored only while the view is zoomable and has a controller; a factor
    // below 1 counts as 1.
    void SetZoomX(int factor);
    void SetZoomY(int factor);
    int GetZoomX() const { return m_zoomX; }
    int GetZoomY() const { return m_zoomY; }
    void SetZoomable(bool zoomable) { m_zoomable = zoomable; }
    bool IsZoomable() const { return m_zoomable; }
    CPanZoom *PanZoom() const { return m_panZoom; }

    void ClearBalloons() { m_balloons.clear(); }
    std::vector<CMeasBalloon> &Balloons() { return m_balloons; }
    int highlightedBalloon = -1;

    // Keeps the Dc's clip (or that it had none) for RestoreClip.
    void SaveClip(Dc *dc);
    // Puts the kept clip back, or removes clipping when none was kept.
    void RestoreClip(Dc *dc);
    // SaveClip, then clips to the plot in device units, its top below the
    // list's header row (26 pixels at the default font),
    // one pixel in from the left, top and right (the axes' lines stay).
    void ClipToPlot(Dc *dc, const CRect &plot);

protected:
    CRect *m_plotRect = nullptr;
    CPanZoom *m_panZoom = nullptr;

private:
    std::vector<CMeasBalloon> m_balloons;
    bool m_zoomable = false;
    std::optional<CRect> m_savedClip;
    int m_zoomX = 1;
    int m_zoomY = 1;
};

// 0 "Cover", 1 "Diameter", 2 "Signal strength", anything else "Invalid".
QString DisplayModeName(int mode);
// The check mark and the word "Sharpen".
QString SharpenLabel();
// Raised to low, then lowered to high: high wins when low is above it.
double clamp(double value, double low, double high);
