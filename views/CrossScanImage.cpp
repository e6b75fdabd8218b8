/*
 * Builds a cross-scan picture from two float planes the size of the image. X lines write rows of
 * one plane and Y lines write columns of the other, each bridging gaps between samples linearly.
 * FillBetweenLines then extends the last line and interpolates between recorded rows and columns.
 * Compose averages the two planes per pixel, optionally sharpening, and maps the result through a
 * 256-entry palette into an RGB32 image. Resize must come first, then the samples,
 * FillBetweenLines and Compose; Clear empties the planes without changing the size.
 */
#include "views/CrossScanImage.h"

#include <algorithm>
#include <cmath>

bool CCrossScanImage::Resize(int width, int height)
{
    // Sizes below 1 become 1. An unchanged size returns false and keeps all samples; a new size
    // discards them and blackens the image.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == m_w && height == m_h) {
        return false;
    }
    m_w = width;
    m_h = height;
    const std::size_t n = static_cast<std::size_t>(m_w) * static_cast<std::size_t>(m_h);
    m_x.assign(n, 0.0f);
    m_y.assign(n, 0.0f);
    m_pixels = QImage(m_w, m_h, QImage::Format_RGB32);
    m_pixels.fill(0xFF000000u);
    Clear();
    return true;
}

void CCrossScanImage::Clear()
{
    std::fill(m_x.begin(), m_x.end(), 0.0f);
    std::fill(m_y.begin(), m_y.end(), 0.0f);
    m_rows.clear();
    m_columns.clear();
    // -1 means no sample yet; Compose uses these two values to bound the lit area.
    m_maxXColumn = -1;
    m_maxYRow = -1;
}

void CCrossScanImage::Record(std::vector<int> &lines, int line)
{
    // Keeps the list sorted and free of duplicates (recording 5 into {2, 8} gives {2, 5, 8}),
    // because FillBetweenLines pairs neighbouring entries.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
        lines.push_back(line);
        std::sort(lines.begin(), lines.end());
    }
}

void CCrossScanImage::BeginXLine(int row)
{
    // Clamped into the image; -1 marks that the next sample is the line's first.
    m_line = std::clamp(row, 0, m_h - 1);
    m_previous = -1;
    Record(m_rows, m_line);
}

void CCrossScanImage::XSample(int c, float v)
{
    // Samples outside the image are ignored and do not become the previous sample.
    if (c < 0 || c >= m_w) {
        return;
    }
    float *row = &m_x[Index(m_line, 0)];
    if (m_previous < 0) {
        // The first sample also fills columns 0 to c - 1 with its value.
        std::fill(row, row + c, v);
    } else if (c > m_previous + 1) {
        const int c0 = m_previous;
        const float v0 = row[c0];
        for (int j = 1; j < c - c0; ++j) {
            // Bridges the gap linearly: 0.2 at column 2 and 0.8 at column 5 put 0.4 and 0.6 into
            // columns 3 and 4. A sample at or left of the previous one just overwrites its pixel.
            row[c0 + j] = ((c - c0 - j) * v0 + j * v) / static_cast<float>(c - c0);
        }
    }
    row[c] = v;
    m_previous = c;
    m_maxXColumn = std::max(m_maxXColumn, c);
}

void CCrossScanImage::BeginYLine(int column)
{
    m_line = std::clamp(column, 0, m_w - 1);
    m_previous = -1;
    Record(m_columns, m_line);
}

void CCrossScanImage::YSample(int r, float v)
{
    if (r < 0 || r >= m_h) {
        return;
    }
    const int c = m_line;
    if (m_previous < 0) {
        // Same scheme as XSample, running down the current column of the Y plane.
        for (int i = 0; i < r; ++i) {
            m_y[Index(i, c)] = v;
        }
    } else if (r > m_previous + 1) {
        const int r0 = m_previous;
        const float v0 = m_y[Index(r0, c)];
        for (int j = 1; j < r - r0; ++j) {
            m_y[Index(r0 + j, c)] = ((r - r0 - j) * v0 + j * v) / static_cast<float>(r - r0);
        }
    }
    m_y[Index(r, c)] = v;
    m_previous = r;
    m_maxYRow = std::max(m_maxYRow, r);
}

