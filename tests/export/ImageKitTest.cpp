/*
 * Tests the image export path: CDataOnlyImage::Build turns a corrosion store into a CRgbImage of
 * coloured blocks, ImageEncoder::Encode turns that image into PNG, BMP, TIFF or JPEG bytes, and
 * ImageReader decodes the written file with Pillow so the pixels are checked apart from the
 * encoders. SiteStore supplies one fixed grid of readings, and ExpectedBlock predicts the colour
 * of every block in it, so decoded images can be compared block by block. Other tests pin the BMP
 * byte layout and the potential class bounds. The rest check the size limits, which must refuse an
 * image before CRgbImage allocates anything, as CRgbImage::AllocationCount shows.
 */
#include "data/CorrosionData.h"
#include "export/DataOnlyImage.h"
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"
#include "tests/export/ImageReader.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// The default graded scale of the colour scheme, 0x00BBGGRR.
const CDataOnlyImage::TPalette Scale = {0xF7726F, 0xFF9933, 0xDCE105, 0x5FD75F, 0x0EF2BC,
                                        0x09ECF7, 0x009EFF, 0x0000FF, 0xFF00FF};

// Splits a 0x00BBGGRR colour into {R, G, B}, taking red from the low byte, so palette entries
// compare directly with decoded pixels, which ImageReader returns in R, G, B order.
std::array<int, 3> Rgb(std::uint32_t colour)
{
    return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>((colour >> 16) & 0xFF)};
}

QString WriteFile(const QString &name, const std::vector<std::uint8_t> &bytes)
{
    // The open is only EXPECTed, so a failure is reported but the path is still returned, and the
    // decode that follows then fails on its own.
    const QString path = KvTest::NewTempFolder(QStringLiteral("kit")) + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

// `changed` goes into alternatePotential; SiteStore sets it only together with AlternateFlag in
// `flags`.
void Add(CCorrosionData &store, int line, int position, int potential, std::uint16_t flags = 0, int changed = 0)
{
    auto r = std::make_unique<TCorrosionReading>();
    r->potential = potential;
    r->alternatePotential = changed;
    r->flags = flags;
    store.AddReading(std::move(r), position, false, line, 0, true, true);
}

std::unique_ptr<CCorrosionData> NewStore()
{
    // Every descriptive text is empty; only the readings added afterwards matter to these tests.
    return std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
}

// Lines 0..4, positions -3..7. Every class appears; line 2 has a gap at 2,
// line 4 a reading without a value at 4, and line 3 at 1 a reading whose
// changed potential (class 8) replaces its measured one (class 0).
std::unique_ptr<CCorrosionData> SiteStore()
{
    // The grid is 5 lines by 11 positions, which with 10-pixel blocks gives the 110 by 50 image
    // the decoding tests expect.
    auto store = NewStore();
    for (int line = 0; line <= 4; ++line) {
        for (int p = -3; p <= 7; ++p) {
            if (line == 2 && p == 2) {
                continue;
            }
            if (line == 4 && p == 4) {
                Add(*store, line, p, TCorrosionReading::NoValue);
            } else if (line == 3 && p == 1) {
                Add(*store, line, p, -50, TCorrosionReading::AlternateFlag, -460);
            } else {
                Add(*store, line, p, -99 - 50 * ((p + 3 + line) % 9));
            }
        }
    }
    // Exact bounds of the classes.
    Add(*store, 0, -3, -100);
    // These readings land on spots the cycle already filled, and ExpectedBlock expects the later
    // values: -100 gives class 1, -451 class 8 and -99 class 0.
    Add(*store, 0, 0, -451);
    Add(*store, 1, 5, -99);
    return store;
}

// The colour the block of (line, position) must have; black for none.
std::array<int, 3> ExpectedBlock(int line, int p)
{
    // The gap and the reading without a value both leave their block black.
    if ((line == 2 && p == 2) || (line == 4 && p == 4)) {
        return {0, 0, 0};
    }
    if (line == 0 && p == -3) {
        return {51, 153, 255};
    }
    if ((line == 0 && p == 0) || (line == 3 && p == 1)) {
        return {255, 0, 255};
    }
    if (line == 1 && p == 5) {
        return {111, 114, 247};
    }
    // Every other block follows SiteStore's cycle, so its class is recomputed from the same
    // formula rather than listed.
    return Rgb(Scale[static_cast<std::size_t>(CDataOnlyImage::PotentialClass(-99 - 50 * ((p + 3 + line) % 9)))]);
}

} // namespace

