// Arbitrary axis records through the layout and the drawing of the axes on
// a recording Dc: ranges, steps and rectangles of any value (NaN and
// infinities included), any flags, either text metric.
#include "OffscreenApp.h"
#include "FuzzBytes.h"

#include "platform/draw/RecordingDc.h"
#include "views/GraphGrid.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096) {
        return 0;
    }
    EnsureOffscreenApp();
    FuzzBytes in(data, size);
    const auto mode = in.Take<std::uint8_t>();
    RecordingDc dc((mode & 1) ? RecordingDc::Metric::Font : RecordingDc::Metric::Fixed);
    dc.SetLimit(1000); // an axis may have 100,000 ticks: count them, keep a few
    DcFont font;
    font.height = in.Take<std::int8_t>();
    dc.SelectFont(font);
    dc.SelectPen(DcPen{PS_SOLID, in.Take<std::int8_t>(), 0});
    CGraphGridParams p;
    p.outer = CRect(in.Take<std::int32_t>(), in.Take<std::int32_t>(), in.Take<std::int32_t>(), in.Take<std::int32_t>());
    p.rectIsPlot = mode & 2;
    p.xMin = in.Take<double>();
    p.xMax = in.Take<double>();
    p.yMin = in.Take<double>();
    p.yMax = in.Take<double>();
    p.topFlags = in.Take<std::uint16_t>();
    p.bottomFlags = in.Take<std::uint16_t>();
    p.leftFlags = in.Take<std::uint16_t>();
    p.rightFlags = in.Take<std::uint16_t>();
    p.hZeroFlags = in.Take<std::uint16_t>();
    p.vZeroFlags = in.Take<std::uint16_t>();
    const auto bits = in.Take<std::uint8_t>();
    p.hGridLines = bits & 1;
    p.vGridLines = bits & 2;
    p.clipFirstXLabel = bits & 4;
    p.clipLastXLabel = bits & 8;
    p.clipFirstYLabel = bits & 16;
    p.clipLastYLabel = bits & 32;
    p.verticalLabelGap = in.Take<std::int8_t>();
    p.horizontalLabelGap = in.Take<std::int8_t>();
    p.xMinLabelGap = in.Take<std::int16_t>();
    p.plotTopInset = in.Take<std::int16_t>();
    p.xUnit = QStringLiteral("mm");
    p.xTitle = QStringLiteral("X");
    p.yTitle = QStringLiteral("Y");
    if (mode & 4) {
        CalcGraphLayout(p, &dc);
        FitYAxisStep(p);
    } else {
        // Steps straight from the input: zero, negative, tiny, not finite.
        p.xStep = in.Take<double>();
        p.xMinorStep = in.Take<double>();
        p.yStep = in.Take<double>();
        p.yMinorStep = in.Take<double>();
        // Axes of 20,000 to 100,000 ticks draw as any other, only slowly;
        // the unit tests cover the limit itself.
        auto heavy = [](double min, double max, double step) {
            const double count = (max - min) / step;
            return count > 20000 && count <= 100000;
        };
        if (heavy(p.xMin, p.xMax, p.xStep) || heavy(p.xMin, p.xMax, p.xMinorStep) || heavy(p.yMin, p.yMax, p.yStep) ||
            heavy(p.yMin, p.yMax, p.yMinorStep)) {
            return 0;
        }
    }
    CGraphGrid grid;
    grid.SetYAxisInverted(mode & 8);
    grid.Update(&dc, p);
    grid.Draw(&dc);
    grid.BeginZoom();
    (void)grid.ZoomValueToX(in.Take<double>());
    (void)grid.ZoomValueToY(in.Take<double>());
    (void)grid.XToValue(in.Take<double>());
    return 0;
}
