/*
 * Encodes an image as baseline JPEG with libjpeg, writing into a growing std::vector. The error
 * manager turns every library error into a longjmp back to Compress, which destroys the compressor
 * and fails. The destination callbacks size the vector at the start, grow it whenever the library
 * fills it, and cut it back to the bytes written at the end.
 */
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct TErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr info)
{
    // Replaces libjpeg's default error exit, which ends the program, so control returns to the
    // setjmp in Compress.
    std::longjmp(reinterpret_cast<TErrorManager *>(info->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}

// Compressed bytes go straight into the caller's vector, grown in steps;
// the library's own memory destination would leave a dangling buffer
// behind an error after it grew.
struct TVectorDestination
{
    jpeg_destination_mgr base;
    std::vector<std::uint8_t> *out;
};

constexpr std::size_t Step = 1 << 16;

void StartDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<TVectorDestination *>(cinfo->dest);
    bool grown = true;
    try {
        dest->out->resize(Step);
    } catch (const std::bad_alloc &) {
        grown = false;
    }
    // The library error is raised outside the catch block, so the longjmp does not leave from
    // inside a catch handler.
    if (!grown) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->base.next_output_byte = dest->out->data();
    dest->base.free_in_buffer = dest->out->size();
}

boolean GrowDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<TVectorDestination *>(cinfo->dest);
    const std::size_t used = dest->out->size();
    bool grown = true;
    try {
        // Grows by half the current size, at least 64 KiB: 65536 bytes become 131072, and 262144
        // become 393216.
        dest->out->resize(used + std::max(Step, used / 2));
    } catch (const std::bad_alloc &) {
        grown = false;
    }
    if (!grown) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    // The pointer is taken again after the resize, which may move the data, and points past the
    // bytes already written.
    dest->base.next_output_byte = dest->out->data() + used;
    dest->base.free_in_buffer = dest->out->size() - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<TVectorDestination *>(cinfo->dest);
    // Drops the unused tail, leaving exactly the compressed bytes.
    dest->out->resize(dest->out->size() - dest->base.free_in_buffer);
}

// Only plain C data lives between setjmp and a longjmp from the library.
bool Compress(jpeg_compress_struct &cinfo, TErrorManager &errors, TVectorDestination &destination,
              const CRgbImage &image, int quality)
{
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination.base;
    cinfo.image_width = static_cast<JDIMENSION>(image.Width());
    cinfo.image_height = static_cast<JDIMENSION>(image.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Out-of-range qualities are clamped, so 0 behaves as 1 and 150 as 100.
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = static_cast<UINT16>(ImageEncoder::DotsPerInch);
    cinfo.Y_density = static_cast<UINT16>(ImageEncoder::DotsPerInch);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's signature takes non-const rows, hence the cast.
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
    TVectorDestination destination{};
    destination.base.init_destination = StartDestination;
    destination.base.empty_output_buffer = GrowDestination;
    destination.base.term_destination = TermDestination;
    destination.out = &out;
    const bool done = Compress(cinfo, errors, destination, image, quality);
    if (!done) {
        out.clear();
    }
    // An empty result also counts as failure.
    return done && !out.empty();
}
