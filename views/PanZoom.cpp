/*
 * Keeps a visible range for each of two axes inside its limits and moves it by mouse drags and by
 * the timed fling that follows a release. During a drag, Shift converts pixel steps into units,
 * damping movement past an edge by the elasticity, and each step and its interval go into a small
 * ring that GetSpeed reads at release. Release picks a fling phase (glide, or an immediate return
 * when the view lies outside its limits), and each Advance calls StepFling. StepFling asks
 * FlingStep for the phase's total displacement so far and moves the view by the unshown part,
 * which `applied` tracks. Extents all come from the plot rectangle, so SetPlotRect must come
 * before limits, views and drags mean anything.
 */
#include "views/PanZoom.h"

#include "streams/StopWatch.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace {

constexpr double ReturnNorm = 556.7522661449353; // R(400)

// Subtracts in 64 bits and clamps to 0..INT_MAX, so an inverted side yields 0 and from -2e9 to 2e9
// yields INT_MAX instead of overflowing.
int Extent(int from, int to)
{
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(to) - from, 0, INT_MAX));
}

} // namespace

// The tick count is steady-clock milliseconds cut to 32 bits, so it wraps; callers only subtract
// ticks as unsigned values, which stays correct across the wrap.
CPanZoomClock CPanZoomClock::System()
{
    CPanZoomClock clock;
    clock.tickCount = [] {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    clock.perfCounter = [] { return GetPerfCounter(); };
    return clock;
}

// Until SetDragRect is called, the drag rectangle covers the whole int range, so a press anywhere
// starts a drag.
CPanZoom::CPanZoom(CPanZoomClock clock) : m_clock(std::move(clock)), m_drag(INT_MIN, INT_MIN, INT_MAX, INT_MAX) {}

double CPanZoom::GlideDistance(double t)
{
    return 7.56e-15 * std::pow(t, 5) - 1.268414e-10 * std::pow(t, 4) + 8.559447178e-7 * std::pow(t, 3) -
           0.003038584853968 * t * t + 6.01682393868032 * t - 2.165324986e-7;
}

double CPanZoom::GlideSpeed(double t)
{
    return 3.78e-14 * std::pow(t, 4) - 5.07293379e-10 * std::pow(t, 3) + 2.567073178002e-6 * t * t -
           0.00607460238044678 * t + 6.01378620950253;
}

double CPanZoom::GlideStartTime(double w)
{
    return 2.43139617725956 * std::pow(w, 6) - 50.0232633290842 * std::pow(w, 5) + 408.693352004131 * std::pow(w, 4) -
           1695.20412496655 * std::pow(w, 3) + 3817.95168546121 * w * w - 4897.14904802136 * w + 4024.2382961777;
}

double CPanZoom::OvershootDistance(double t)
{
    return 7.56e-11 * std::pow(t, 5) - 1.2701234e-7 * std::pow(t, 4) + 8.582287858e-5 * std::pow(t, 3) -
           0.03050149237868 * t * t + 6.044202005236 * t + 5.948823e-8;
}

double CPanZoom::OvershootStartTime(double w)
{
    return 0.2401060831084 * std::pow(w, 6) - 4.95515530004574 * std::pow(w, 5) + 40.5978415511918 * std::pow(w, 4) -
           168.806937754812 * std::pow(w, 3) + 380.936622730651 * w * w - 489.284810304533 * w + 402.342848663267;
}

double CPanZoom::ReturnCurve(double t)
{
    return -2.9238e-10 * std::pow(t, 5) + 4.0590952e-7 * std::pow(t, 4) - 2.0200925706e-4 * std::pow(t, 3) +
           0.03814505992693 * t * t - 0.03794345591814 * t + 4.339381e-8;
}

// Bisects whole milliseconds in 0..4000 against GlideDistance for 15 rounds, which is enough to
// narrow that range to one millisecond; a target above every sampled value settles at 3999, and an
// exact hit leaves both bounds and mid unchanged.
int CPanZoom::FindGlideTime(double target)
{
    int lo = 0, hi = 4000, mid = 2000;
    for (int round = 0; round < 15; ++round) {
        const double y = GlideDistance(mid);
        if (target < y) {
            hi = mid;
        }
        if (y < target) {
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    return mid;
}

void CPanZoom::SetPlotRect(int left, int top, int right, int bottom)
{
    m_plot = CRect(left, top, right, bottom);
    m_plot.NormalizeRect();
}

void CPanZoom::SetDragRect(int left, int top, int right, int bottom)
{
    m_drag = CRect(left, top, right, bottom);
    m_drag.NormalizeRect();
    // A side given with equal coordinates opens that axis completely, so only the other axis
    // restricts where a press may start.
    if (left == right) {
        m_drag.left = INT_MIN;
        m_drag.right = INT_MAX;
    }
    if (top == bottom) {
        m_drag.top = INT_MIN;
        m_drag.bottom = INT_MAX;
    }
}

// Pixels per unit; a zero span gives 0 rather than dividing by zero.
double CPanZoom::Scale(const Axis &a, int extent)
{
    const double span = a.viewMax - a.viewMin;
    return span != 0 ? extent / span : 0.0;
}

// Units per pixel; a zero-width plot counts as one unit per pixel so later products stay finite.
double CPanZoom::UnitsPerPixel(const Axis &a, int extent)
{
    return extent == 0 ? 1.0 : (a.viewMax - a.viewMin) / extent;
}

double CPanZoom::GetUnitsPerPixelX() const
{
    return UnitsPerPixel(m_x, Extent(m_plot.left, m_plot.right));
}

double CPanZoom::GetUnitsPerPixelY() const
{
    return UnitsPerPixel(m_y, Extent(m_plot.top, m_plot.bottom));
}

// Re-centres a view of maxSpan / zoom on its old centre, pushing it right of limitMin and then
// left of limitMax, with the upper limit winning; e.g. maxSpan 1000, zoom 4, centre 50, limitMin 0
// gives 0..250.
void CPanZoom::Recompute(Axis &a, int zoom)
{
    const double half = a.maxSpan * 0.5 / std::max(zoom, 1);
    const double start = std::max((a.viewMin + a.viewMax) * 0.5 - half, a.limitMin);
    a.viewMax = std::min(start + 2 * half, a.limitMax);
    a.viewMin = a.viewMax - 2 * half;
}

void CPanZoom::SetZoom(int zoomX, int zoomY, bool force)
{
    // Only an axis whose factor changed, or any axis when forced, is recomputed; the factor is
    // stored as given, and Recompute treats values below 1 as 1.
    const bool x = force || zoomX != m_zoomX;
    const bool y = force || zoomY != m_zoomY;
    m_zoomX = zoomX;
    m_zoomY = zoomY;
    if (x) {
        Recompute(m_x, zoomX);
    }
    if (y) {
        Recompute(m_y, zoomY);
    }
}

void CPanZoom::SetLimits(Axis &a, int extent, double min, double max)
{
    a.limitMin = min;
    a.limitMax = max;
    // The test runs in pixels at the current scale with the margins added; e.g. 1 px per unit,
    // limits 0..300, margins 10 and 10 give 320 px, so a 500 px plot centres the view on 150 with
    // its span kept.
    const double s = Scale(a, extent);
    const double lmin = s * min - a.marginBefore;
    const double lmax = s * max + a.marginAfter;
    if (extent > lmax - lmin) {
        // Everything allowed fits into the plot: centre it.
        const double half = (a.viewMax - a.viewMin) / 2;
        const double centre = (min + max) / 2;
        a.viewMin = centre - half;
        a.viewMax = centre + half;
    }
}

void CPanZoom::SetLimitsX(double min, double max)
{
    SetLimits(m_x, Extent(m_plot.left, m_plot.right), min, max);
}

void CPanZoom::SetLimitsY(double min, double max)
{
    SetLimits(m_y, Extent(m_plot.top, m_plot.bottom), min, max);
}

void CPanZoom::SetView(Axis &axis, int extent, double a, double b)
{
    // Limits are widened by the pixel margins converted into units; too short a range is
    // lengthened at b and too long a one shortened, then shifted back below limitMax. E.g. minSpan
    // 10, limits 0..100, request 95..98 gives 90..100.
    const double u = UnitsPerPixel(axis, extent);
    const double lo = axis.limitMin - axis.marginBefore * u;
    const double hi = axis.limitMax + axis.marginAfter * u;
    a = std::max(a, lo);
    b = std::min(b, hi);
    if (b - a < axis.minSpan) {
        b = a + axis.minSpan;
        if (b > axis.limitMax) {
            a -= b - axis.limitMax;
            b = axis.limitMax;
        }
    } else if (b - a > axis.maxSpan) {
        b = a + axis.maxSpan;
        if (b > axis.limitMax) {
            a -= b - axis.limitMax;
            b = axis.limitMax;
        }
    }
    // A final clamp to the widened limits, since the shift back can push a below them.
    axis.viewMin = std::max(a, lo);
    axis.viewMax = std::min(b, hi);
}

void CPanZoom::SetViewX(double a, double b)
{
    SetView(m_x, Extent(m_plot.left, m_plot.right), a, b);
}

void CPanZoom::SetViewY(double a, double b)
{
    SetView(m_y, Extent(m_plot.top, m_plot.bottom), a, b);
}

void CPanZoom::SetMarginsX(int before, int after)
{
    m_x.marginBefore = before;
    m_x.marginAfter = after;
}

void CPanZoom::SetMarginsY(int before, int after)
{
    m_y.marginBefore = before;
    m_y.marginAfter = after;
}

bool CPanZoom::GetViewX(double *min, double *max) const
{
    if (min != nullptr) {
        *min = m_x.viewMin;
    }
    if (max != nullptr) {
        *max = m_x.viewMax;
    }
    return true;
}

bool CPanZoom::GetViewY(double *min, double *max) const
{
    if (min != nullptr) {
        *min = m_y.viewMin;
    }
    if (max != nullptr) {
        *max = m_y.viewMax;
    }
    return true;
}

void CPanZoom::ClampToLimits()
{
    // Snaps a view that passed a limit back to it, using the span maxSpan / zoom rather than the
    // view's current span; it runs after every drag move.
    for (auto [axis, zoom] : {std::pair{&m_x, m_zoomX}, std::pair{&m_y, m_zoomY}}) {
        const double span = axis->maxSpan / std::max(zoom, 1);
        if (axis->limitMin > axis->viewMin) {
            axis->viewMin = axis->limitMin;
            axis->viewMax = axis->limitMin + span;
        }
        if (axis->limitMax < axis->viewMax) {
            axis->viewMax = axis->limitMax;
            axis->viewMin = axis->limitMax - span;
        }
    }
}

void CPanZoom::AddSample(Axis &a, int step, int time)
{
    // The write slot wraps before use while count keeps growing, so GetSpeed knows whether the
    // ring has filled.
    if (a.index >= RingSize) {
        a.index = 0;
    }
    a.times[static_cast<std::size_t>(a.index)] = time;
    a.steps[static_cast<std::size_t>(a.index)] = step;
    ++a.index;
    ++a.count;
}

void CPanZoom::ClearSamples(Axis &a)
{
    a.times.fill(0);
    a.steps.fill(0);
    a.index = 0;
    a.count = 0;
}

// Returns pixels per millisecond over up to RingSize newest samples, walking backwards from the
// last write. Samples with 0 time add distance but no time.
double CPanZoom::GetSpeed(const Axis &a)
{
    if (a.count < 1) {
        return 0;
    }
    const long long n = std::min<long long>(a.count, RingSize);
    double t = 0, d = 0, tr = 0, dr = 0;
    int i = a.index;
    for (long long k = 0; k < n; ++k) {
        i = i - 1 < 0 ? RingSize - 1 : i - 1;
        t += a.times[static_cast<std::size_t>(i)];
        d += a.steps[static_cast<std::size_t>(i)];
        if (k < 2) {
            tr += a.times[static_cast<std::size_t>(i)];
            dr += a.steps[static_cast<std::size_t>(i)];
        }
    }
    if (t == 0) {
        return 0;
    }
    // With steps 3 and 2 over 20 ms each, the ratio is 5 / 40 = 0.125, so this is not treated as
    // rest.
    if (tr > 0 && dr / tr > -0.09 && dr / tr < 0.09) {
        return 0; // the pointer had come nearly to rest
    }
    return d / t;
}

// Converts a pixel step into units. Movement toward or beyond an edge (widened by its margin) is
// scaled by the elasticity. Crossing an edge moves freely up to it and elastically after it: with
// 1 unit per pixel, 4 px of room, d = -10 and elasticity 0.3, delta = -4 + -6 * 0.3 = -5.8.
double CPanZoom::Shift(const Axis &a, int extent, double d)
{
    const double s = Scale(a, extent);
    const double u = UnitsPerPixel(a, extent);
    const double e = a.elasticity;
    const double lmin = s * a.limitMin - a.marginBefore;
    const double lmax = s * a.limitMax + a.marginAfter;
    const double vmin = s * a.viewMin;
    const double vmax = s * a.viewMax;
    double delta = u * d;
    if (d < 0) {
        if (lmin >= vmin) {
            delta = e * u * d;
        } else if (lmin > vmin + d) {
            delta = u * (lmin - vmin) + u * (d - (lmin - vmin)) * e;
        } else if (lmax < vmax) {
            delta = u * d * e;
        }
    } else if (d > 0) {
        if (lmax <= vmax) {
            delta = e * u * d;
        } else if (lmax < vmax + d) {
            delta = u * (lmax - vmax) + u * (d - (lmax - vmax)) * e;
        } else if (lmin > vmin && e > 0) {
            delta = u * d * e;
        }
    }
    return delta;
}

void CPanZoom::OnMouseDown(int x, int y)
{
    if (!m_drag.PtInRect(x, y)) {
        return;
    }
    // A press stops any fling where it stands: the part due now is applied, then the axis state is
    // reset.
    StepFling(m_x, Extent(m_plot.left, m_plot.right), true);
    StepFling(m_y, Extent(m_plot.top, m_plot.bottom), true);
    m_dragging = true;
    m_lastX = m_currentX = static_cast<long long>(x) - m_plot.left;
    m_lastY = m_currentY = static_cast<long long>(y) - m_plot.top;
    m_x.previousTick = m_y.previousTick = m_clock.tickCount();
}

void CPanZoom::OnMouseMove(int x, int y)
{
    if (!m_dragging) {
        return;
    }
    const int width = Extent(m_plot.left, m_plot.right);
    const int height = Extent(m_plot.top, m_plot.bottom);
    m_lastMoveCounter = m_clock.perfCounter();
    StepFling(m_x, width, true);
    StepFling(m_y, height, true);
    m_x.moveTick = m_y.moveTick = m_clock.tickCount();
    m_currentX = static_cast<long long>(x) - m_plot.left;
    m_currentY = static_cast<long long>(y) - m_plot.top;
    // Intervals of 5 ms or less are recorded as zero time, so closely spaced events add distance
    // without inflating speed.
    auto timeStep = [](const Axis &a) {
        const std::uint32_t step = a.moveTick - a.previousTick;
        return step <= 5 ? 0 : static_cast<int>(std::min<std::uint32_t>(step, INT_MAX));
    };
    auto pixels = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };

    // X is last minus current, so dragging right moves the view to lower values, while Y uses
    // current minus last; the inverted Y shift is negated here, but its raw sample is recorded and
    // OnMouseUp negates its speed instead.
    const int dx = pixels(m_lastX - m_currentX);
    const double deltaX = Shift(m_x, width, dx);
    m_x.viewMin += deltaX;
    m_x.viewMax += deltaX;
    AddSample(m_x, dx, timeStep(m_x));

    const int dy = pixels(m_currentY - m_lastY);
    const double deltaY = Shift(m_y, height, m_invertY ? -static_cast<double>(dy) : dy);
    m_y.viewMin += deltaY;
    m_y.viewMax += deltaY;
    AddSample(m_y, dy, timeStep(m_y));

    m_lastX = m_currentX;
    m_lastY = m_currentY;
    m_x.previousTick = m_y.previousTick = m_clock.tickCount();
    ClampToLimits();
}

void CPanZoom::Release(Axis &a, int extent, double speed, bool allowed)
{
    // Speed is clamped to ±6 px per ms. A view outside its allowed range goes straight to the
    // return phase (toward the centre when everything fits the plot, otherwise back to the crossed
    // edge); otherwise a nonzero speed starts a glide, and phase 0 ends the fling on the next
    // step.
    a.velocity = allowed ? std::clamp(speed, -6.0, 6.0) : 0.0;
    ClearSamples(a);
    a.applied = 0;
    a.phase = 0;
    const double s = Scale(a, extent);
    const double lmin = s * a.limitMin - a.marginBefore;
    const double lmax = s * a.limitMax + a.marginAfter;
    const double vmin = s * a.viewMin;
    const double vmax = s * a.viewMax;
    if (extent > lmax - lmin) {
        a.phase = 3;
        a.velocity = 0;
        a.returnDistance = s * ((a.viewMin + a.viewMax) / 2 - (a.limitMin + a.limitMax) / 2);
    } else if (lmin > vmin) {
        a.phase = 3;
        a.velocity = 0;
        a.returnDistance = vmin - lmin;
    } else if (lmax < vmax) {
        a.phase = 3;
        a.velocity = 0;
        a.returnDistance = vmax - lmax;
    } else if (a.velocity != 0) {
        a.phase = 1;
    }
}

void CPanZoom::OnMouseUp(int, int)
{
    // The time since the last move is taken before the dragging test; X inertia is allowed only if
    // the pointer moved within the last 30 ms, a test Y does not have.
    const std::uint64_t elapsed = GetElapsedMs(m_lastMoveCounter, m_clock.perfCounter());
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    const std::uint32_t now = m_clock.tickCount();
    m_x.flingStartTick = m_y.flingStartTick = now;
    m_x.flingPending = m_y.flingPending = true;
    Release(m_x, Extent(m_plot.left, m_plot.right), GetSpeed(m_x), m_x.inertia && elapsed <= 30);
    const double speedY = GetSpeed(m_y);
    Release(m_y, Extent(m_plot.top, m_plot.bottom), m_invertY ? -speedY : speedY, m_y.inertia);
}

// Returns the phase's total displacement in pixels at t ms after flingStartTick. When a phase
// finishes inside the call, its displacement is committed, the start tick is moved forward by the
// time that phase used, and the loop carries on with the leftover time in the next phase.
double CPanZoom::FlingStep(Axis &a, int extent, long long t, bool &done) const
{
    done = false;
    double r = static_cast<double>(t);
    // Moves the view by a phase's whole displacement, less what was shown.
    auto commit = [&](double p) {
        const double u = UnitsPerPixel(a, extent);
        a.viewMin += u * (p - a.applied);
        a.viewMax += u * (p - a.applied);
        a.applied = 0;
    };
    for (;;) {
        const double sgn = a.velocity < 0 ? -1.0 : 1.0;
        switch (a.phase) {
        case 1: {
            // The glide resumes its curve at the time where the curve's speed matches the release
            // speed, and the curve is capped at 4000 ms.
            const double t0 = std::trunc(GlideStartTime(std::abs(a.velocity)));
            const double t1 = t0 + r;
            const double glide = GlideDistance(std::min(t1, 4000.0)) - GlideDistance(t0);
            const double s = Scale(a, extent);
            // The room is measured from where the glide began: the view has
            // already moved by what was shown of it.
            const double shown = extent != 0 ? a.applied : 0.0;
            const double room = (sgn < 0 ? s * (a.limitMin - a.viewMin) - a.marginBefore
                                         : s * (a.limitMax - a.viewMax) + a.marginAfter) +
                                shown;
            // If the glide would pass the edge, the time of reaching it is found and the speed
            // there becomes the overshoot's speed; without bounce the fling stops at the edge.
            if (std::abs(glide) > std::abs(room)) {
                const int hit = FindGlideTime(std::abs(room) + GlideDistance(t0));
                const double before = r;
                r = t1 - hit;
                a.velocity = sgn * GlideSpeed(hit);
                if (!a.bounce) {
                    done = true;
                    return room;
                }
                if (r <= 0) {
                    return room;
                }
                commit(room);
                a.flingStartTick += static_cast<std::uint32_t>(std::max(0.0, before - r));
                a.returnDistance = 0;
                a.phase = 2;
                continue;
            }
            if (t1 > 4000) {
                done = true;
                ClearSamples(a);
            }
            return sgn * glide;
        }
        case 2: {
            const double c0 = std::trunc(OvershootStartTime(std::abs(a.velocity)));
            double c1 = c0 + r;
            bool complete = false;
            const double before = r;
            // The overshoot runs for 400 ms; its total becomes the distance the return phase moves
            // back against.
            if (c1 > 400) {
                r = c1 - 400;
                c1 = 400;
                complete = true;
            }
            const double p = sgn * (OvershootDistance(c1) - OvershootDistance(c0));
            if (!complete) {
                return p;
            }
            a.returnDistance = p;
            commit(p);
            a.flingStartTick += static_cast<std::uint32_t>(std::max(0.0, before - r));
            a.phase = 3;
            continue;
        }
        case 3: {
            // The return moves against returnDistance, scaled by ReturnCurve over its first 400
            // ms; past that the remaining displacement is committed and the fling ends.
            const double p = -a.returnDistance * ReturnCurve(std::min(r, 400.0)) / ReturnNorm;
            if (r > 400) {
                done = true;
                commit(p);
                return 0;
            }
            return p;
        }
        default: done = true; return 0;
        }
    }
}

void CPanZoom::StepFling(Axis &a, int extent, bool stop)
{
    if (!a.flingPending) {
        return;
    }
    bool done = false;
    // Unsigned subtraction keeps the elapsed time correct across a wrap of the tick count.
    const std::uint32_t elapsed = m_clock.tickCount() - a.flingStartTick;
    const double p = FlingStep(a, extent, elapsed, done);
    const double u = UnitsPerPixel(a, extent);
    // Only the difference from what was already shown moves the view, so repeated calls at growing
    // times never double-count.
    a.viewMin += u * (p - a.applied);
    a.viewMax += u * (p - a.applied);
    a.applied = p;
    if (done || stop) {
        a.phase = 0;
        a.flingPending = false;
        a.flingStartTick = 0;
        a.applied = 0;
        a.velocity = 0;
        ClearSamples(a);
    }
}

bool CPanZoom::Advance()
{
    // Both axes advance independently; the fling goes on while either still has one pending.
    StepFling(m_x, Extent(m_plot.left, m_plot.right), false);
    StepFling(m_y, Extent(m_plot.top, m_plot.bottom), false);
    return IsFlinging();
}
