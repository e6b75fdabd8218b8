/*
 * Maps file types to format codes and checks image sides before dispatching to one of the four
 * encoders. Accepts applies CRgbImage's general limit to every format and adds a side limit only
 * for JPEG and PNG.
 */
#include "export/ImageEncoder.h"

#include "export/RgbImage.h"
#include "platform/VectorState.h"

namespace ImageEncoder {

int FormatOfFileType(int fileType)
{
    switch (fileType) {
    case 0: return Bmp;
    case 2: return Jpeg;
    case 3: return Tiff;
    // Type 1 and every unknown type map to PNG.
    default: return Png;
    }
}

bool Accepts(int format, std::int64_t width, std::int64_t height)
{
    if (!CRgbImage::IsAcceptable(width, height)) {
        return false;
    }
    if (format == Jpeg) {
        return width <= CRgbImage::MaxJpegSide && height <= CRgbImage::MaxJpegSide;
    }
    if (format == Png) {
        return width <= CRgbImage::MaxPngSide && height <= CRgbImage::MaxPngSide;
    }
    return true;
}

bool Encode(const CRgbImage &image, int format, int jpegQuality, std::vector<std::uint8_t> &out)
{
    CleanVectorState();
    // Emptied first, so any refusal returns false with an empty vector.
    out.clear();
    if (!image.IsValid() || !Accepts(format, image.Width(), image.Height())) {
        return false;
    }
    switch (format) {
    case Bmp: return EncodeBmp(image, out);
    case Jpeg: return EncodeJpeg(image, jpegQuality, out);
    case Tiff: return EncodeTiff(image, out);
    default: return EncodePng(image, out);
    }
}

} // namespace ImageEncoder
