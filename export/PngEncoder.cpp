#include "export/ImageEncoder.h"
#include "export/RgbImage.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace {

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc &) {
        png_error(png, "out of memory");
    }
}

void NoFlush(png_structp) {}

// No C++ object lives between setjmp and a longjmp from libpng, so none is
// skipped over.
bool WriteRows(png_structp png, png_infop info, const CRgbImage &image)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // One fixed filter: the adaptive choice tries all five on every row,
    // which costs more than the compression itself. "Up" turns the flat
    // bands of a rendered list into rows of zeros.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 6);
    png_set_pHYs(png, info, ImageEncoder::PixelsPerMetre, ImageEncoder::PixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < image.Height(); ++y) {
        png_write_row(png, const_cast<png_bytep>(image.Row(y)));
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool ImageEncoder::EncodePng(const CRgbImage &image, std::vector<std::uint8_t> &out)
{
    out.clear();
    if (!image.IsValid()) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, &out, WriteToVector, NoFlush);
    const bool written = WriteRows(png, info, image);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        out.clear();
    }
    return written;
}
