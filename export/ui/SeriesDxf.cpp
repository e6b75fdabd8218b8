/*
 * Writes one corrosion series as a drawing file. BuildSeriesDxf copies the store's grid spacing,
 * unit, line order and position extents into a CorrosionDxfLayout. Then, with the store locked, it
 * gives each reading one cell, coloured and labelled as the continuous map draws it. Finally it
 * hands the layout to a ZevrakDXFExporter, which writes the file.
 */
#include "export/ui/SeriesDxf.h"

#include "data/CorrosionData.h"
#include "data/CorrosionParams.h"
#include "data/CorrosionReading.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "export/CorrosionDxfLayout.h"
#include "export/ZevrakDXFExporter.h"
#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "views/CorrosionCellStyle.h"
#include "views/Kardo6Scheme.h"

#include <QFile>

namespace {

// The drawing's texts are Windows-1252, as every 8-bit text of the program.
std::string AnsiText(const QString &text)
{
    return Ansi::FromUnicode(text).toStdString();
}

} // namespace

int BuildSeriesDxf(const CDeviceData &folder, int index, const QString &path, FileException *failure)
{
    const TMeasSeries *series = folder.GetSeries(index);
    const CCorrosionData *store = series != nullptr ? series->Corrosion() : nullptr;
    if (store == nullptr)
        return 0;

    TCorrosionParams settings{};
    store->GetSettings(&settings);
    CorrosionDxfLayout layout;
    layout.spacingXmm = UsableGridSpacing(settings.gridSpacingX);
    layout.spacingYmm = UsableGridSpacing(settings.gridSpacingY);
    layout.feet = series->GetUnit() == 2;
    layout.lineZeroAtBottom = store->IsKR3500();
    int lastLine = -1;
    store->GetLastLine(&lastLine);
    int first = 0, last = -1, smallest = 0, largest = 0;
    // Extents are asked for only when at least one line exists; otherwise the layout keeps its
    // default first and last positions.
    if (lastLine >= 0 && store->GetExtents(&first, &last, &smallest, &largest)) {
        layout.firstPosition = first;
        layout.lastPosition = last;
    }
    layout.lastLine = lastLine;

    // The cells look as the continuous map draws them, whatever the last
    // paint left; screen states (selection, comments) are not exported.
    // Only the readings that exist are visited: positions far apart (a
    // damaged file) cost nothing between them.
    const CCorrosionClasses classes(settings, CorrosionColouring::Continuous);
    // Masking keeps only the low 24 bits of the background colour, so its top byte never reaches a
    // cell.
    const COLORREF noValue = GetColorScheme()->backgroundColor & 0xFFFFFFu;
    store->Lock();
    std::size_t readings = 0;
    // A first pass counts the readings, so the size limit is checked before anything is allocated.
    // The lock is held through both passes, so the count matches what is then copied.
    for (int line = 0; line <= lastLine; ++line) {
        if (const CCorrosionData::TLine *map = store->GetLine(line))
            readings += map->size();
    }
    if (readings > CorrosionDxfLayout::MaxCells) {
        store->Unlock();
        return SeriesDxfTooLarge;
    }
    try {
        layout.cells.reserve(readings);
        for (int line = 0; line <= lastLine; ++line) {
            const CCorrosionData::TLine *map = store->GetLine(line);
            if (map == nullptr)
                continue;
            for (const auto &[position, reading] : *map) {
                const TCorrosionCellStyle style = CorrosionCellStyle(&reading, classes, layout.lineZeroAtBottom);
                CorrosionDxfLayout::Cell cell;
                cell.line = line;
                cell.position = position;
                if (style.kind == CorrosionCellKind::Value) {
                    cell.colorRef = style.colour;
                    cell.text = AnsiText(style.Text());
                } else {
                    // A cell without a value gets the background colour and no text.
                    cell.colorRef = noValue;
                }
                layout.cells.push_back(std::move(cell));
            }
        }
    } catch (...) {
        store->Unlock();
        throw;
    }
    store->Unlock();

    ZevrakDXFExporter writer(0);
    layout.AddTo(writer);
    return writer.Save(QFile::encodeName(path).toStdString(), layout.feet, "", false, failure);
}
