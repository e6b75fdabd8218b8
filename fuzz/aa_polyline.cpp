// Anti-aliased polylines of arbitrary points, widths, colours, clips and
// origins, straight into an image and through a temporary tile.
#include "OffscreenApp.h"
#include "FuzzBytes.h"

#include "platform/draw/AaPolyline.h"
#include "platform/draw/QtDc.h"

#include <QPainter>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 16384) {
        return 0;
    }
    EnsureOffscreenApp();
    FuzzBytes in(data, size);
    const auto mode = in.Take<std::uint8_t>();
    const double half = (mode & 1) ? in.Take<double>() : in.Take<std::uint8_t>() / 8.0;
    const auto colour = in.Take<std::uint32_t>();
    std::vector<double> xs, ys;
    while (!in.Empty() && xs.size() < 2000) {
        if (mode & 2) {
            xs.push_back(in.Take<double>());
            ys.push_back(in.Take<double>());
        } else {
            xs.push_back(in.Take<std::int8_t>() / 2.0 + 32);
            ys.push_back(in.Take<std::int8_t>() / 2.0 + 32);
        }
    }
    QImage image(64, 64, (mode & 4) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(Qt::white);
    if (mode & 8) {
        // A painter the Dc does not own and no image: the tile path.
        QPainter painter(&image);
        QtDc dc(painter, nullptr);
        dc.SetWindowOrg(mode >> 5, mode >> 6);
        DrawAAPolyline(&dc, xs.data(), ys.data(), static_cast<int>(xs.size()), half, colour);
    } else {
        QtDc dc(image);
        if (mode & 16) {
            dc.SelectClipRect(CRect(mode >> 4, mode >> 5, 40, 50));
        }
        DrawAAPolyline(&dc, xs.data(), ys.data(), static_cast<int>(xs.size()), half, colour);
    }
    return 0;
}
