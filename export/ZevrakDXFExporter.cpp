/*
 * Builds a DXF drawing from items collected in memory and writes it either to a stream or to a
 * file through SafeSave. The Add methods store items already turned by the axis mode and grow the
 * bounds by the untransformed coordinates. PrepareSave must run before writing: it adds the emblem
 * and widens flat bounds, and it sets markerSize, the size from which all entity sizes follow.
 * WriteDrawing then resets the handle counter and writes a header whose handle seed lies above
 * every handle. After that it writes the entity groups in a fixed order and ends with the objects
 * section. CountHandles mirrors that order entity by entity.
 */
#include "export/ZevrakDXFExporter.h"

#include "data/SafeSave.h"
#include "export/DxfBuildStamp.h"
#include "export/DxfLineWriter.h"
#include "platform/VectorState.h"
#include "streams/ZVArchive.h"

#include <QFile>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <locale>
#include <streambuf>

namespace {

// The first handle each drawing gives out; CountHandles is measured from it.
constexpr uint32_t kFirstHandle = 0xA0;
// Added to the estimate when the header's handle seed is computed.
constexpr int kSeedMargin = 50160;

} // namespace

int32_t DxfPoint::ParseColour(const std::string &colourText)
{
    // Empty text yields -1, which WriteColour treats as no colour and leaves out.
    if (colourText.empty())
        return -1;
    // Read as hexadecimal, stopping at the first non-hex character: "FF0000" gives 16711680, and
    // text without digits gives 0.
    return static_cast<int32_t>(std::strtoul(colourText.c_str(), nullptr, 16));
}

ZevrakDXFExporter::ZevrakDXFExporter(int mode) : fixAxesMode(mode)
{
    // Bounds start inverted, so the first Grow sets both min and max to that point.
    bounds.min.x = bounds.min.y = bounds.min.z = DBL_MAX;
    bounds.max.x = bounds.max.y = bounds.max.z = -DBL_MAX;
    // Runs after member initialisers, so the indicator layer exists from the start, with colour 0.
    SetLayerColor(indicatorLayerName, 0);
}

DxfPoint DxfTransformPoint(int mode, const DxfPoint &point)
{
    DxfPoint placed = point;
    const double x = point.x;
    const double y = point.y;
    // Mode 1 turns a quarter clockwise, 2 a half turn and 3 a quarter anticlockwise; 4 and 6
    // mirror on the two diagonals, 5 mirrors x and 7 mirrors y. For example, (2, 1) becomes (1,
    // -2) under mode 1 and (1, 2) under mode 4.
    switch (mode) {
    case 1:
        placed.x = y;
        placed.y = -x;
        break;
    case 2:
        placed.x = -x;
        placed.y = -y;
        break;
    case 3:
        placed.x = -y;
        placed.y = x;
        break;
    case 4:
        placed.x = y;
        placed.y = x;
        break;
    case 5:
        placed.x = -x;
        placed.y = y;
        break;
    case 6:
        placed.x = -y;
        placed.y = -x;
        break;
    case 7:
        placed.x = x;
        placed.y = -y;
        break;
    default: break;
    }
    return placed;
}

DxfTextItem DxfTransformText(int mode, const DxfTextItem &item)
{
    // Only x and y go through the transform; z and the texts are copied unchanged.
    const DxfPoint placed = DxfTransformPoint(mode, DxfPoint(item.x, item.y, item.z));
    DxfTextItem result = item;
    result.x = placed.x;
    result.y = placed.y;
    return result;
}

DxfPoint ZevrakDXFExporter::TransformPoint(const DxfPoint &point) const
{
    return DxfTransformPoint(fixAxesMode, point);
}

DxfTextItem ZevrakDXFExporter::TransformText(const DxfTextItem &item) const
{
    return DxfTransformText(fixAxesMode, item);
}

std::string FormatFixed3(double value)
{
    return DxfFixed(value, 3);
}

void ZevrakDXFExporter::Grow(double x, double y, double z)
{
    bounds.min.x = std::min(bounds.min.x, x);
    bounds.min.y = std::min(bounds.min.y, y);
    bounds.min.z = std::min(bounds.min.z, z);
    bounds.max.x = std::max(bounds.max.x, x);
    bounds.max.y = std::max(bounds.max.y, y);
    bounds.max.z = std::max(bounds.max.z, z);
}