// Compares the encoder's whole BMP output with bytes written out by hand, so any change to header
// fields, row order, channel order or row padding shows up.
TEST(ImageKit, BmpOfThreeByTwoImageEqualsTheHeaderRule)
{
    CRgbImage image;
    ASSERT_TRUE(image.Create(3, 2));
    image.SetPixel(0, 0, 1, 2, 3);
    image.SetPixel(2, 0, 4, 5, 6);
    image.SetPixel(1, 1, 7, 8, 9);
    const std::vector<std::uint8_t> expected = {
        'B', 'M', 78, 0, 0,    0,    0, 0, 0,    0,    54, 0, 0, 0, // file header
        40,  0,   0,  0, 3,    0,    0, 0, 2,    0,    0,  0, 1, 0,
        24,  0,   0,  0, 0,    0, // size, w, h, planes, bits, BI_RGB
        24,  0,   0,  0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0, 0, 0,
        0,   0,   0,  0, 0,    0,                             // image size, 2835 x 2835
        0,   0,   0,  9, 8,    7,    0, 0, 0,    0,    0,  0, // bottom row first, B G R, padded to 12
        3,   2,   1,  0, 0,    0,    6, 5, 4,    0,    0,  0,
    };
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(ImageEncoder::Encode(image, ImageEncoder::Bmp, 90, bmp));
    EXPECT_EQ(bmp, expected);
}

TEST(ImageKit, PotentialClassesIncludeTheirLowerBound)
{
    // Each pair is a potential in mV and its class. A class includes its less negative bound: -100
    // is class 1 while -99 is still 0, and everything at or below -450 is class 8, down to the
    // smallest int32.
    const std::pair<int, int> cases[] = {{1000, 0},
                                         {-99, 0},
                                         {-100, 1},
                                         {-149, 1},
                                         {-150, 2},
                                         {-400, 7},
                                         {-449, 7},
                                         {-450, 8},
                                         {-451, 8},
                                         {-1000, 8},
                                         {std::numeric_limits<std::int32_t>::min(), 8}};
    for (const auto &[mv, expected] : cases) {
        // Streaming mv makes a failing case name its input.
        EXPECT_EQ(CDataOnlyImage::PotentialClass(mv), expected) << mv;
    }
}

// For each lossless format, builds the site image, writes it to disk, decodes it with Pillow and
// checks all 5,500 pixels exactly.
TEST(ImageKit, DataOnlyImageReadsBackPixelExactAsPngBmpAndTiff)
{
    const auto store = SiteStore();
    const struct
    {
        int format;
        const char *file;
        const char *info;
    } cases[] = {{ImageEncoder::Png, "d.png", "PNG RGB"},
                 {ImageEncoder::Bmp, "d.bmp", "BMP RGB"},
                 {ImageEncoder::Tiff, "d.tif", "TIFF RGB"}};
    for (const auto &[format, file, info] : cases) {
        CRgbImage image;
        ASSERT_EQ(CDataOnlyImage::Build(*store, Scale, format, image), CDataOnlyImage::Built);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ImageEncoder::Encode(image, format, 90, bytes));
        const auto decoded = ImageReader::Decode(WriteFile(QString::fromLatin1(file), bytes));
        ASSERT_TRUE(decoded.ok) << format;
        // Pillow's info starts with format and mode, so this also shows that the file really is
        // the requested format with three RGB channels.
        EXPECT_TRUE(decoded.info.startsWith(QString::fromLatin1(info))) << decoded.info.toStdString();
        ASSERT_EQ(decoded.width, 110);
        ASSERT_EQ(decoded.height, 50);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 110; ++x) {
                const auto expected = x < 5 && y < 5 ? std::array<int, 3>{0, 0, 0} : ExpectedBlock(y / 10, x / 10 - 3);
                ASSERT_EQ(decoded.Pixel(x, y), expected) << "format " << format << " at " << x << "," << y;
            }
        }
    }
}

