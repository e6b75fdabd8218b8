#pragma once

#include "platform/draw/DcTypes.h"

#include <array>
#include <cstdint>
#include <functional>

// Where a CPanZoom reads the time: milliseconds for its fling curves and a
// nanosecond performance counter for the release test. Tests inject fakes.
struct CPanZoomClock
{
    std::function<std::uint32_t()> tickCount;
    std::function<std::int64_t()> perfCounter;

    static CPanZoomClock System();
};

// The visible range of one chart on two independent axes, moved by drags
// and by the fling that follows a fast release. The host calls Advance()
// every 16 ms while IsFlinging(), so a fling moves the view as it goes; a
// press stops it where it is.
class CPanZoom
{
public:
    explicit CPanZoom(CPanZoomClock clock = CPanZoomClock::System());

    void SetPlotRect(int left, int top, int right, int bottom);
    void SetDragRect(int left, int top, int right, int bottom);
    // A factor below 1 counts as 1.
    void SetZoom(int zoomX, int zoomY, bool force);
    // The remembered factors become 1, so the next SetZoom applies its
    // factors afresh.
    void ForgetZoom()
    {
        m_zoomX = 1;
        m_zoomY = 1;
    }
    void SetMinSpanX(double span) { m_x.minSpan = span; }
    void SetMinSpanY(double span) { m_y.minSpan = span; }
    void SetMaxSpanX(double span) { m_x.maxSpan = span; }
    void SetMaxSpanY(double span) { m_y.maxSpan = span; }
    void SetLimitsX(double min, double max);
    void SetLimitsY(double min, double max);
    void SetViewX(double a, double b);
    void SetViewY(double a, double b);
    void SetMarginsX(int before, int after);
    void SetMarginsY(int before, int after);
    void SetElasticityX(int percent) { m_x.elasticity = percent / 100.0; }
    void SetElasticityY(int percent) { m_y.elasticity = percent / 100.0; }
    void SetInertiaX(bool on) { m_x.inertia = on; }
    void SetInertiaY(bool on) { m_y.inertia = on; }
    void SetBounceX(bool on) { m_x.bounce = on; }
    void SetBounceY(bool on) { m_y.bounce = on; }
    void SetInvertY(bool on) { m_invertY = on; }

    bool GetViewX(double *min, double *max) const;
    bool GetViewY(double *min, double *max) const;
    double GetLimitMinX() const { return m_x.limitMin; }
    double GetLimitMaxX() const { return m_x.limitMax; }
    double GetLimitMinY() const { return m_y.limitMin; }
    double GetLimitMaxY() const { return m_y.limitMax; }
    double GetUnitsPerPixelX() const;
    double GetUnitsPerPixelY() const;
    int GetZoomX() const { return m_zoomX; }
    int GetZoomY() const { return m_zoomY; }
    const CRect &PlotRect() const { return m_plot; }
    bool IsDragging() const { return m_dragging; }

    void OnMouseDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnMouseUp(int x, int y);

    // Applies the part of a fling that is due now; true while one goes on.
    bool Advance();
    bool IsFlinging() const { return m_x.flingPending || m_y.flingPending; }

    // The fling curves, in milliseconds and pixels (per millisecond).
    static double GlideDistance(double t);
    static double GlideSpeed(double t);
    static double GlideStartTime(double w);
    static double OvershootDistance(double t);
    static double OvershootStartTime(double w);
    static double ReturnCurve(double t);
    static int FindGlideTime(double target);

private:
    static constexpr int RingSize = 15;
    struct Axis
    {
        int phase = 0;
        double velocity = 0;
        double returnDistance = 0;
        std::array<int, RingSize> times{};
        std::array<int, RingSize> steps{};
        int index = 0;
        long long count = 0;
        double limitMin = 1e-19, limitMax = 1e21;
        double viewMin = 0, viewMax = 1.0;
        double minSpan = 1e-19, maxSpan = 1e21;
        int marginBefore = 0, marginAfter = 0;
        double elasticity = 0.3;
        bool inertia = true;
        bool bounce = true;
        std::uint32_t moveTick = 0, previousTick = 0, flingStartTick = 0;
        bool flingPending = false;
        double applied = 0; // pixels of the current phase already shown
    };

    static double Scale(const Axis &a, int extent);
    static double UnitsPerPixel(const Axis &a, int extent);
    static void SetLimits(Axis &a, int extent, double min, double max);
    static void SetView(Axis &a, int extent, double lo, double hi);
    static void AddSample(Axis &a, int step, int time);
    static void ClearSamples(Axis &a);
    static double GetSpeed(const Axis &a);
    static double Shift(const Axis &a, int extent, double d);
    double FlingStep(Axis &a, int extent, long long t, bool &done) const;
    void StepFling(Axis &a, int extent, bool stop);
    void Release(Axis &a, int extent, double speed, bool allowed);
    void ClampToLimits();
    void Recompute(Axis &a, int zoom);

    CPanZoomClock m_clock;
    int m_zoomX = 0;
    int m_zoomY = 0;
    CRect m_plot;
    CRect m_drag;
    long long m_lastX = 0, m_lastY = 0;
    long long m_currentX = 0, m_currentY = 0;
    bool m_dragging = false;
    Axis m_x;
    Axis m_y;
    std::int64_t m_lastMoveCounter = 0;
    bool m_invertY = false;
};
