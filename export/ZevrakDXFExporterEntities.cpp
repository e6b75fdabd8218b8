/*
 * Writes each kind of DXF entity as group-code and value pairs through DxfLineWriter. Every entity
 * starts with WriteEntityHead, which takes the next handle from the shared counter, so
 * CountHandles must count these heads one for one. Sizes of marks, texts and circles follow from
 * markerSize together with textScale or markScale. The Vec3 helpers build cross-section rings
 * along a polyline, and WriteTubeMesh joins consecutive rings with 3DFACE entities.
 */
#include "export/DxfLineWriter.h"
#include "export/ZevrakDXFExporter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Longer texts are cut here and "..." is appended, making 1000 characters at most.
constexpr std::size_t kLongestText = 997;
// Length of each code 3 piece before the closing code 1 piece.
constexpr std::size_t kPiece = 250;

// A row per corner: codes 10/20/30 for the first point, 11/21/31 for the second, and so on.
const char *const kCornerCodes[4][3] = {{"10", "20", "30"}, {"11", "21", "31"}, {"12", "22", "32"}, {"13", "23", "33"}};

void WriteCorner(DxfLineWriter &out, int index, const DxfPoint &point)
{
    out.Real(kCornerCodes[index][0], point.x);
    out.Real(kCornerCodes[index][1], point.y);
    out.Real(kCornerCodes[index][2], point.z);
}

void WriteColour(DxfLineWriter &out, int32_t colour)
{
    // -1 marks "no colour"; anything else goes out as a true-colour integer under code 420.
    if (colour != -1)
        out.Int("420", colour);
}

