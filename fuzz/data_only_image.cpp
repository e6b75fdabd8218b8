// A corrosion series loaded from any bytes becomes a plain potential image
// and a BMP file: the image's size comes from the readings' positions, so
// the size checks must refuse what cannot be had before allocating it (the
// fuzzer's malloc limit catches what they let through), and every block
// must land inside the image.
#include "data/CorrosionData.h"
#include "export/DataOnlyImage.h"
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"
#include "streams/IoStream.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace StreamIO;

namespace {

// Far below the fuzzer's malloc limit, so an image the checks let through
// stays allowed, and small enough to fill quickly.
constexpr std::int64_t MaxImageBytes = std::int64_t{48} << 20;

const CDataOnlyImage::TPalette Scale = {0xF7726F, 0xFF9933, 0xDCE105, 0x5FD75F, 0x0EF2BC,
                                        0x09ECF7, 0x009EFF, 0x0000FF, 0xFF00FF};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        InitStreamIO();
        return true;
    }();
    (void)started;
    // Only the versions corrosion instruments wrote (see the block target).
    const unsigned version = size >= 6 ? data[4] | (data[5] << 8) : 0;
    if (version >= 13) {
        return 0;
    }
    const QString name = QStringLiteral("RAM:fuzz-image");
    CRamStream holder(name, OpenRead | OpenWrite | CreateAlways | ShareRead | ShareWrite);
    holder.Write(data, static_cast<std::uint32_t>(size));
    const auto store =
        std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
    std::int32_t mode = 0;
    {
        CZVArchive ar(std::make_unique<CRamStream>(name, OpenRead | ShareRead | ShareWrite), CZVArchive::Load, 4096);
        if (!store->Serialize(ar, mode)) {
            return 0;
        }
    }
    CRgbImage image;
    const auto result = CDataOnlyImage::Build(*store, Scale, ImageEncoder::Bmp, image, MaxImageBytes);
    if ((result == CDataOnlyImage::Built) != image.IsValid()) {
        std::abort();
    }
    if (result != CDataOnlyImage::Built) {
        return 0;
    }
    if (image.Width() % CDataOnlyImage::BlockSize != 0 || image.Height() % CDataOnlyImage::BlockSize != 0) {
        std::abort();
    }
    std::vector<std::uint8_t> bmp;
    if (!ImageEncoder::Encode(image, ImageEncoder::Bmp, ImageEncoder::DefaultJpegQuality, bmp) || bmp.size() < 54 ||
        bmp[0] != 'B' || bmp[1] != 'M') {
        std::abort();
    }
    return 0;
}