void CCrossScanImage::FillBetweenLines(int rowStep, int columnStep)
{
    // Rows of the X plane.
    const auto copyRow = [&](int from, int to) {
        std::copy_n(&m_x[Index(from, 0)], m_w, &m_x[Index(to, 0)]);
        Record(m_rows, to);
    };
    // A single row is copied rowStep rows further. With two or more, the last spacing repeats:
    // rows 10 and 20 copy row 20 to 30, or to the bottom row if 30 lies outside.
    if (m_rows.size() == 1) {
        const int r = m_rows.front();
        const int to = std::clamp(r + rowStep, 0, m_h - 1);
        if (to != r) {
            copyRow(r, to);
        }
    } else if (m_rows.size() >= 2) {
        const int last = m_rows.back();
        const int previous = m_rows[m_rows.size() - 2];
        const int next = 2 * last - previous;
        if (next <= m_h - 1) {
            copyRow(last, next);
        } else if (last < m_h - 1) {
            copyRow(last, m_h - 1);
        }
    }
    // Runs after the extension, so a copied row joins the pairs.
    for (std::size_t k = 0; k + 1 < m_rows.size(); ++k) {
        const int r0 = m_rows[k];
        const int r1 = m_rows[k + 1];
        for (int l = r0 + 1; l < r1 && l < m_h; ++l) {
            for (int c = 0; c < m_w; ++c) {
                const float a = m_x[Index(r0, c)];
                const float b = m_x[Index(r1, c)];
                // Pixels whose two bounding rows are both zero keep their value. Row 13 between
                // rows 10 and 20 takes 0.7 of row 10 and 0.3 of row 20.
                if (a != 0 || b != 0) {
                    m_x[Index(l, c)] = ((l - r0) * b + (r1 - l) * a) / static_cast<float>(r1 - r0);
                }
            }
        }
    }
    // Columns of the Y plane.
    const auto copyColumn = [&](int from, int to) {
        for (int r = 0; r < m_h; ++r) {
            m_y[Index(r, to)] = m_y[Index(r, from)];
        }
        Record(m_columns, to);
    };
    // Columns follow the same extension and interpolation as the rows above.
    if (m_columns.size() == 1) {
        const int c = m_columns.front();
        const int to = std::clamp(c + columnStep, 0, m_w - 1);
        if (to != c) {
            copyColumn(c, to);
        }
    } else if (m_columns.size() >= 2) {
        const int last = m_columns.back();
        const int previous = m_columns[m_columns.size() - 2];
        const int next = 2 * last - previous;
        if (next <= m_w - 1) {
            copyColumn(last, next);
        } else if (last < m_w - 1) {
            copyColumn(last, m_w - 1);
        }
    }
    for (std::size_t k = 0; k + 1 < m_columns.size(); ++k) {
        const int c0 = m_columns[k];
        const int c1 = m_columns[k + 1];
        for (int r = 0; r < m_h; ++r) {
            const float a = m_y[Index(r, c0)];
            const float b = m_y[Index(r, c1)];
            if (a == 0 && b == 0) {
                continue;
            }
            for (int l = c0 + 1; l < c1 && l < m_w; ++l) {
                m_y[Index(r, l)] = ((l - c0) * b + (c1 - l) * a) / static_cast<float>(c1 - c0);
            }
        }
    }
}