int ZevrakDXFExporter::FindOrAddLayer(const std::string &name)
{
    // Linear search by exact name; a new layer is appended with colour 132, and existing indices
    // never change, so items can keep theirs.
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name)
            return static_cast<int>(i);
    layers.push_back(DxfLayer{name, 132});
    return static_cast<int>(layers.size() - 1);
}

void ZevrakDXFExporter::SetLayerColor(const std::string &name, int colour)
{
    // Creates the layer when it is missing, then sets its colour.
    layers[static_cast<std::size_t>(FindOrAddLayer(name))].colour = colour;
}

std::string ZevrakDXFExporter::GetLayerColorText(const std::string &name)
{
    // Also creates a missing layer, which is why this getter is not const.
    return std::to_string(layers[static_cast<std::size_t>(FindOrAddLayer(name))].colour);
}

std::string ZevrakDXFExporter::LayerName(int32_t index) const
{
    // An index outside the list falls back to "0", DXF's default layer.
    if (index < 0 || static_cast<std::size_t>(index) >= layers.size())
        return "0";
    return layers[static_cast<std::size_t>(index)].name;
}

std::string ZevrakDXFExporter::AffixedLayerName(int32_t index, const DxfLayerAffix &affix) const
{
    const std::string name = LayerName(index);
    if (affix.text.empty())
        return name;
    // Layer "Rebar" with affix text "X" gives "Rebar_X" when behind is set and "X_Rebar"
    // otherwise.
    return affix.behind ? name + "_" + affix.text : affix.text + "_" + name;
}

bool ZevrakDXFExporter::WritesPlainLayers() const
{
    // The unaffixed layer records are needed as soon as any one of the three item groups has no
    // affix.
    return polylineAffix.text.empty() || pointAffix.text.empty() || sharedAffix.text.empty();
}

bool ZevrakDXFExporter::LayerUsedBy(int32_t index, bool polylines, bool points) const
{
    if (polylines)
        for (const DxfPolyline &polyline : polylines3D)
            if (polyline.layer == index)
                return true;
    if (points)
        for (const DxfPoint &point : circlePoints)
            if (point.layer == index)
                return true;
    return false;
}

void ZevrakDXFExporter::AddText(double x, double y, const std::string &firstText, const std::string &secondText,
                                const std::string &layerName)
{
    DxfTextItem item;
    item.x = x;
    item.y = y;
    item.layer = FindOrAddLayer(layerName);
    item.firstText = firstText;
    item.secondText = secondText;
    textItems.push_back(TransformText(item));
    Grow(x, y, 0.0);
}

void ZevrakDXFExporter::AddQuad(const std::array<DxfPoint, 4> &corners, const std::string &text,
                                const std::string &layerName, const std::string &colourText)
{
    DxfQuad quad;
    quad.layer = FindOrAddLayer(layerName);
    quad.text = text;
    quad.colour = DxfPoint::ParseColour(colourText);
    quad.corners.reserve(4);
    for (const int i : {0, 1, 3, 2}) {
        const DxfPoint &given = corners[static_cast<std::size_t>(i)];
        DxfPoint corner(given.x, given.y, given.z);
        corner.layer = quad.layer;
        corner.size = 0.0;
        corner.depth = 0.0;
        quad.corners.push_back(TransformPoint(corner));
        Grow(given.x, given.y, 0.0);
    }
    quads.push_back(std::move(quad));
}

int ZevrakDXFExporter::EstimateHandleCount() const
{
    // A rough upper guess: 100 plus a fixed multiple for each item, with 4 per polyline point. It
    // is clamped below to INT32_MAX.
    long long count = 100;
    count += 5LL * static_cast<long long>(textItems.size());
    count += 8LL * static_cast<long long>(circlePoints.size());
    for (const auto *list : {&polylines3D, &linkPolylines})
        for (const DxfPolyline &polyline : *list)
            count += 4LL * static_cast<long long>(polyline.points.size()) + 5;
    count += 8LL * static_cast<long long>(layers.size());
    return static_cast<int>(std::min<long long>(count, INT32_MAX));
}

