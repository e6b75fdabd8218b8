/*
 * Checks how the DXF exporter places raster images: the world-file text written beside each image,
 * the base name taken from a path, and which image files land in the drawing's folder on save.
 * TenByFive is a placement 10 x 5 drawing units from (2,3) for a 1000 x 500 pixel image, so one
 * pixel spans 0.01 units either way.
 */
#include "DxfTestSupport.h"

#include "export/ZevrakDXFExporter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace DxfTest;

namespace {

// Corners run (2,3), (2,8), (12,8), (12,3): from the first corner up, across and back down.
DxfRasterPlacement TenByFive()
{
    DxfRasterPlacement placement;
    placement.corners[0] = DxfPoint(2, 3, 0);
    placement.corners[1] = DxfPoint(2, 8, 0);
    placement.corners[2] = DxfPoint(12, 8, 0);
    placement.corners[3] = DxfPoint(12, 3, 0);
    placement.pixelWidth = 1000;
    placement.pixelHeight = 500;
    return placement;
}

} // namespace

TEST(DxfRaster, WorldFilePlacesOnePixelOfTheLargerSide)
{
    // 10 units over 1000 pixels gives 0.01 per pixel, negated for the y step, with zero rotation
    // terms and then the first corner (2,3).
    EXPECT_EQ(DxfWorldFileText(TenByFive()), "0.010000\r\n0\r\n0\r\n-0.010000\r\n2.000000\r\n3.000000\r\n");
    // Either slash ends the folder and only the last extension is dropped; a bare name keeps its
    // extension.
    EXPECT_EQ(GetFileBaseName("/a/b/site.plan.png"), "site.plan");
    EXPECT_EQ(GetFileBaseName("c:\\x\\site"), "site");
    EXPECT_EQ(GetFileBaseName("site.png"), "site.png");
}

TEST(DxfRaster, ImagesLandInTheDrawingFolderUnderTheirOwnNames)
{
    // The drawing sits one folder below the root, so a file escaping upward would show up in the
    // root.
    const std::string root = KvTest::NewTempFolder(QStringLiteral("dxf")).toStdString();
    const std::string folder = root + "/drawing";
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(WriteFile(root + "/photo.jpg", "JPEG bytes"));

    ZevrakDXFExporter writer;
    writer.noEmblem = true;
    static_cast<DxfRasterPlacement &>(writer.rasterImage) = TenByFive();
    writer.rasterImage.fileName = "../../escape.png"; // only its last component counts
    writer.rasterImage.bytes = {'P', 'N', 'G'};
    DxfLinkedImage linked;
    static_cast<DxfRasterPlacement &>(linked) = TenByFive();
    linked.sourcePath = root + "/photo.jpg";
    writer.rasterImages.push_back(linked);
    linked.sourcePath = root + "/missing.jpg";
    writer.rasterImages.push_back(linked);
    // A source naming a folder is not copied.
    linked.sourcePath = root + "/..";
    writer.rasterImages.push_back(linked);
    ASSERT_EQ(writer.Save(folder + "/plan.dxf", false, "", false), 0);

    // Each image gets a world file whose extension is its own with the last letter replaced by
    // "w": .png to .pnw, .jpg to .jpw.
    EXPECT_EQ(ReadFile(folder + "/escape.png"), "PNG");
    EXPECT_EQ(ReadFile(folder + "/escape.pnw"), DxfWorldFileText(TenByFive()));
    EXPECT_EQ(ReadFile(folder + "/photo.jpg"), "JPEG bytes");
    EXPECT_EQ(ReadFile(folder + "/photo.jpw"), DxfWorldFileText(TenByFive()));
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.jpw"));
    EXPECT_FALSE(std::filesystem::exists(root + "/escape.png"));
    // plan.dxf, escape.png, escape.pnw, photo.jpg and photo.jpw make five; the missing and folder
    // sources add nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 5);

    // Refused names write nothing.
    ZevrakDXFExporter dots;
    dots.noEmblem = true;
    dots.rasterImage.fileName = "a/..";
    dots.rasterImage.bytes = {'x'};
    ASSERT_EQ(dots.Save(folder + "/dots.dxf", false, "", false), 0);
    // Only dots.dxf is added to the five files already there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 6);
}