// JPEG is lossy, so instead of exact pixels each block's centre is snapped to the nearest expected
// colour, and the encoding settings are read back from the file.
TEST(ImageKit, JpegIsQualityNinetyAndTiffLosslessAndKeepEveryBlocksColour)
{
    const auto store = SiteStore();
    CRgbImage image;
    ASSERT_EQ(CDataOnlyImage::Build(*store, Scale, ImageEncoder::Jpeg, image), CDataOnlyImage::Built);
    // Black comes first, then the nine scale colours; because the distance test below is strict, a
    // tie keeps the earlier candidate.
    std::vector<std::array<int, 3>> candidates{{0, 0, 0}};
    for (const std::uint32_t c : Scale) {
        candidates.push_back(Rgb(c));
    }
    for (const int format : {ImageEncoder::Jpeg, ImageEncoder::Tiff}) {
        std::vector<std::uint8_t> bytes;
        // TIFF is given the JPEG default quality too, and must still come back as LZW with 8-bit
        // RGB samples, as tiffinfo reports below.
        ASSERT_TRUE(ImageEncoder::Encode(image, format, ImageEncoder::DefaultJpegQuality, bytes));
        const QString path =
            WriteFile(format == ImageEncoder::Jpeg ? QStringLiteral("d.jpg") : QStringLiteral("d.tif"), bytes);
        const auto decoded = ImageReader::Decode(path);
        ASSERT_TRUE(decoded.ok) << format;
        ASSERT_EQ(decoded.width, 110);
        ASSERT_EQ(decoded.height, 50);
        if (format == ImageEncoder::Jpeg) {
            // The second line holds the first eight entries of the file's first quantisation table
            // as the reader script prints them, which ties the encoder to one quality setting.
            EXPECT_EQ(decoded.info, QStringLiteral("JPEG RGB\n3 2 2 3 5 8 10 12"));
        } else {
            QProcess tiffinfo;
            // tiffinfo is started by name and so looked up on the PATH; the test waits at most 30
            // seconds for it.
            tiffinfo.start(QStringLiteral("tiffinfo"), {path});
            ASSERT_TRUE(tiffinfo.waitForFinished(30000));
            const QString info = QString::fromUtf8(tiffinfo.readAllStandardOutput());
            EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 110 Image Length: 50"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 8"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Samples/Pixel: 3"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Compression Scheme: LZW"))) << info.toStdString();
            EXPECT_TRUE(info.contains(QStringLiteral("Resolution: 72, 72 pixels/inch"))) << info.toStdString();
        }
        for (int line = 0; line < 5; ++line) {
            for (int p = -3; p <= 7; ++p) {
                const auto centre = decoded.Pixel((p + 3) * 10 + 5, line * 10 + 5);
                const auto *nearest = &candidates.front();
                long best = std::numeric_limits<long>::max();
                for (const auto &c : candidates) {
                    long d = 0;
                    for (int i = 0; i < 3; ++i) {
                        // Squared distance over the three channels; the square root is not needed
                        // to find the minimum.
                        d += static_cast<long>(c[i] - centre[i]) * (c[i] - centre[i]);
                    }
                    if (d < best) {
                        best = d;
                        nearest = &c;
                    }
                }
                EXPECT_EQ(*nearest, ExpectedBlock(line, p)) << "format " << format << " line " << line << " p " << p;
            }
        }
    }
}

