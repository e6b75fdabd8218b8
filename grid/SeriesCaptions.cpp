#include "grid/SeriesCaptions.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DisplayUnits.h"
#include "data/MeasSeries.h"

#include <cmath>

namespace {

constexpr int kLinesPerAxis = 62;

} // namespace

void CSeriesCaptions::FormatAxisText(const CDeviceData &folder, int series)
{
    values.clear();
    positions.clear();
    flags.clear();
    const TMeasSeries *s = folder.GetSeries(series);
    const CCovermeterData *cover = s != nullptr ? s->Cover() : nullptr;
    if (cover == nullptr) {
        return;
    }
    const bool imperial = folder.GetUnit(series) == 2;
    positionUnit = imperial ? QStringLiteral("ft") : QStringLiteral("m");
    valueUnit = imperial ? DisplayUnits::InchSign() : QStringLiteral("mm");
    const double positionFactor = imperial ? 1 / 304.8 : 0.001;
    const int positionDecimals = imperial ? 2 : 3;
    const double valueFactor = imperial ? 1 / 25.4 : 1.0;
    const int valueDecimals = imperial ? 2 : 1;
    const double scale = cover->GetPositionScale();
    int xLines = 0;
    int yLines = 0;
    int direction = 0;
    cover->GetLineLayout(&xLines, &yLines, &direction);
    const bool bothAxes = xLines > 0 && yLines > 0;
    auto axis = [&](int firstLine, int count, const QString &prefix) {
        for (int n = 0; n < count; ++n) {
            const int line = firstLine + n;
            positions << prefix + QString::number(n + 1);
            values << QString();
            flags.push_back(0);
            for (const auto &entry : cover->ReadingsOf(line)) {
                double value = 0;
                bool masked = false;
                if (!folder.GetCoverValue(series, line, entry.first, &value, &masked)) {
                    continue;
                }
                double shown = value * valueFactor;
                if (imperial) {
                    // Inch values go up to the next step of 0.02.
                    shown = std::ceil(shown / 0.02 - 1e-9) * 0.02;
                }
                values << DisplayUnits::Fixed(shown, valueDecimals);
                positions << DisplayUnits::Fixed(entry.first * scale * positionFactor, positionDecimals);
                flags.push_back(masked ? 1 : 0);
            }
        }
    };
    axis(0, xLines, bothAxes ? QStringLiteral("LX:") : QStringLiteral("L: "));
    if (bothAxes) {
        axis(kLinesPerAxis, yLines, QStringLiteral("LY:"));
    } else if (yLines > 0) {
        axis(kLinesPerAxis, yLines, QStringLiteral("L: "));
    }
}

void CSeriesCaptions::FormatLineLabel(const TMeasSeries &series)
{
    values.clear();
    positions.clear();
    flags.clear();
    const CCorrosionData *data = series.Corrosion();
    if (data == nullptr) {
        return;
    }
    const bool imperial = series.GetUnit() == 2;
    positionUnit = imperial ? QStringLiteral("ft") : QStringLiteral("m");
    valueUnit = QStringLiteral("mV");
    const double factor = imperial ? 1 / 304.8 : 0.001;
    double xSpacing = 0;
    double ySpacing = 0;
    data->GetGridSpacing(&xSpacing, &ySpacing);
    int last = -1;
    data->GetLastLine(&last);
    auto full = [this] {
        if (positions.size() <= MaxCorrosionTexts) {
            return false;
        }
        positions << QStringLiteral("...");
        values << QStringLiteral("...");
        return true;
    };
    for (int line = 0; line <= last; ++line) {
        positions << QStringLiteral("L:%1  %2").arg(line + 1).arg(DisplayUnits::Fixed(line * ySpacing * factor, 2));
        values << QString();
        if (full()) {
            return;
        }
        const CCorrosionData::TLine *readings = data->GetLine(line);
        if (readings == nullptr) {
            continue;
        }
        for (const auto &[position, reading] : *readings) {
            values << (reading.potential == TCorrosionReading::NoValue ? QStringLiteral("**")
                                                                       : QString::number(reading.potential));
            positions << DisplayUnits::Fixed(position * xSpacing * factor, 2);
            if (full()) {
                return;
            }
        }
    }
}