uint32_t ZevrakDXFExporter::CountHandles() const
{
    // The writer's layer records, then the PE_URL application record.
    uint64_t count = 0;
    if (WritesPlainLayers())
        for (const DxfLayer &layer : layers)
            count += layer.name != "ReportURL";
    count += 2; // ReportURL and the bounding-box layer
    const struct
    {
        const DxfLayerAffix *affix;
        bool polylines;
        bool points;
    } affixes[] = {{&polylineAffix, true, false}, {&pointAffix, false, true}, {&sharedAffix, true, true}};
    // Each affix with text adds one layer record for each layer that its item groups use. For
    // example, a polyline affix with 3 layers, 2 of them used by polylines, adds 2.
    for (const auto &entry : affixes)
        if (!entry.affix->text.empty())
            for (std::size_t i = 0; i < layers.size(); ++i)
                if (layers[i].name != "ReportURL" &&
                    LayerUsedBy(static_cast<int32_t>(i), entry.polylines, entry.points))
                    ++count;
    count += 1;

    // A quad is one SOLID, plus one MTEXT when it has text.
    for (const DxfQuad &quad : quads)
        count += quad.text.empty() ? 1 : 2;
    if (!noCornerCrosses)
        count += 8;
    // A text item is a square LWPOLYLINE and its MTEXT.
    count += 2 * textItems.size();
    // A circle point is CIRCLE and MTEXT; in 2-D two crossing LINEs are added.
    count += circlePoints.size() * (threeD ? 2 : 4);
    // An annotated point is two LWPOLYLINEs and its MTEXT, and a mark point below is the same.
    count += 3 * annotatedPoints.size();
    for (const DxfPolyline &polyline : polylines3D) {
        if (tubeMeshes && LayerName(polyline.layer) != "ReportURL") {
            const auto rings = TubeRings(polyline);
            if (rings.size() >= 2)
                count += (rings.size() - 1) * rings.front().size();
        } else {
            // POLYLINE, one VERTEX per point, SEQEND and the length MTEXT.
            count += polyline.points.size() + 3;
        }
    }
    count += 3 * markPoints.size();
    if (threeD)
        for (const DxfPolyline &polyline : linkPolylines)
            count += polyline.points.size() + 2;
    // Clamped so that kFirstHandle plus the count cannot wrap a uint32_t.
    return static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX - kFirstHandle));
}

void ZevrakDXFExporter::PrepareSave(bool tubes)
{
    // Kept for CountHandles and Write3DPolylines, which both choose between meshes and polylines
    // by it.
    tubeMeshes = tubes;
    // A writer without any item has bounds the other way round; it is saved
    // as a unit square at the origin.
    if (!(bounds.min.x <= bounds.max.x) && !(bounds.min.y <= bounds.max.y)) {
        bounds.min.x = bounds.min.y = bounds.min.z = 0.0;
        bounds.max.x = bounds.max.y = bounds.max.z = 0.0;
    }
    if (!noEmblem) {
        // Added before flat bounds are widened, so emblemScale depends on the bounds as the items
        // left them. The emblem's polylines also enter polylines3D and the handle count.
        AddEmblem();
        AddEmblemMark();
    }
    // A drawing of one text at (5, 5) ends with bounds 5..6 on both axes, so markerSize is 0.1 and
    // not 0.
    if (std::abs(bounds.max.x - bounds.min.x) < 0.01)
        bounds.max.x += 1.0;
    if (std::abs(bounds.max.y - bounds.min.y) < 0.01)
        bounds.max.y += 1.0;
    // A tenth of the shorter side: bounds 20 by 8 give 0.8.
    markerSize = std::min((bounds.max.x - bounds.min.x) * 0.1, (bounds.max.y - bounds.min.y) * 0.1);
}

void ZevrakDXFExporter::WriteDrawing(std::ostream &stream, bool imperial, const std::string &comment)
{
    CleanVectorState();
    DxfLineWriter out(stream);
    // Group 999 is a DXF comment, so the stamp does not affect the drawing.
    out.Line("999");
    std::string stamp = "ZevrakDXFExporter_" + DxfBuildDate() + "_ " + DxfBuildTime() + "(1.4.6)";
    if (!comment.empty())
        stamp += " " + comment;
    out.TextLine(stamp);

    // The counter is reset on each write, so saving the same writer again numbers the handles from
    // the same start.
    handleCounter = kFirstHandle;
    // The seed must lie above every handle of the file, also when the
    // drawing needs more than the estimate leaves room for.
    const long long estimatedSeed = static_cast<long long>(layers.size()) + EstimateHandleCount() + kSeedMargin;
    const long long countedSeed = static_cast<long long>(kFirstHandle) + CountHandles();
    const auto seed = static_cast<uint32_t>(std::min<long long>(std::max(estimatedSeed, countedSeed), UINT32_MAX));
    WriteTemplateSections(out, imperial, seed);

    // The groups must follow each other in this order, which CountHandles assumes, and each group
    // takes handles from the shared counter as it writes.
    WriteQuads(out);
    if (!noCornerCrosses)
        WriteBoundsCrosses(out);
    WriteTextItems(out);
    WriteCircles(out, imperial);
    WriteAnnotatedPoints(out, imperial);
    Write3DPolylines(out, imperial);
    WritePointMarks(out);
    if (threeD)
        WriteRezuPolylines(out);
    WriteObjectsSection(out);
    out.Finish();
}