bool CCrossScanImage::Compose(bool sharpen, const std::array<std::uint32_t, 256> &palette)
{
    // With fewer than two rows and fewer than two columns nothing is drawn and the image keeps its
    // old pixels.
    if (m_rows.size() < 2 && m_columns.size() < 2) {
        return false;
    }
    const auto colourOf = [&palette](float v) -> QRgb {
        std::uint32_t colour = 0;
        // NaN and negative values take entry 0, values over 1.1 a fixed grey, 1.0 to 1.1 the top
        // entry, and anything else entry v × 255 truncated (0.5 gives 127).
        if (!std::isfinite(v) || v < 0) {
            colour = palette[0];
        } else if (v > 1.1f) {
            colour = 0x3C3C3C;
        } else if (v >= 1.0f) {
            colour = palette[255];
        } else {
            colour = palette[static_cast<std::size_t>(std::clamp(static_cast<int>(v * 255), 0, 255))];
        }
        return 0xFF000000u | colour;
    };
    // Nothing is lit unless both planes received samples; then the whole image is black but
    // Compose still returns true.
    const bool lit = m_maxXColumn >= 0 && m_maxYRow >= 0;
    const int litRows = lit ? std::min(m_maxYRow + 1, m_h) : 0;
    const int litColumns = lit ? std::min(m_maxXColumn + 1, m_w) : 0;
    // Sharpening reaches one pixel around; it leaves out the first row and
    // column and the last three. It works in place, left to right and top
    // to bottom, so a pixel sees its upper and left neighbours sharpened.
    const int sharpEnd = std::min(litColumns, m_w - 3);
    for (int r = 0; r < m_h; ++r) {
        auto *line = reinterpret_cast<QRgb *>(m_pixels.scanLine(r));
        if (r >= litRows) {
            std::fill(line, line + m_w, 0xFF000000u);
            continue;
        }
        float *x = &m_x[Index(r, 0)];
        float *y = &m_y[Index(r, 0)];
        const auto plain = [&](int from, int to) {
            for (int c = from; c < to; ++c) {
                line[c] = colourOf((x[c] + y[c]) / 2);
            }
        };
        // Row 0 and the last three rows are drawn without sharpening.
        if (sharpen && r > 0 && r < m_h - 3) {
            const float *xu = x - m_w;
            const float *yu = y - m_w;
            const float *xd = x + m_w;
            const float *yd = y + m_w;
            // Column 0 stays plain, then columns from sharpEnd up to the lit edge.
            plain(0, std::min(litColumns, 1));
            for (int c = 1; c < sharpEnd; ++c) {
                float &a = x[c];
                float &b = y[c];
                const float s = a + b;
                // Weak pixels are boosted up to four times, and the boost is written back into the
                // planes. With a = b = 0.02, a becomes 0.05, then b is scaled by 0.1 / 0.07 to
                // about 0.0286.
                if (s > 1.1920929e-07f && s < 0.1f) {
                    a *= std::min(0.1f / s, 4.0f);
                    b *= std::min(0.1f / (a + b), 4.0f);
                }
                // Weights 2.5 for the centre and -0.5 for each of the four neighbours sum to 0.5,
                // so a flat area gives the same value as the plain average of the two planes.
                const float v = std::max(2.5f * (a + b) - 0.5f * ((xu[c] + yu[c]) + (xd[c] + yd[c]) +
                                                                  (x[c - 1] + y[c - 1]) + (x[c + 1] + y[c + 1])),
                                         0.0f);
                line[c] = colourOf(v);
            }
            plain(std::max(sharpEnd, 1), litColumns);
        } else {
            plain(0, litColumns);
        }
        // Columns beyond the largest X sample are black.
        std::fill(line + litColumns, line + m_w, 0xFF000000u);
    }
    return true;
}

std::array<std::uint32_t, 256> CCrossScanImage::SignalPalette(double scale)
{
    std::array<std::uint32_t, 256> palette{};
    const auto part = [](double x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0, 255.0)); };
    for (int i = 0; i < 256; ++i) {
        // d runs from black through blue, cyan at 0.5 and yellow at 0.75 to red at 1 and stays red
        // above. With scale 1, entry 128 is cyan; with scale 2 it is already red.
        const double d = i / 256.0 * scale;
        std::uint32_t r = 0, g = 0, b = 0;
        if (d < 0.25) {
            b = part(4 * d * 255);
        } else if (d < 0.5) {
            g = part((d - 0.25) * 4 * 255);
            b = 255;
        } else if (d < 0.75) {
            r = part((d - 0.5) * 4 * 255);
            g = 255;
            b = part((0.75 - d) * 4 * 255);
        } else if (d < 1) {
            r = 255;
            g = part((1 - d) * 4 * 255);
        } else {
            r = 255;
        }
        // Packs 0x00RRGGBB; Compose adds the opaque alpha.
        palette[static_cast<std::size_t>(i)] = (r << 16) | (g << 8) | b;
    }
    return palette;
}
