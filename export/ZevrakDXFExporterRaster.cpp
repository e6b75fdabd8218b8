/*
 * Writes a drawing's raster images beside the exported DXF file, each with a six-line world file
 * that places it in drawing coordinates. SaveRasterImage writes one embedded image from its bytes,
 * and CopyRasterImage copies each readable linked image from its source path. Both cut the image
 * name down to its last component and put the image in the drawing's folder. Then WriteWorldFile
 * writes the world file, and every file goes through SafeSave::Save.
 */
#include "data/SafeSave.h"
#include "export/DxfLineWriter.h"
#include "export/ZevrakDXFExporter.h"
#include "streams/ZVArchive.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>

namespace {

// The folder of the drawing, or empty when the path names none.
std::string DrawingFolder(const std::string &drawingPath, bool &hasFolder)
{
    // A '/' anywhere takes priority over backslashes. "C:\a\plan.dxf" has no '/', so the cut falls
    // at the last backslash and the folder is "C:\a".
    std::size_t cut = drawingPath.rfind('/');
    if (cut == std::string::npos)
        cut = drawingPath.rfind('\\');
    hasFolder = cut != std::string::npos;
    return hasFolder ? drawingPath.substr(0, cut) : std::string();
}

// The last component of an image name; empty when it names no file of its
// own, so that no image is ever written outside the drawing's folder.
std::string ImageFileName(const std::string &name)
{
    // Either separator counts, so "img/../x.png" gives "x.png" and a bare ".." gives empty.
    const std::size_t cut = name.find_last_of("/\\");
    std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
    if (file == "." || file == "..")
        return {};
    return file;
}

std::string ImagePath(const std::string &drawingPath, const std::string &fileName)
{
    bool hasFolder = false;
    const std::string folder = DrawingFolder(drawingPath, hasFolder);
    return hasFolder ? folder + "/" + fileName : fileName;
}

std::string WorldFilePath(std::string imagePath)
{
    // Only the final character is replaced, so "plan.png" becomes "plan.pnw". The path must not be
    // empty, which holds for both callers because the file name is checked first.
    imagePath.back() = 'w';
    return imagePath;
}

// Writes through the program's one safe way of saving a file.
bool SaveSafely(const std::string &path, const std::function<bool(StreamIO::CZVArchive &)> &write)
{
    return SafeSave::Save(QFile::decodeName(QByteArray::fromStdString(path)), write);
}

void WriteAll(StreamIO::CZVArchive &archive, const char *bytes, std::size_t count)
{
    // Pieces of 1 GiB keep each count within the uint32_t that WriteBytes takes, so a 3 GiB buffer
    // takes three writes.
    constexpr std::size_t Piece = std::size_t{1} << 30;
    for (std::size_t at = 0; at < count; at += Piece)
        archive.WriteBytes(bytes + at, static_cast<std::uint32_t>(std::min(Piece, count - at)));
}

bool Readable(const std::string &path)
{
    std::ifstream probe(path, std::ios::binary);
    return probe.good();
}

} // namespace

std::string GetFileBaseName(const std::string &path)
{
    // A backslash is tried first. A path with no separator comes back whole, extension included,
    // while "C:\d\plan.dxf" gives "plan".
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind('/');
    if (cut == std::string::npos)
        return path;
    std::string name = path.substr(cut + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

bool CopyFileStream(const std::string &sourcePath, const std::string &destinationPath)
{
    std::ifstream source(sourcePath, std::ios::binary);
    if (!source)
        return false;
    // Starts at 1 MiB and halves after each failed allocation, so the copy uses whatever buffer
    // fits. It returns false only if not even one byte can be allocated.
    std::size_t size = 1 << 20;
    std::unique_ptr<char[]> buffer;
    while (!buffer && size > 0) {
        buffer.reset(new (std::nothrow) char[size]);
        if (!buffer)
            size /= 2;
    }
    if (!buffer)
        return false;
    return SaveSafely(destinationPath, [&](StreamIO::CZVArchive &archive) {
        // Each pass writes gcount bytes, so the last short read is kept. Returning eof() makes any
        // stop other than reaching the end fail the save.
        while (source.good()) {
            source.read(buffer.get(), static_cast<std::streamsize>(size));
            WriteAll(archive, buffer.get(), static_cast<std::size_t>(source.gcount()));
        }
        return source.eof();
    });
}

std::string DxfWorldFileText(const DxfRasterPlacement &placement)
{
    // The larger side of the corner box, divided by the larger pixel dimension, gives one square
    // pixel size: a 200 by 100 box over 400 by 200 pixels gives 0.5. The lines follow world-file
    // order: x size, two zero rotations, negative y size, then corners[0] as the origin.
    const double extent =
        std::max(placement.corners[2].x - placement.corners[0].x, placement.corners[2].y - placement.corners[0].y);
    const double pixel = extent / std::max(placement.pixelWidth, placement.pixelHeight);
    std::string text;
    for (const std::string &line : {DxfFixed(pixel, 6), std::string("0"), std::string("0"), DxfFixed(-pixel, 6),
                                    DxfFixed(placement.corners[0].x, 6), DxfFixed(placement.corners[0].y, 6)})
        text += line + "\r\n";
    return text;
}

void ZevrakDXFExporter::WriteWorldFile(const std::string &imagePath, const DxfRasterPlacement &placement) const
{
    const std::string text = DxfWorldFileText(placement);
    SaveSafely(WorldFilePath(imagePath), [&](StreamIO::CZVArchive &archive) {
        WriteAll(archive, text.data(), text.size());
        return true;
    });
}

void ZevrakDXFExporter::SaveRasterImage(const std::string &drawingPath)
{
    if (rasterImage.fileName.empty())
        return;
    const std::string fileName = ImageFileName(rasterImage.fileName);
    if (fileName.empty())
        return;
    const std::string imagePath = ImagePath(drawingPath, fileName);
    std::printf("Saving image at path: %s\n", imagePath.c_str());
    SaveSafely(imagePath, [&](StreamIO::CZVArchive &archive) {
        WriteAll(archive, rasterImage.bytes.data(), rasterImage.bytes.size());
        return true;
    });
    WriteWorldFile(imagePath, rasterImage);
}

void ZevrakDXFExporter::CopyRasterImage(const std::string &drawingPath)
{
    for (const DxfLinkedImage &image : rasterImages) {
        const std::string fileName = ImageFileName(image.sourcePath);
        if (fileName.empty() || !Readable(image.sourcePath))
            continue;
        const std::string destination = ImagePath(drawingPath, fileName);
        std::printf("Saving image at path: %s\n", destination.c_str());
        // With an error_code, a destination that does not exist yet makes equivalent return false
        // instead of throwing.
        std::error_code error;
        // An image already in the drawing's folder is not copied onto itself.
        const bool same = std::filesystem::equivalent(image.sourcePath, destination, error);
        // The world file is written both for an image already in place and for one copied
        // successfully. A failed copy gets none.
        if (same || CopyFileStream(image.sourcePath, destination))
            WriteWorldFile(destination, image);
    }
}
