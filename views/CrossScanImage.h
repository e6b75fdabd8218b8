#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

// The signal picture of a cross scan: an X plane filled row by row from the
// X lines, a Y plane filled column by column from the Y lines, both filled
// in between the lines, and the pixels composed from the two. Every write
// stays inside its plane.
class CCrossScanImage
{
public:
    // Keeps the planes when the size is unchanged; returns true when they
    // were made anew.
    bool Resize(int width, int height);
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    // Clears both planes and what the line passes recorded.
    void Clear();

    // An X line on image row `row` (clamped into the image); samples at a
    // column, left to right.
    void BeginXLine(int row);
    void XSample(int column, float value);
    // A Y line on image column `column`; samples at a row, top to bottom.
    void BeginYLine(int column);
    void YSample(int row, float value);

    // Fills the rows between the recorded X-line rows and the columns
    // between the recorded Y-line columns; rowStep and columnStep are one
    // line spacing in pixels, used when only one line was recorded.
    void FillBetweenLines(int rowStep, int columnStep);
    // Composes the pixels; false (and nothing composed) when neither two
    // rows nor two columns were recorded.
    bool Compose(bool sharpen, const std::array<std::uint32_t, 256> &palette);

    float X(int row, int column) const { return m_x[Index(row, column)]; }
    float Y(int row, int column) const { return m_y[Index(row, column)]; }
    const QImage &Pixels() const { return m_pixels; }

    // 256 signal colours, 0x00RRGGBB, blue over green and yellow to red.
    static std::array<std::uint32_t, 256> SignalPalette(double scale);

private:
    std::size_t Index(int row, int column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_w) + static_cast<std::size_t>(column);
    }
    void Record(std::vector<int> &lines, int line);

    int m_w = 0;
    int m_h = 0;
    std::vector<float> m_x;
    std::vector<float> m_y;
    QImage m_pixels;
    std::vector<int> m_rows;
    std::vector<int> m_columns;
    int m_line = 0;      // row of the X line, or column of the Y line, being written
    int m_previous = -1; // last written column (X line) or row (Y line)
    int m_maxXColumn = -1;
    int m_maxYRow = -1;
};
