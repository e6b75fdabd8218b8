#include "export/ImageEncoder.h"
#include "export/RgbImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct TErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TErrorManager *>(info->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}

// Only plain C data lives between setjmp and a longjmp from the library.
bool Compress(jpeg_compress_struct &cinfo, TErrorManager &errors, const CRgbImage &image, int quality,
              unsigned char **buffer, unsigned long *size)
{
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(image.Width());
    cinfo.image_height = static_cast<JDIMENSION>(image.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.Row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool ImageEncoder::EncodeJpeg(const CRgbImage &image, int quality, std::vector<std::uint8_t> &out)
{
    out.clear();
    if (!image.IsValid() || image.Width() > CRgbImage::MaxJpegSide || image.Height() > CRgbImage::MaxJpegSide) {
        return false;
    }
    jpeg_compress_struct cinfo{};
    TErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.output_message = NoMessage;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool done = Compress(cinfo, errors, image, quality, &buffer, &size);
    if (done && buffer != nullptr) {
        try {
            out.assign(buffer, buffer + size);
        } catch (...) {
            out.clear();
        }
    }
    std::free(buffer);
    return done && !out.empty();
}
