/*
 * Fills the caption lists a series cell shows. FormatAxisText and FormatLineLabel fill values and
 * positions in step, one entry each. Each line first gets a caption entry with an empty value,
 * then one entry per reading, and both set the two unit strings. Only FormatAxisText fills flags;
 * FormatLineLabel clears it and leaves it empty. FormatRebarLabel fills rebarHeader and
 * rebarLabels from the cover store's export walk. Every method clears the lists it fills first, so
 * a repeated call replaces the earlier text rather than adding to it.
 */
#include "grid/SeriesCaptions.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DisplayUnits.h"
#include "data/MeasSeries.h"
#include "data/UnitHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Lines from this index on belong to the Y axis, both in FormatAxisText and in mode 4 of
// FormatRebarLabel.
constexpr int kLinesPerAxis = 62;

} // namespace

void CSeriesCaptions::FormatAxisText(const CDeviceData &folder, int series, bool areaView)
{
    values.clear();
    positions.clear();
    flags.clear();
    const TMeasSeries *s = folder.GetSeries(series);
    const CCovermeterData *cover = s != nullptr ? s->Cover() : nullptr;
    if (cover == nullptr) {
        return;
    }
    // Unit 2 is shown in feet and inches; every other unit in metres and millimetres.
    const bool imperial = folder.GetUnit(series) == 2;
    positionUnit = imperial ? QStringLiteral("ft") : QStringLiteral("m");
    valueUnit = imperial ? DisplayUnits::InchSign() : QStringLiteral("mm");
    // The factors imply that a scaled position is in millimetres: 304.8 mm make a foot, and 0.001
    // turns millimetres into metres.
    const double positionFactor = imperial ? 1 / 304.8 : 0.001;
    const int positionDecimals = imperial ? 2 : 3;
    const double valueFactor = imperial ? 1 / 25.4 : 1.0;
    const int valueDecimals = imperial ? 2 : 1;
    const double scale = cover->GetPositionScale();
    int xLines = 0;
    int yLines = 0;
    int direction = 0;
    cover->GetLineLayout(&xLines, &yLines, &direction);
    // LX/LY prefixes appear only when both axes have lines.
    const bool bothAxes = xLines > 0 && yLines > 0;

    // Grid scans in the area view: one entry per block of the grid width,
    // blocks counted from the first position of line 0.
    std::int64_t block = 0;
    std::int64_t origin = 0;
    // Block stays 0 outside this case, and every reading then gives its own entry. For example,
    // gridWidth 100 with scale 2 gives blocks of 50 positions; the minimum of 1 keeps a tiny width
    // from dividing by zero below.
    if (areaView && cover->MeasurementMode() == 3 && scale > 0) {
        block = std::max<std::int64_t>(std::llround(cover->Settings().gridWidth / scale), 1);
        const auto first = cover->ReadingsOf(0);
        if (!first.empty()) {
            origin = first.front().first;
        } else {
            std::int32_t from = 0;
            std::int32_t to = 0;
            folder.GetPositionRange(series, 0, &from, &to);
            origin = from;
        }
    }

    auto add = [&](double value, double position, bool masked) {
        double shown = value * valueFactor;
        if (imperial) {
            // Inch values go up to the next step of 0.02.
            shown = std::ceil(shown / 0.02 - 1e-9) * 0.02;
        }
        values << DisplayUnits::Fixed(shown, valueDecimals);
        positions << DisplayUnits::Fixed(position * scale * positionFactor, positionDecimals);
        flags.push_back(masked ? 1 : 0);
    };
    auto axis = [&](int firstLine, int count, const QString &prefix) {
        for (int n = 0; n < count; ++n) {
            const int line = firstLine + n;
            // The line caption entry: prefix and 1-based number, with an empty value and flag 0 so
            // the lists stay in step.
            positions << prefix + QString::number(n + 1);
            values << QString();
            flags.push_back(0);
            // The block being gathered: its index, smallest cover and that
            // reading's mask bit.
            bool open = false;
            std::int64_t index = 0;
            double smallest = 0;
            bool smallestMasked = false;
            auto close = [&] {
                // A block whose smallest value is not below 255 gives no entry.
                if (open && smallest < 255) {
                    // The entry's position is the start of the block, not that of the reading with
                    // the smallest cover.
                    add(smallest, static_cast<double>(origin + index * block), smallestMasked);
                }
                open = false;
            };
            for (const auto &entry : cover->ReadingsOf(line)) {
                double value = 0;
                bool masked = false;
                // Readings that give no cover value are left out.
                if (!folder.GetCoverValue(series, line, entry.first, &value, &masked)) {
                    continue;
                }
                if (block == 0) {
                    add(value, entry.first, masked);
                    continue;
                }
                const std::int64_t offset = entry.first - origin;
                // Rounds down for negative offsets, where plain division would round toward zero.
                // With block 50, offset -1 gives -1, -50 gives -1, and -51 gives -2.
                const std::int64_t at = offset >= 0 ? offset / block : -((-offset + block - 1) / block);
                // A reading in another block closes the open one, so a block whose readings are
                // not consecutive gives more than one entry.
                if (!open || at != index) {
                    close();
                    open = true;
                    index = at;
                    smallest = value;
                    smallestMasked = masked;
                } else if (value < smallest) {
                    smallest = value;
                    smallestMasked = masked;
                }
            }
            // Flushes the line's last block.
            close();
        }
    };
    // X lines are 0 to xLines-1. Y lines start at kLinesPerAxis and take the "L: " prefix when
    // there are no X lines.
    axis(0, xLines, bothAxes ? QStringLiteral("LX:") : QStringLiteral("L: "));
    if (bothAxes) {
        axis(kLinesPerAxis, yLines, QStringLiteral("LY:"));
    } else if (yLines > 0) {
        axis(kLinesPerAxis, yLines, QStringLiteral("L: "));
    }
}

