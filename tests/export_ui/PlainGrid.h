#pragma once

#include "export/ui/GraphicExportCommand.h"

#include <QImage>

// A list of `count` series, all chosen, that renders as one plain image of
// 40 x 30 pixels: enough for the graphics export to write files.
class CPlainGrid : public IGraphicExportGrid
{
public:
    explicit CPlainGrid(int count = 1) : m_count(count) {}

    // One row plus two per series, e.g. 7 for three series.
    int RowCount() const override { return 1 + 2 * m_count; }
    bool IsChosen(int) const override { return true; }
    bool IsExpanded(int) const override { return false; }
    void SetSeriesLayout(int, bool, bool) override {}
    void ShowHeader(bool) override {}
    void SetRedraw(bool) override {}
    std::int64_t TotalWidth() const override { return Width; }
    std::int64_t TotalHeight() const override { return Height; }
    QImage Render() override
    {
        // RGB32 with one fill colour, which the tests expect Pillow to read back as RGB.
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        return image;
    }
    QString SeriesName(int k) const override { return QStringLiteral("Series %1").arg(k + 1); }
    const CCorrosionData *Corrosion(int) const override { return nullptr; }
    CDataOnlyImage::TPalette ScalePalette() const override { return {}; }
    bool IsDocumentModified() const override { return false; }
    void ClearDocumentModified() override {}

    static constexpr int Width = 40;
    static constexpr int Height = 30;

private:
    int m_count;
};