struct Vec3
{
    double x, y, z;
    Vec3 operator+(const Vec3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double f) const { return {x * f, y * f, z * f}; }
    double Dot(const Vec3 &o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 Cross(const Vec3 &o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    Vec3 Unit() const
    {
        const double length = std::sqrt(Dot(*this));
        // A zero vector, from two equal points for instance, becomes the x axis, so callers always
        // get a unit vector.
        return length > 0.0 ? *this * (1.0 / length) : Vec3{1.0, 0.0, 0.0};
    }
};

Vec3 At(const DxfPoint &point)
{
    return {point.x, point.y, point.z};
}

// Two unit vectors perpendicular to the direction and to each other.
void MakeBasis(const Vec3 &direction, Vec3 &first, Vec3 &second)
{
    // Starts from an axis not close to the direction, then removes the part along the direction.
    // The direction must already be unit length, as all callers make it, so that both results are
    // unit vectors.
    Vec3 start = std::abs(direction.x) >= 0.9 ? Vec3{0.0, 1.0, 0.0} : Vec3{1.0, 0.0, 0.0};
    first = (start - direction * start.Dot(direction)).Unit();
    second = direction.Cross(first);
}

std::vector<DxfPoint> MakeCircleRing(const Vec3 &centre, const Vec3 &direction, double radius, int count)
{
    Vec3 u{}, v{};
    MakeBasis(direction, u, v);
    std::vector<DxfPoint> ring;
    for (int i = 0; i < count; ++i) {
        // Sixteen points are 22.5° apart; four are 90° apart.
        const double angle = 2.0 * M_PI * i / count;
        const Vec3 p = centre + u * (radius * std::cos(angle)) + v * (radius * std::sin(angle));
        ring.emplace_back(p.x, p.y, p.z);
    }
    return ring;
}

std::vector<DxfPoint> MakeRectangleRing(const Vec3 &centre, const Vec3 &direction, double height, double width)
{
    Vec3 u{}, v{};
    MakeBasis(direction, u, v);
    const double h = height / 2.0;
    const double w = width / 2.0;
    std::vector<DxfPoint> ring;
    // Corners go round the rectangle in order, so consecutive corners share an edge of the tube
    // face.
    for (const auto &[a, b] : {std::pair{-h, -w}, std::pair{h, -w}, std::pair{h, w}, std::pair{-h, w}}) {
        const Vec3 p = centre + u * a + v * b;
        ring.emplace_back(p.x, p.y, p.z);
    }
    return ring;
}

} // namespace

std::optional<double> ZevrakDXFExporter::ZIfThreeD(double z) const
{
    // 2-D drawings leave z out of labels.
    return threeD ? std::optional<double>(z) : std::nullopt;
}

void ZevrakDXFExporter::WriteEntityHead(DxfLineWriter &out, std::string_view type, std::string_view layer)
{
    out.Pair("0", type);
    // The handle is written as hexadecimal under code 5.
    out.Hex("5", NextHandle());
    out.Pair("330", "17");
    out.Pair("100", "AcDbEntity");
    out.Text("8", layer);
}

void ZevrakDXFExporter::WriteSplitText(DxfLineWriter &out, std::string text)
{
    if (text.size() > kLongestText) {
        text.resize(kLongestText);
        text += "...";
    }
    // A 600-character text gives 2 pieces: the loop writes 250 characters under code 3 and the
    // other 350 under code 1. Below 500 characters, everything goes under code 1.
    const std::size_t pieces = text.size() / kPiece;
    std::size_t start = 0;
    if (pieces > 1)
        for (; start < (pieces - 1) * kPiece; start += kPiece)
            out.Text("3", std::string_view(text).substr(start, kPiece));
    out.Text("1", std::string_view(text).substr(start));
}

void ZevrakDXFExporter::WriteMText(DxfLineWriter &out, std::string_view layer, double x, double y,
                                   std::optional<double> z, const std::string &text)
{
    WriteEntityHead(out, "MTEXT", layer);
    out.Pair("100", "AcDbMText");
    out.Real("10", x);
    out.Real("20", y);
    if (z)
        out.Real("30", *z);
    out.Pair("71", "4");
    // Label height is 5 % of markerSize, scaled by textScale.
    out.Real("40", markerSize * 0.05 * textScale);
    out.Pair("41", "8.0");
    WriteSplitText(out, text);
    out.Pair("7", "OpenSans");
}

void ZevrakDXFExporter::WriteQuads(DxfLineWriter &out)
{
    const double h = markerSize * 0.05 * textScale;
    for (const DxfQuad &quad : quads) {
        const std::string layer = LayerName(quad.layer);
        WriteEntityHead(out, "SOLID", layer);
        WriteColour(out, quad.colour);
        out.Pair("100", "AcDbTrace");
        // Stored corners are in SOLID order, 0, 1, 3, 2 of the given ones, since SOLID draws its
        // third and fourth corners crosswise.
        for (std::size_t i = 0; i < quad.corners.size() && i < 4; ++i)
            WriteCorner(out, static_cast<int>(i), quad.corners[i]);
        if (quad.text.empty())
            continue;
        // Moved left by half the text's width, so that a short text stands
        // in the middle of its cell.
        const double k = static_cast<double>(std::min<std::size_t>(quad.text.size(), 20));
        // Stored corners 0 and 3 are given corners 0 and 2, so their midpoint is the quad's
        // middle.
        const double cx = (quad.corners[0].x + quad.corners[3].x) / 2.0;
        const double cy = (quad.corners[0].y + quad.corners[3].y) / 2.0;
        WriteEntityHead(out, "MTEXT", layer);
        out.Pair("72", "1");
        out.Pair("73", "0");
        out.Pair("420", "00000000");
        out.Pair("100", "AcDbMText");
        out.Real("10", cx - h * k * 0.5);
        out.Real("20", cy);
        out.Pair("30", "0.0");
        out.Real("40", h);
        out.Pair("71", "4");
        out.Pair("41", "8.0");
        out.Text("1", quad.text);
        out.Pair("7", "OpenSans");
    }
}

void ZevrakDXFExporter::WriteLine(DxfLineWriter &out, const DxfPoint &from, const DxfPoint &to)
{
    WriteEntityHead(out, "LINE", boundingBoxLayerName);
    out.Pair("100", "AcDbLine");
    WriteCorner(out, 0, from);
    WriteCorner(out, 1, to);
}

void ZevrakDXFExporter::WriteBoundsCrosses(DxfLineWriter &out)
{
    // Half the length of each cross arm.
    const double d = markerSize * 0.5 * markScale;
    const double z = threeD ? bounds.min.z : 0.0;
    // Four corners, two lines each: the eight handles CountHandles adds.
    for (const double x : {bounds.min.x, bounds.max.x})
        for (const double y : {bounds.min.y, bounds.max.y}) {
            WriteLine(out, DxfPoint(x - d, y, z), DxfPoint(x + d, y, z));
            WriteLine(out, DxfPoint(x, y - d, z), DxfPoint(x, y + d, z));
        }
}

void ZevrakDXFExporter::WriteTextItems(DxfLineWriter &out)
{
    // Half the side of the square drawn at each text item.
    const double s = markerSize * 0.1 * markScale;
    for (const DxfTextItem &item : textItems) {
        WriteEntityHead(out, "LWPOLYLINE", LayerName(item.layer));
        out.Pair("100", "AcDbPolyline");
        out.Pair("90", "5");
        out.Pair("70", "0");
        if (threeD)
            out.Real("38", item.z);
        // Five vertices, the last repeating the first, which closes the square while flag 70 stays
        // 0 (open).
        for (const auto &[dx, dy] : {std::pair{-s, -s}, {s, -s}, {s, s}, {-s, s}, {-s, -s}}) {
            out.Real("10", item.x + dx);
            out.Real("20", item.y + dy);
        }
        // "\\P" is MTEXT's paragraph break, so the two texts stand on separate lines.
        WriteMText(out, AffixedLayerName(item.layer, sharedAffix), item.x + markerSize * 0.2 * textScale, item.y,
                   ZIfThreeD(item.z), item.firstText + "\\P" + item.secondText);
    }
}

std::string ZevrakDXFExporter::PointLabel(const DxfPoint &point, bool imperial) const
{
    // With extendedLabels, override code 2 alone chooses feet and the imperial argument is
    // ignored.
    bool feet = imperial;
    if (extendedLabels)
        feet = overrideUnitsCode == 2;
    const auto value = [&](double metres, double factor) {
        return feet ? FormatFixed3(metres * factor) + " ft" : FormatFixed3(metres) + " m";
    };
    std::string label;
    const auto add = [&label](const std::string &line) {
        if (!label.empty())
            label += "\\P";
        label += line;
    };
    if (!markLabelOff)
        add("H " + value(point.z - point.depth, 3.2808));
    // \U+2193 and \U+2205 are MTEXT Unicode escapes; a negative size gives no diameter line, or
    // "N.A." with extendedLabels.
    add("\\U+2193 " + value(-point.depth, 3.28084));
    if (point.size >= 0.0)
        add("\\U+2205 " + (point.rectangular ? value(point.size, 3.28084) + " x " + value(point.size, 3.28084)
                                             : value(point.size, 3.28084)));
    else if (extendedLabels)
        add("\\U+2205 N.A.");
    if (!point.text.empty())
        add(point.text);
    return label;
}

void ZevrakDXFExporter::WriteCircles(DxfLineWriter &out, bool imperial)
{
    for (const DxfPoint &point : circlePoints) {
        const std::string layer = AffixedLayerName(point.layer, pointAffix);
        WriteEntityHead(out, "CIRCLE", layer);
        WriteColour(out, point.colour);
        out.Pair("100", "AcDbCircle");
        out.Real("10", point.x);
        out.Real("20", point.y);
        double z = point.depth;
        if (threeD)
            z = imperial ? point.z - point.depth * 3.28084 : point.z;
        out.Real("30", z);
        out.Real("40", markerSize * circleFactor * markScale);
        if (!threeD) {
            // The endpoints lie r√2 = circleFactor × markerSize × textScale from the centre, so
            // the cross meets the circle whenever textScale equals markScale.
            const double r = circleFactor / std::sqrt(2.0) * markerSize * textScale;
            for (const double sign : {1.0, -1.0}) {
                WriteEntityHead(out, "LINE", layer);
                out.Pair("100", "AcDbLine");
                WriteCorner(out, 0, DxfPoint(point.x - r, point.y - sign * r, point.depth));
                WriteCorner(out, 1, DxfPoint(point.x + r, point.y + sign * r, point.depth));
            }
        }
        WriteMText(out, layer, point.x + markerSize * 0.25 * textScale, point.y, ZIfThreeD(point.z),
                   PointLabel(point, imperial));
    }
}

void ZevrakDXFExporter::WriteAnnotatedPoints(DxfLineWriter &out, bool imperial)
{
    const double s = markerSize * 0.1 * markScale;
    for (const DxfPoint &point : annotatedPoints) {
        const std::string layer = AffixedLayerName(point.layer, pointAffix);
        using Path = std::initializer_list<std::pair<double, double>>;
        // A closed square, then a closed bow-tie through the diagonals; each path is its own
        // LWPOLYLINE with one handle.
        for (const Path &path :
             {Path{{-s, -s}, {s, -s}, {s, s}, {-s, s}, {-s, -s}}, Path{{-s, -s}, {s, s}, {-s, s}, {s, -s}}}) {
            WriteEntityHead(out, "LWPOLYLINE", layer);
            WriteColour(out, point.colour);
            out.Pair("100", "AcDbPolyline");
            out.Int("90", static_cast<long long>(path.size()));
            out.Pair("70", "1");
            out.Real("38", point.z - point.depth);
            for (const auto &[dx, dy] : path) {
                out.Real("10", point.x + dx);
                out.Real("20", point.y + dy);
            }
        }
        WriteMText(out, layer, point.x + markerSize * 0.25 * textScale, point.y, ZIfThreeD(point.z),
                   PointLabel(point, imperial));
    }
}

void ZevrakDXFExporter::WritePolylineVertices(DxfLineWriter &out, const DxfPolyline &polyline, std::string_view layer)
{
    // Polylines on ReportURL carry the hyperlink as PE_URL extended data.
    const bool linked = LayerName(polyline.layer) == "ReportURL";
    WriteEntityHead(out, "POLYLINE", layer);
    WriteColour(out, polyline.colour);
    out.Pair("100", "AcDb3dPolyline");
    out.Pair("66", "1");
    // An empty polyline puts its head at the default point, not at a vertex.
    WriteCorner(out, 0, polyline.points.empty() ? DxfPoint() : polyline.points.front());
    out.Pair("70", "8");
    if (linked) {
        out.Pair("1001", "PE_URL");
        out.Text("1000", hyperlink);
    }
    for (const DxfPoint &point : polyline.points) {
        WriteEntityHead(out, "VERTEX", layer);
        out.Pair("100", "AcDbVertex");
        out.Pair("100", "AcDb3dPolylineVertex");
        out.Pair("70", "32");
        WriteCorner(out, 0, point);
        out.Pair("40", "5.0");
        out.Pair("41", "0.1");
    }
    // SEQEND ends the vertex list and takes its own handle.
    WriteEntityHead(out, "SEQEND", layer);
}

void ZevrakDXFExporter::Write3DPolylines(DxfLineWriter &out, bool imperial)
{
    for (const DxfPolyline &polyline : polylines3D) {
        const bool linked = LayerName(polyline.layer) == "ReportURL";
        if (tubeMeshes && !linked) {
            WriteTubeMesh(out, polyline);
            continue;
        }
        const std::string layer = linked ? LayerName(polyline.layer) : AffixedLayerName(polyline.layer, polylineAffix);
        WritePolylineVertices(out, polyline, layer);
        double length = 0.0;
        // Sums 3-D segment lengths: (0,0,0), (3,4,0), (3,4,12) gives 5 + 12 = 17.
        for (std::size_t i = 1; i < polyline.points.size(); ++i)
            length += std::sqrt((At(polyline.points[i]) - At(polyline.points[i - 1]))
                                    .Dot(At(polyline.points[i]) - At(polyline.points[i - 1])));
        // labelUnits lets override code 2 choose feet, as extendedLabels does for point labels.
        const bool feet = labelUnits ? overrideUnitsCode == 2 : imperial;
        std::string label = "L " + (feet ? FormatFixed3(length * 3.28084) + " ft" : FormatFixed3(length) + " m");
        if (!polyline.text.empty())
            label = polyline.text + "\\P" + label;
        const DxfPoint at = polyline.points.empty() ? DxfPoint() : polyline.points.front();
        WriteMText(out, layer, at.x + markerSize * 0.25 * textScale, at.y, ZIfThreeD(at.z), label);
    }
}

void ZevrakDXFExporter::WritePointMarks(DxfLineWriter &out)
{
    const double a = markerSize * 0.2 * markScale;
    for (const DxfPoint &point : markPoints) {
        const std::string layer = LayerName(point.layer);
        using Ends = std::pair<std::pair<double, double>, std::pair<double, double>>;
        for (const Ends &ends : {Ends{{-a, 0.0}, {a, 0.0}}, Ends{{0.0, a}, {0.0, -a}}}) {
            WriteEntityHead(out, "LWPOLYLINE", layer);
            WriteColour(out, point.colour);
            out.Pair("100", "AcDbPolyline");
            out.Pair("90", "2");
            out.Pair("70", "0");
            out.Real("10", point.x + ends.first.first);
            out.Real("20", point.y + ends.first.second);
            out.Real("10", point.x + ends.second.first);
            out.Real("20", point.y + ends.second.second);
        }
        // z is passed as 0.0, so the mark's label carries z even in 2-D.
        WriteMText(out, layer, point.x + markerSize * 0.1 * textScale, point.y - markerSize * 0.1 * textScale, 0.0,
                   point.text);
    }
}

void ZevrakDXFExporter::WriteRezuPolylines(DxfLineWriter &out)
{
    for (const DxfPolyline &polyline : linkPolylines) {
        const bool linked = LayerName(polyline.layer) == "ReportURL";
        WritePolylineVertices(out, polyline,
                              linked ? LayerName(polyline.layer) : AffixedLayerName(polyline.layer, sharedAffix));
    }
}

std::vector<std::vector<DxfPoint>> ZevrakDXFExporter::TubeRings(const DxfPolyline &polyline) const
{
    std::vector<std::vector<DxfPoint>> rings;
    const auto &points = polyline.points;
    // Fewer than two points give no rings, hence no faces and no handles.
    if (points.size() < 2)
        return rings;
    // Radius and height come from the first point and apply along the whole tube.
    const double r = points.front().size / 2.0;
    const double height = points.front().height;
    const auto ring = [&](const Vec3 &centre, const Vec3 &direction, bool first) {
        // A square tube starts with a 4-point circle and continues with rectangles.
        if (polyline.squareTube && !first)
            return MakeRectangleRing(centre, direction, height, r);
        return MakeCircleRing(centre, direction, r, polyline.squareTube ? 4 : 16);
    };
    rings.push_back(ring(At(points[0]), (At(points[1]) - At(points[0])).Unit(), true));
    // Each inner point gets a ring on the incoming direction, then three rings blended 25, 50 and
    // 75 % towards the outgoing one to smooth the bend. The last point gets only its incoming
    // ring, so three points give 6 rings.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vec3 in = (At(points[i]) - At(points[i - 1])).Unit();
        rings.push_back(ring(At(points[i]), in, false));
        if (i + 1 < points.size()) {
            const Vec3 outgoing = (At(points[i + 1]) - At(points[i])).Unit();
            for (const double f : {0.25, 0.5, 0.75})
                rings.push_back(ring(At(points[i]), (in * (1.0 - f) + outgoing * f).Unit(), false));
        }
    }
    return rings;
}

void ZevrakDXFExporter::WriteTubeMesh(DxfLineWriter &out, const DxfPolyline &polyline)
{
    const auto rings = TubeRings(polyline);
    const std::string layer = AffixedLayerName(polyline.layer, polylineAffix);
    for (std::size_t k = 1; k < rings.size(); ++k) {
        const auto &a = rings[k - 1];
        const auto &b = rings[k];
        const std::size_t n = std::min(a.size(), b.size());
        // Each face joins corners j and j+1 of one ring to the same corners of the next, wrapping
        // at the end. Clamping with n keeps indices into the next ring in range when the two rings
        // differ in size.
        for (std::size_t j = 0; j < a.size(); ++j) {
            const std::size_t next = (j + 1) % a.size();
            WriteEntityHead(out, "3DFACE", layer);
            out.Pair("100", "AcDbFace");
            WriteCorner(out, 0, a[j]);
            WriteCorner(out, 1, a[next]);
            WriteCorner(out, 2, b[std::min(next, n - 1)]);
            WriteCorner(out, 3, b[std::min(j, n - 1)]);
            WriteColour(out, polyline.colour);
        }
    }
}
