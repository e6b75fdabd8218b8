/*
 * Encodes an RGB image as an 8-bit, LZW-compressed TIFF with horizontal prediction into a byte
 * vector in memory. libtiff writes through the client procedures below, which all share one
 * TMemoryFile: a pointer to the caller's vector and a position that reads, writes and seeks move.
 * EncodeTiff opens the handle, sets every tag, writes the rows from top to bottom, writes the
 * directory and closes. On any failure the vector is left empty.
 */
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A growing file in memory for libtiff's client procedures.
struct TMemoryFile
{
    // Points at the caller's output vector, which the file does not own and which must outlive the
    // TIFF handle.
    std::vector<std::uint8_t> *bytes;
    // May lie past the end after a seek; the next write then grows the vector, and resize fills
    // the gap with zero bytes.
    toff_t position = 0;
};

tmsize_t ReadProc(thandle_t handle, void *data, tmsize_t size)
{
    auto *file = static_cast<TMemoryFile *>(handle);
    const toff_t end = file->bytes->size();
    // A read at or past the end returns 0 bytes, which libtiff takes as the end of the data.
    if (size <= 0 || file->position >= end) {
        return 0;
    }
    // The request is clipped to what remains: with 100 bytes, position 90 and a request of 32, it
    // copies 10.
    const auto count = static_cast<tmsize_t>(std::min<toff_t>(static_cast<toff_t>(size), end - file->position));
    std::memcpy(data, file->bytes->data() + file->position, static_cast<std::size_t>(count));
    file->position += static_cast<toff_t>(count);
    return count;
}

tmsize_t WriteProc(thandle_t handle, void *data, tmsize_t size)
{
    auto *file = static_cast<TMemoryFile *>(handle);
    if (size < 0) {
        return -1;
    }
    // The vector grows only when this write runs past its current end; overwriting earlier bytes
    // keeps its size.
    const toff_t end = file->position + static_cast<toff_t>(size);
    try {
        if (end > file->bytes->size()) {
            file->bytes->resize(end);
        }
    } catch (const std::bad_alloc &) {
        // An allocation failure becomes libtiff's -1 error, so no C++ exception crosses the C
        // library.
        return -1;
    }
    std::memcpy(file->bytes->data() + file->position, data, static_cast<std::size_t>(size));
    file->position = end;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<TMemoryFile *>(handle);
    switch (whence) {
    case SEEK_SET: file->position = offset; break;
    case SEEK_CUR: file->position += offset; break;
    case SEEK_END: file->position = file->bytes->size() + offset; break;
    // Unknown whence values give libtiff the usual -1 error; the three known ones do no range
    // check.
    default: return static_cast<toff_t>(-1);
    }
    return file->position;
}

// Nothing to release: the bytes belong to the caller and stay after TIFFClose.
int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return static_cast<TMemoryFile *>(handle)->bytes->size();
}

// Returning 0 refuses memory mapping, so libtiff reads only through ReadProc.
int MapProc(thandle_t, void **, toff_t *)
{
    return 0;
}

void UnmapProc(thandle_t, void *, toff_t) {}

} // namespace

bool ImageEncoder::EncodeTiff(const CRgbImage &image, std::vector<std::uint8_t> &out)
{
    // Cleared first, so a failed encode never leaves earlier bytes in `out`.
    out.clear();
    if (!image.IsValid()) {
        return false;
    }
    TMemoryFile file{&out};
    TIFF *tiff =
        TIFFClientOpen("memory", "w", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc);
    if (tiff == nullptr) {
        out.clear();
        return false;
    }
    // Strips of some 64 KiB each, so a reader never needs the whole image.
    const std::uint32_t RowsPerStrip = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(65536 / image.Stride()));
    // The && chain stops at the first tag libtiff rejects, and no rows are then written.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.Width())) == 1 &&
              TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.Height())) == 1 &&
              TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
              TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
              TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
              TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1 &&
              TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) == 1 &&
              TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(DotsPerInch)) == 1 &&
              TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(DotsPerInch)) == 1 &&
              TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1 &&
              TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, RowsPerStrip) == 1 &&
              TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1;
    // With compression, libtiff takes scanlines only in order, so rows go from 0 upwards and the
    // loop stops at the first failure.
    for (int y = 0; ok && y < image.Height(); ++y) {
        // The const_cast is only for libtiff's signature, which takes a non-const buffer.
        ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t *>(image.Row(y)), static_cast<std::uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(tiff) == 1;
    // Closed on every path after a successful open, so the handle is always freed; this also
    // flushes pending strips into `out`.
    TIFFClose(tiff);
    if (!ok) {
        // A partly written file is dropped so that callers only ever see complete images.
        out.clear();
    }
    return ok;
}
