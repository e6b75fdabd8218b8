#pragma once

#include "views/BaseView.h"
#include "views/GraphGrid.h"

#include "data/CorrosionChannelState.h"
#include "data/CorrosionData.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// What the histogram and the cumulative distribution of a corrosion series
// share: the potential range (full, or the data's with a margin) written
// back into the series, the class shares of every draw, and the frame with
// its axes.
class CCorrDistributionFrame : public CBaseView
{
public:
    explicit CCorrDistributionFrame(CCorrosionData *store);

    // Any call lays out again; with true, data range and full range swap.
    void ToggleRange(bool toggle) override;

    int RangeMode() const { return m_rangeMode; }
    const CGraphGrid &Grid() const { return m_grid; }
    // The class width in mV, 1..500.
    int Resolution() const;
    // The number of classes of `resolution` between -1000 and 1000.
    static int ClassCount(int resolution) { return (2000 + resolution - 1) / resolution; }

protected:
    struct Frame
    {
        int lo = -1000;
        int hi = 1000;
        int res = 10;
        bool counted = false; // at least one reading counted
        std::array<uint32_t, CCorrosionData::HistogramClasses> shares{};
    };

    // Draws background, axes and grid and fills `frame`; the caller draws
    // its contents, then calls EndFrame.
    void BeginFrame(Dc *dc, const CRect &whole, const CRect &area, Frame &frame);
    void EndFrame(Dc *dc);
    // The range shown: settings, then the range mode, repaired and stored.
    void PotentialRange(int *lo, int *hi);

    virtual void FillAxisRecord(CGraphGridParams &params) = 0;
    virtual double YMaximum(uint32_t largestShare) const = 0;
    virtual void AfterLayout(CGraphGridParams &) {}
    // Texts of the view's own beside the axes, in the label font, that the
    // axes' tick labels leave room for.
    virtual std::vector<CRect> LabelKeepOut(Dc *) const { return {}; }

    CCorrosionData *m_store = nullptr;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    bool m_statisticsPending = true;

private:
    CRect m_lastArea;
    int m_shownLo = -1000;
    int m_shownHi = 1000;
    double m_lastXSpan = 0;
    double m_lastYSpan = 0;
    bool m_dirty = true;
    int m_rangeMode = 2;
    TCorrosionSummary m_statistics;
    COLORREF m_lastGridColour = 0;
    DcFont m_oldFont;
    COLORREF m_oldText = 0;
    DcPen m_oldPen;
    DcBrush m_oldBrush;
};
