/*
 * Holds a bitmap as a 32-bit image along with the depth and colour table it was given. LoadBitmap
 * looks up a compiled-in resource, Decode turns its text rows into pixels through a
 * character-keyed palette, and SetBitmap stores the result and derives the colour table from the
 * depth. Draw and Stretch hand the image to a Dc. Transparent drawing uses a masked copy that is
 * built on first use and kept until DeleteObjects clears it, which SetBitmap does first.
 */
#include "platform/draw/DIBSectionLiteNP.h"

#include "platform/draw/Dc.h"
#include "resources/Bitmaps.h"

#include <QHash>
#include <QStringList>

#include <cstring>

namespace {

QImage Decode(const ResourceBitmap &bitmap)
{
    // Entries are split on ';' and must read key character, '=', hex colour; others are skipped.
    // Each stored colour is made fully opaque.
    QHash<char, QRgb> palette;
    const QStringList entries = QString::fromLatin1(bitmap.palette).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        bool ok = false;
        const QRgb colour = entry.mid(2).toUInt(&ok, 16);
        if (entry.size() >= 3 && entry[1] == QLatin1Char('=') && ok) {
            palette.insert(entry[0].toLatin1(), 0xFF000000u | colour);
        }
    }
    QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
    // Rows shorter than the width leave their tail black, and characters without a palette entry
    // are black too.
    image.fill(Qt::black);
    for (int y = 0; y < bitmap.height; ++y) {
        const char *row = bitmap.rows[y];
        const int length = static_cast<int>(std::strlen(row));
        for (int x = 0; x < bitmap.width && x < length; ++x) {
            image.setPixel(x, y, palette.value(row[x], 0xFF000000u));
        }
    }
    return image;
}

// The depth used when the caller gives none; formats not listed fall back to QImage::depth().
int DepthOf(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return 8;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return 24;
    default: return image.depth();
    }
}

} // namespace

int CDIBSectionLiteNP::NumColorEntries(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

std::vector<COLORREF> CDIBSectionLiteNP::BuildColorTable(int entries)
{
    static const COLORREF standard[16] = {
        RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0), RGB(0, 0, 255),
        RGB(255, 0, 255), RGB(0, 255, 255),   RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0), RGB(0, 0, 128),
        RGB(128, 0, 128), RGB(0, 128, 128),   RGB(128, 128, 128), RGB(192, 192, 192),
    };
    std::vector<COLORREF> table;
    // A zero or negative count gives an empty table, as for depths 24 and 32.
    const std::size_t size = entries > 0 ? static_cast<std::size_t>(entries) : 0;
    for (const COLORREF c : standard) {
        if (table.size() < size) {
            table.push_back(c);
        }
    }
    // For 256 entries the 16 standard colours, 216 cube colours and 24 greys fill it exactly; for
    // 16 only the standard colours fit, for 2 black and white.
    for (unsigned b = 0; b < 6; ++b) {
        for (unsigned g = 0; g < 6; ++g) {
            for (unsigned r = 0; r < 6 && table.size() < size; ++r) {
                table.push_back(RGB(r * 51, g * 51, b * 51));
            }
        }
    }
    for (unsigned k = 0; k < 24 && table.size() < size; ++k) {
        // Greys run from 0 to 255 inclusive: k 0 gives 0, k 23 gives 255.
        const unsigned v = 255 * k / 23;
        table.push_back(RGB(v, v, v));
    }
    return table;
}

void CDIBSectionLiteNP::DeleteObjects()
{
    m_image = QImage();
    m_masked = QImage();
    m_bitsPerPixel = 0;
    m_colors.clear();
}

bool CDIBSectionLiteNP::SetBitmap(const QImage &source, bool copyPixels, int bitsPerPixel)
{
    // Clearing first means a null source leaves the object empty, and no stale mask survives a new
    // bitmap.
    DeleteObjects();
    if (source.isNull()) {
        return false;
    }
    // An explicit depth wins, so a resource decoded to 32 bits still reports its stored depth and
    // gets the matching colour table.
    m_bitsPerPixel = bitsPerPixel > 0 ? bitsPerPixel : DepthOf(source);
    m_colors = BuildColorTable(NumColorEntries(m_bitsPerPixel));
    if (copyPixels) {
        m_image = source.convertToFormat(QImage::Format_RGB32);
    } else {
        m_image = QImage(source.size(), QImage::Format_RGB32);
        m_image.fill(Qt::black);
    }
    return !m_image.isNull();
}

bool CDIBSectionLiteNP::LoadBitmap(unsigned id)
{
    const ResourceBitmap *bitmap = FindResourceBitmap(id);
    if (bitmap == nullptr) {
        return false;
    }
    return SetBitmap(Decode(*bitmap), true, bitmap->bitsPerPixel);
}

bool CDIBSectionLiteNP::Draw(Dc *dc, int x, int y, bool, bool transparent)
{
    if (m_image.isNull() || dc == nullptr) {
        return false;
    }
    if (!transparent) {
        dc->DrawImage(x, y, m_image);
        return true;
    }
    if (m_masked.isNull()) {
        // Made on first use: the top-left pixel's colour becomes see-through.
        m_masked = m_image.convertToFormat(QImage::Format_ARGB32);
        // Alpha is ignored in the comparison so that opaque converted pixels match the key;
        // matching pixels become fully transparent zero.
        const QRgb key = m_image.pixel(0, 0);
        for (int row = 0; row < m_masked.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(m_masked.scanLine(row));
            for (int col = 0; col < m_masked.width(); ++col) {
                if ((line[col] | 0xFF000000u) == (key | 0xFF000000u)) {
                    line[col] = 0;
                }
            }
        }
    }
    dc->DrawImage(x, y, m_masked);
    return true;
}

bool CDIBSectionLiteNP::Stretch(Dc *dc, int x, int y, int width, int height, unsigned)
{
    if (m_image.isNull() || dc == nullptr) {
        return false;
    }
    // The whole image is the source; StretchImage normalises a target given with a negative width
    // or height.
    dc->StretchImage(CRect(x, y, x + width, y + height), m_image, CRect(0, 0, m_image.width(), m_image.height()));
    return true;
}