void CSeriesCaptions::FormatRebarLabel(CCovermeterData &cover, int unitSystem, bool debugInfo)
{
    rebarLabels.clear();
    const int mode = cover.MeasurementMode();
    const QString inch = DisplayUnits::InchSign();
    if (unitSystem == 2) {
        // Mode 0 has three columns (cover, diameter, and one more); other modes have two.
        rebarHeader = mode == 0 ? QStringLiteral("( %1  %1  #)").arg(inch) : QStringLiteral("   (%1  #)").arg(inch);
    } else if (unitSystem == 3) {
        rebarHeader = mode == 0 ? QStringLiteral("(mm  mm  #)") : QStringLiteral("   (mm  #)");
    } else {
        rebarHeader = mode == 0 ? QStringLiteral("(mm  mm  mm)") : QStringLiteral("   (mm  mm)");
    }
    // Inches get 2 decimals, unit system 3 gets 1, and the rest get whole millimetres.
    const int coverDecimals = unitSystem == 2 ? 2 : unitSystem == 3 ? 1 : 0;
    const double scale = cover.GetPositionScale();
    const QChar diameterSign(0x00D8);
    std::uint8_t line = 0;
    std::int32_t position = 0;
    std::uint16_t tenths = 0;
    std::uint8_t diameter = 0;
    float signal1 = 0;
    float signal2 = 0;
    int lastLine = -1;
    int number = 0;
    // restart is true only on the first call, so the walk starts at the beginning; it ends when
    // GetNextExportReading returns false.
    for (bool restart = true;
         cover.GetNextExportReading(restart, &line, &position, &tenths, &diameter, &signal1, &signal2);
         restart = false) {
        // Modes 0 and 1 get no line captions. Other modes add one whenever the line changes, and
        // lastLine starting at -1 gives the first reading one.
        if (mode != 0 && mode != 1 && line != lastLine) {
            if (mode == 4) {
                rebarLabels << (line < kLinesPerAxis ? QString::asprintf("LX: %d", line + 1)
                                                     : QString::asprintf("LY: %d", line - (kLinesPerAxis - 1)));
            } else {
                rebarLabels << QString::asprintf("L: %d", line + 1);
            }
        }
        lastLine = line;
        // Whole millimetres first, as the instrument shows them.
        const auto mm = static_cast<std::uint16_t>(std::lround(tenths / 10.0));
        const double shownCover = MmToUnit(unitSystem, mm);
        const double shownDiameter = BarDiameterInUnit(unitSystem, diameter);
        const QString coverText = DisplayUnits::Fixed(shownCover, coverDecimals);
        const QString diameterText = DisplayUnits::Fixed(shownDiameter, 0);
        if (mode == 0) {
            // Snapshots are numbered from 1 in mode 0 only.
            ++number;
            QString text =
                QStringLiteral("%1. C: %2 %3: %4").arg(number).arg(coverText).arg(diameterSign).arg(diameterText);
            if (debugInfo) {
                text +=
                    QStringLiteral(" [ %1 %2 ]").arg(DisplayUnits::Fixed(signal1, 2), DisplayUnits::Fixed(signal2, 2));
            }
            rebarLabels << text;
        } else {
            // The scaled position, converted and rounded to a whole unit.
            const auto distance = std::lround(MmToUnitF(unitSystem, position * scale));
            rebarLabels << QStringLiteral("D: %1 C: %2 %3: %4")
                               .arg(distance)
                               .arg(coverText)
                               .arg(diameterSign)
                               .arg(diameterText);
        }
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
    // Unit 2 gives feet, anything else metres; values are always in millivolts.
    const bool imperial = series.GetUnit() == 2;
    positionUnit = imperial ? QStringLiteral("ft") : QStringLiteral("m");
    valueUnit = QStringLiteral("mV");
    const double factor = imperial ? 1 / 304.8 : 0.001;
    double xSpacing = 0;
    double ySpacing = 0;
    data->GetGridSpacing(&xSpacing, &ySpacing);
    int last = -1;
    // last starts at -1, so if GetLastLine leaves it there no line is listed.
    data->GetLastLine(&last);
    // Checked after each append: once positions holds more than MaxCorrosionTexts entries, line
    // captions included, both lists get "..." and the caller stops.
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
        // A line without readings still keeps its caption.
        if (readings == nullptr) {
            continue;
        }
        for (const auto &[position, reading] : *readings) {
            // The value the map shows: a user's value or deletion replaces
            // the measured one.
            const std::int32_t shown = reading.EvaluatedPotential();
            // A reading with no value to show appears as "**".
            values << (shown == TCorrosionReading::NoValue ? QStringLiteral("**") : QString::number(shown));
            positions << DisplayUnits::Fixed(position * xSpacing * factor, 2);
            if (full()) {
                return;
            }
        }
    }
}
