/*
 * Turns the caller's prepared corrosion grid into drawing entities: four corner labels, then one
 * filled quad per cell, all scaled from millimetres into metres or feet.
 */
#include "export/CorrosionDxfLayout.h"

#include "export/ZevrakDXFExporter.h"

#include <cstdio>

double CorrosionDxfLayout::UnitFactor() const
{
    // Millimetres to metres, or to feet at 1/304.8.
    return feet ? 0.0032808398950131233 : 0.001;
}

std::string CorrosionDxfLayout::ColourText(uint32_t colorRef)
{
    char text[16];
    // Reorders the bytes: colour 0x0000FF, which is red, gives "00FF0000".
    std::snprintf(text, sizeof text, "00%02X%02X%02X", colorRef & 0xFF, (colorRef >> 8) & 0xFF,
                  (colorRef >> 16) & 0xFF);
    return text;
}

std::string CorrosionDxfLayout::Label(double x, double y) const
{
    const char *unit = feet ? "'" : "m";
    return FormatFixed3(x) + unit + " / " + FormatFixed3(y) + unit;
}

void CorrosionDxfLayout::AddTo(ZevrakDXFExporter &writer) const
{
    const double f = UnitFactor();
    const double dx = spacingXmm * f;
    const double dy = spacingYmm * f;
    // With no readings the labels span x from 0 to one cell width.
    const bool empty = lastLine < 0 || lastPosition < firstPosition;
    // In reals: the cell after the largest position lies beyond any integer
    // type of the store.
    const double x0 = empty ? 0.0 : static_cast<double>(firstPosition) * dx;
    const double x1 = empty ? dx : (static_cast<double>(lastPosition) + 1.0) * dx;
    const double h = (lastLine + 1.0) * dy;
    const double yTop = lineZeroAtBottom ? h : 0.0;
    const double yBottom = lineZeroAtBottom ? 0.0 : h;

    // The drawings of this program never carry the emblem.
    writer.noEmblem = true;
    writer.SetLayerColor("Data", 0);
    writer.AddText(x0, h, "", Label(x0, yTop), "Markers");
    writer.AddText(x0, 0.0, "", Label(x0, yBottom), "Markers");
    writer.AddText(x1, h, "", Label(x1, yTop), "Markers");
    writer.AddText(x1, 0.0, "", Label(x1, yBottom), "Markers");
    writer.textScale = 3.0;
    writer.markScale = 1.0;

    for (const Cell &cell : cells) {
        const int row = lineZeroAtBottom ? cell.line : lastLine - cell.line;
        const double left = static_cast<double>(cell.position) * dx;
        const double right = (static_cast<double>(cell.position) + 1.0) * dx;
        const double bottom = row * dy;
        const double top = (row + 1.0) * dy;
        const std::array<DxfPoint, 4> corners{DxfPoint(left, bottom, 0.0), DxfPoint(left, top, 0.0),
                                              DxfPoint(right, top, 0.0), DxfPoint(right, bottom, 0.0)};
        writer.AddQuad(corners, cell.text, "Data", ColourText(cell.colorRef));
    }
}