int ZevrakDXFExporter::Save(std::ostream &out, bool imperial, const std::string &comment, bool tubes)
{
    PrepareSave(tubes);
    try {
        WriteDrawing(out, imperial, comment);
    } catch (const std::exception &) {
        std::cerr << "Error saving DXF content!" << std::endl;
        return -2;
    }
    return 0;
}

namespace {

std::string DrawingPath(const std::string &path)
{
    std::error_code error;
    // An empty path gives "export.dxf" in the working directory.
    if (path.empty() || path.back() == '/')
        return path + "export.dxf";
    // The error_code overload makes an unreadable path count as not a folder instead of throwing.
    if (std::filesystem::is_directory(path, error))
        return path + "/export.dxf";
    return path;
}

// Hands the drawing's bytes to the archive of a safe save. A stream only
// learns that writing failed; the archive's own failure (a full disk, say)
// is kept here so that the report can name it.
class ArchiveBuffer : public std::streambuf
{
public:
    // The buffer sets no put area, so every character goes straight to xsputn or overflow. The
    // archive is only referenced and must outlive the buffer.
    explicit ArchiveBuffer(StreamIO::CZVArchive &archive) : m_archive(archive) {}

    void RethrowFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

protected:
    std::streamsize xsputn(const char *bytes, std::streamsize count) override
    {
        // After the first failure every further write fails at once, so the first exception is the
        // one kept.
        if (m_failure)
            return 0;
        try {
            // Writes in pieces of at most 1 GiB so that each length fits the uint32_t cast; 3 GiB
            // goes out in three calls.
            constexpr std::streamsize Piece = std::streamsize{1} << 30;
            for (std::streamsize at = 0; at < count; at += Piece)
                m_archive.WriteBytes(bytes + at, static_cast<std::uint32_t>(std::min(Piece, count - at)));
        } catch (...) {
            // Any exception is stored, not thrown through the stream; returning 0 makes the stream
            // report a failed write.
            m_failure = std::current_exception();
            return 0;
        }
        return count;
    }

    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    StreamIO::CZVArchive &m_archive;
    std::exception_ptr m_failure;
};

} // namespace

int ZevrakDXFExporter::Save(const std::string &path, bool imperial, const std::string &comment, bool tubes,
                            FileException *failure)
{
    const std::string target = DrawingPath(path);
    PrepareSave(tubes);
    // The images go beside the drawing before SafeSave starts, so they are written even when the
    // drawing then fails.
    SaveRasterImage(target);
    CopyRasterImage(target);

    // The one safe way of saving: an old file stays until the drawing is
    // complete, a link keeps pointing at the drawing, and a killed save
    // leaves nothing behind for long.
    bool started = false;
    const bool saved = SafeSave::Save(
        QFile::decodeName(QByteArray::fromStdString(target)),
        [&](StreamIO::CZVArchive &archive) {
            // Tells whether the file could be opened at all: -1 when the callback never ran, -2
            // when writing failed in it.
            started = true;
            ArchiveBuffer buffer(archive);
            std::ostream out(&buffer);
            // The classic locale makes streamed numbers use a full stop, whatever the user's
            // locale.
            out.imbue(std::locale::classic());
            try {
                WriteDrawing(out, imperial, comment);
            } catch (const DxfWriteError &) {
                // The archive's stored exception is thrown in place of the DxfWriteError when
                // there is one, so SafeSave reports the real cause. Otherwise the DxfWriteError
                // goes on.
                buffer.RethrowFailure();
                throw;
            }
            return true;
        },
        failure);
    if (saved)
        return 0;
    std::cerr << "Error saving DXF content!" << std::endl;
    return started ? -2 : -1;
}