// Every refused Build and Create must leave CRgbImage::AllocationCount unchanged, so sizes are
// checked before memory is taken.
TEST(ImageKit, OversizedOrEmptySeriesAllocatesNothing)
{
    const auto empty = NewStore();
    CRgbImage image;
    const auto before = CRgbImage::AllocationCount();
    // An empty store gives NoReadings rather than an image of zero size.
    EXPECT_EQ(CDataOnlyImage::Build(*empty, Scale, ImageEncoder::Png, image), CDataOnlyImage::NoReadings);

    auto far = NewStore();
    Add(*far, 0, 0, -200);
    // Positions 0 and 300,000,000 span far more than any image side allows, so Build answers
    // TooLarge.
    Add(*far, 1, 300000000, -200);
    EXPECT_EQ(CDataOnlyImage::Build(*far, Scale, ImageEncoder::Png, image), CDataOnlyImage::TooLarge);

    // 7,000 positions fit a PNG but are wider than a JPEG may be.
    auto wide = NewStore();
    Add(*wide, 0, 0, -200);
    // Positions 0 to 6,999 make 7,000 ten-pixel columns, 70,000 pixels, more than a JPEG header's
    // 16-bit width field can hold.
    Add(*wide, 0, 6999, -200);
    EXPECT_EQ(CDataOnlyImage::Build(*wide, Scale, ImageEncoder::Jpeg, image), CDataOnlyImage::TooLarge);
    EXPECT_EQ(CRgbImage::AllocationCount(), before);
    // `image` was passed to every refused Build, and none of them left a usable image in it.
    EXPECT_FALSE(image.IsValid());

    EXPECT_FALSE(image.Create(0, 5));
    // Create itself refuses a zero side and a 70,000-square size, again without an allocation
    // being counted.
    EXPECT_FALSE(image.Create(70000, 70000));
    EXPECT_EQ(CRgbImage::AllocationCount(), before);
    std::vector<std::uint8_t> bytes;
    // Encoding an image that was never created fails instead of producing bytes.
    EXPECT_FALSE(ImageEncoder::Encode(image, ImageEncoder::Png, 90, bytes));
}

// libpng refuses a side over a million pixels only once the image is built;
// the size check knows its limit, so a series that wide is refused before
// anything is allocated.
TEST(ImageKit, PngSidesStopAtLibpngsLimit)
{
    std::vector<std::uint8_t> bytes;
    // Checks both sides of the limit: MaxPngSide must be accepted in either orientation, and
    // MaxPngSide + 1 refused.
    for (const std::int64_t side : {CRgbImage::MaxPngSide, CRgbImage::MaxPngSide + 1}) {
        SCOPED_TRACE(side);
        const bool fits = side <= CRgbImage::MaxPngSide;
        EXPECT_EQ(ImageEncoder::Accepts(ImageEncoder::Png, side, 1), fits);
        EXPECT_EQ(ImageEncoder::Accepts(ImageEncoder::Png, 1, side), fits);
        CRgbImage image;
        // Create accepts the over-limit width, so EncodePng is what refuses it, and Accepts must
        // predict that same answer.
        ASSERT_TRUE(image.Create(side, 1));
        EXPECT_EQ(ImageEncoder::EncodePng(image, bytes), fits);
    }
    auto wide = NewStore();
    Add(*wide, 0, 0, -200);
    // 7,000,001 positions of 10 pixels each make a width of over 70 million pixels, far past
    // MaxPngSide, so Build must refuse the store before allocating.
    Add(*wide, 0, 7000000, -200);
    CRgbImage image;
    const auto before = CRgbImage::AllocationCount();
    EXPECT_EQ(CDataOnlyImage::Build(*wide, Scale, ImageEncoder::Png, image), CDataOnlyImage::TooLarge);
    EXPECT_EQ(CRgbImage::AllocationCount(), before);
}
