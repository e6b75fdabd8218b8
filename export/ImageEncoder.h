#pragma once

#include <cstdint>
#include <vector>

class CRgbImage;

// Encoders of a 24-bit image into a whole file in memory. Each returns
// false, with `out` emptied, when the image is empty, too large for the
// format or the library fails.
namespace ImageEncoder {

// The image kit's format codes.
enum EFormat { Bmp = 1, Jpeg = 3, Png = 4, Tiff = 6 };

constexpr int DefaultJpegQuality = 90;

// The resolution every encoded image states: 2835 pixels per metre, 72 per
// inch, the screen resolution the pictures were always declared at.
constexpr std::uint32_t PixelsPerMetre = 2835;
constexpr double DotsPerInch = 72.0;

// The code of a graphic file type (0 BMP, 1 PNG, 2 JPEG, 3 TIFF); PNG for
// any other type.
int FormatOfFileType(int fileType);

// Whether an image of these sides can be encoded in the format at all, so a
// caller can refuse it before allocating it.
bool Accepts(int format, std::int64_t width, std::int64_t height);

bool Encode(const CRgbImage &image, int format, int jpegQuality, std::vector<std::uint8_t> &out);

// 54-byte header, rows bottom-up in blue, green, red, padded to 4 bytes.
bool EncodeBmp(const CRgbImage &image, std::vector<std::uint8_t> &out);
// 8-bit RGB, not interlaced, with the resolution.
bool EncodePng(const CRgbImage &image, std::vector<std::uint8_t> &out);
// Baseline at the given quality (1..100).
bool EncodeJpeg(const CRgbImage &image, int quality, std::vector<std::uint8_t> &out);
// One image, 3 x 8 bits, LZW-compressed (lossless), with the resolution.
bool EncodeTiff(const CRgbImage &image, std::vector<std::uint8_t> &out);

} // namespace ImageEncoder
