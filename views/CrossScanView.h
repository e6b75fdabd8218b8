#pragma once

#include "views/CrossScanImage.h"
#include "views/LineScanView.h"

// Extents of a cross scan in millimetres: X lines along X placed one
// X-line spacing apart in Y, Y lines along Y placed one Y-line spacing
// apart in X. The last used X and Y line are -1 when none is used.
struct TCrossScanExtents
{
    int xSpacing = 100;
    int ySpacing = 100;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int lastX = -1;
    int lastY = -1;
};
TCrossScanExtents GetCrossScanExtents(const ICoverStore *store, bool useOffsets);

// A cross pattern of X and Y lines as a plan: bars on horizontal and
// vertical bands, or a signal picture interpolated between the lines. The
// picture is kept and stretched while the view moves inside it.
class CCrossScanView : public CLineScanView
{
public:
    explicit CCrossScanView(ICoverStore *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void Invalidate() override;
    void GetMaxZoom(int *maxX, int *maxY) const override;
    bool OnMouseUp(int downX, int downY, int x, int y) override;
    void ResetCrossSettings();

    int BuildCount() const { return m_builds; }
    bool LastBuildSharpened() const { return m_lastSharpened; }
    const CCrossScanImage &Image() const { return m_image; }
    // How often the picture of the bars was drawn afresh.
    int BarPictureBuilds() const { return m_barPictureBuilds; }

protected:
    // Whether the bars on `dc` are drawn from a picture kept while nothing
    // they show changes.
    virtual bool KeepsBarPicture(Dc &dc) const;

private:
    struct TLinePass
    {
        int line = 0;
        bool yLine = false;
        std::int64_t first = 0, last = 0; // shown positions
        friend bool operator==(const TLinePass &, const TLinePass &) = default;
    };
    // Everything the bars' pixels depend on.
    struct TBarPictureKey
    {
        std::uint64_t revision = 0;
        TCoverViewSettings settings;
        int autoScaleMax = 0;
        double positionScale = 0;
        bool coverMode = true;
        bool limitToData = false;
        double xFactor = 0, yFactor = 0;
        CRect plot;
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        CRect device; // the bars' clip, in device pixels
        QPoint origin;
        int bkMode = 0;
        COLORREF bkColor = 0;
        std::vector<COLORREF> colours;
        std::vector<TLinePass> passes;
        friend bool operator==(const TBarPictureKey &, const TBarPictureKey &) = default;
    };
    TBarPictureKey BarPictureKey(const Dc &dc, const CRect &device, const std::vector<TLinePass> &passes) const;
    void DrawAllBars(Dc *dc, const std::vector<TLinePass> &passes, const TCrossScanExtents &e, const CRect &device);
    void SetUpRanges(const TCrossScanExtents &e);
    void DrawBars(Dc *dc, const TLinePass &pass, const TCrossScanExtents &e);
    void SampleLine(const TLinePass &pass, const TCrossScanExtents &e, double lo, double hiX, double hiY,
                    bool lastUsed);
    void Build(Dc *dc, const TCrossScanExtents &e, const std::vector<TLinePass> &passes);
    void ShowStored(Dc *dc);
    CRect ImageTarget() const;

    int m_ySpacing = 100;
    CCrossScanImage m_image;
    std::array<std::uint32_t, 256> m_palette{};
    bool m_refinementPending = false;
    bool m_released = false;
    bool m_imageValid = false;
    CRect m_source; // left x0, top y0, right x1, bottom y1
    double m_cached[4] = {0, 0, 0, 0};
    double m_cachedGain = -1, m_cachedOffset = -1;
    bool m_cachedSharpening = false;
    int m_builds = 0;
    bool m_lastSharpened = false;
    TBarPictureKey m_barKey;
    QImage m_barPicture;
    int m_barPictureBuilds = 0;
};
