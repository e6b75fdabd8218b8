/*
 * Test doubles for the series views a grid cell creates. SpyFactory makes a SpyView of each
 * requested kind and keeps a pointer to each in created, so a test can inspect views the cell
 * owns. The view and the factory's per-view calls only store what they are given. Draw logs its
 * rectangle and paints a flat fill.
 */
#pragma once

#include "grid/SeriesViewList.h"
#include "platform/draw/Dc.h"
#include "views/PanZoom.h"

#include <memory>
#include <vector>

// A stand-in view with fixed plot and legend rectangles that records what
// the cell asks of it.
class SpyView : public CBaseView
{
public:
    explicit SpyView(SeriesViewKind kind) : kind(kind)
    {
        // The base class reads the plot rectangle and pan-zoom through these pointers, which point
        // at this view's own members.
        m_plotRect = &plot;
        m_panZoom = &panZoom;
    }
    void Draw(Dc *dc, int left, int top, int right, int bottom) override
    {
        draws.push_back(CRect(left, top, right, bottom));
        dc->FillSolidRect(CRect(left, top, right, bottom), RGB(230, 240, 255));
    }
    // Always reports the fixed legend rectangle, written into out and returned.
    CRect *GetLegendRect(CRect *out) const override
    {
        *out = legend;
        return out;
    }
    void Invalidate() override { ++invalidations; }
    int GetDisplayMode() const override { return displayMode; }
    double GetSignalOffset() const override { return offset; }
    double GetSignalGain() const override { return gain; }
    void SetSignalOffset(double value) override { offset = value; }
    void SetSignalGain(double value) override { gain = value; }
    void SetSharpening(bool on) override { sharpening = on; }

    SeriesViewKind kind;
    CPanZoom panZoom;
    CRect plot{60, 80, 400, 250};
    CRect legend{420, 80, 480, 250};
    std::vector<CRect> draws;
    std::vector<CCoverViewUnits> units;
    int curveMode = 1;
    int invalidations = 0;
    bool dirty = false;
    int displayMode = 0;
    double offset = 0.0;
    double gain = 0.0;
    bool sharpening = false;
};

class SpyFactory : public CSeriesViewFactory
{
public:
    std::unique_ptr<CBaseView> Create(SeriesViewKind kind, TMeasSeries &) override
    {
        auto view = std::make_unique<SpyView>(kind);
        // created holds non-owning pointers; the caller of Create owns the views.
        created.push_back(view.get());
        return view;
    }
    void SetUnits(CBaseView &view, SeriesViewKind, const CCoverViewUnits &units) override
    {
        auto &spy = static_cast<SpyView &>(view);
        spy.units.push_back(units);
        spy.curveMode = 0; // as a real view resets its curve
    }
    int GetCurveMode(const CBaseView &view) const override { return static_cast<const SpyView &>(view).curveMode; }
    void SetCurveMode(CBaseView &view, int mode) override { static_cast<SpyView &>(view).curveMode = mode; }
    void SetDirty(CBaseView &view) override { static_cast<SpyView &>(view).dirty = true; }

    std::vector<SpyView *> created;
};
