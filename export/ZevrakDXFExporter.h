#pragma once

#include "export/DxfRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class DxfLineWriter;
class FileException;

// Collects the items of one drawing in memory and writes them as an ASCII DXF
// file of release 2013 ("AC1027"). A writer is built, filled, saved once and
// thrown away: saving adds the emblem, widens degenerate bounds and uses the
// handle counter.
class ZevrakDXFExporter
{
public:
    explicit ZevrakDXFExporter(int fixAxesMode = 0);

    // Items. Bounds grow by the coordinates as given, before the axis
    // transform, and by z 0.
    void AddText(double x, double y, const std::string &firstText, const std::string &secondText,
                 const std::string &layerName);
    void AddQuad(const std::array<DxfPoint, 4> &corners, const std::string &text, const std::string &layerName,
                 const std::string &colourText);

    int FindOrAddLayer(const std::string &name);
    void SetLayerColor(const std::string &name, int colour);
    std::string GetLayerColorText(const std::string &name);

    // Writes the drawing to path: 0 when written, -1 when the file cannot be
    // made, -2 when writing fails; `failure` (when given) receives why. The
    // drawing is saved as every file of the program is (SafeSave): an
    // earlier file at the path stays as it was until the drawing is
    // complete. A path naming a folder, or ending in '/', gets "export.dxf"
    // appended.
    int Save(const std::string &path, bool imperial, const std::string &comment, bool tubes,
             FileException *failure = nullptr);
    // The same drawing into any stream: 0, or -2 when the stream fails.
    int Save(std::ostream &out, bool imperial, const std::string &comment, bool tubes);

    // The handle estimate the header's seed is built on.
    int EstimateHandleCount() const;
    // The exact number of handles the next save takes from the counter.
    uint32_t CountHandles() const;

    void AddEmblem();
    void AddEmblemMark();

    void WriteTemplateSections(DxfLineWriter &out, bool imperial, uint32_t handleSeed);
    static void WriteObjectsSection(DxfLineWriter &out);

    void WriteQuads(DxfLineWriter &out);
    void WriteBoundsCrosses(DxfLineWriter &out);
    void WriteTextItems(DxfLineWriter &out);
    void WriteCircles(DxfLineWriter &out, bool imperial);
    void WriteAnnotatedPoints(DxfLineWriter &out, bool imperial);
    void Write3DPolylines(DxfLineWriter &out, bool imperial);
    void WritePointMarks(DxfLineWriter &out);
    void WriteRezuPolylines(DxfLineWriter &out);
    void WriteTubeMesh(DxfLineWriter &out, const DxfPolyline &polyline);

    // Raster images beside the drawing, each with its world file. They report
    // nothing; an image that cannot be read or written is left out.
    void SaveRasterImage(const std::string &drawingPath);
    void CopyRasterImage(const std::string &drawingPath);

    DxfPoint TransformPoint(const DxfPoint &point) const;
    DxfTextItem TransformText(const DxfTextItem &item) const;

    // Item lists; only texts and quads are filled by this program.
    std::vector<DxfTextItem> textItems;
    std::vector<DxfPoint> circlePoints;
    std::vector<DxfPoint> annotatedPoints;
    std::vector<DxfPolyline> polylines3D;
    std::vector<DxfQuad> quads;
    std::vector<DxfPolyline> linkPolylines;
    std::vector<DxfPoint> markPoints;
    std::vector<DxfLayer> layers;
    DxfBounds bounds;
    DxfLayerAffix polylineAffix; // layers of the 3-D polylines
    DxfLayerAffix pointAffix;    // layers of the circle and annotated points
    DxfLayerAffix sharedAffix;   // both, and the labels
    double markerSize = 0.0;
    double textScale = 1.0;
    double markScale = 1.0;
    DxfAttachedImage rasterImage;
    std::string indicatorLayerName = "Indicators";
    uint32_t handleCounter = 1;
    double emblemScale = 0.0;
    double emblemMinX = 0.0;
    double emblemMinY = 0.0;
    std::string hyperlink;
    double circleFactor = 0.2;
    std::vector<DxfLinkedImage> rasterImages;
    std::string boundingBoxLayerName = "BoundingBox";
    bool threeD = false;
    int32_t unitsOverride = 0;
    int32_t fixAxesMode = 0;
    bool markLabelOff = false;
    int32_t overrideUnitsCode = 0;
    bool extendedLabels = false;
    bool labelUnits = false;
    bool noEmblem = false;
    bool noCornerCrosses = false;
    bool tubeMeshes = false;

private:
    void Grow(double x, double y, double z);
    void PrepareSave(bool tubes);
    void WriteDrawing(std::ostream &out, bool imperial, const std::string &comment);
    void WriteEntityHead(DxfLineWriter &out, std::string_view type, std::string_view layer);
    void WriteLine(DxfLineWriter &out, const DxfPoint &from, const DxfPoint &to);
    void WriteLayerRecord(DxfLineWriter &out, const std::string &name, std::string_view colour);
    // The label MTEXT of the further writers; z is written when given.
    void WriteMText(DxfLineWriter &out, std::string_view layer, double x, double y, std::optional<double> z,
                    const std::string &text);
    std::optional<double> ZIfThreeD(double z) const;
    void WriteSplitText(DxfLineWriter &out, std::string text);
    void WritePolylineVertices(DxfLineWriter &out, const DxfPolyline &polyline, std::string_view layer);
    std::string PointLabel(const DxfPoint &point, bool imperial) const;
    std::string LayerName(int32_t index) const;
    bool WritesPlainLayers() const;
    bool LayerUsedBy(int32_t index, bool polylines, bool points) const;
    std::string AffixedLayerName(int32_t index, const DxfLayerAffix &affix) const;
    std::vector<std::vector<DxfPoint>> TubeRings(const DxfPolyline &polyline) const;
    void WriteWorldFile(const std::string &imagePath, const DxfRasterPlacement &placement) const;
    void PlaceEmblemPoints(DxfPolyline &polyline) const;
    uint32_t NextHandle() { return handleCounter++; }
};

// (x, y) turned or mirrored by the axis mode; 0 and values outside 1..7 keep
// it. z and every other field stay.
DxfPoint DxfTransformPoint(int fixAxesMode, const DxfPoint &point);
DxfTextItem DxfTransformText(int fixAxesMode, const DxfTextItem &item);

// Fixed notation with three decimals and a full stop.
std::string FormatFixed3(double value);

// The file name of a path without its extension; a path without any
// separator is returned whole.
std::string GetFileBaseName(const std::string &path);

// Copies a file byte for byte; true when all of the source reached the
// destination.
bool CopyFileStream(const std::string &sourcePath, const std::string &destinationPath);

// The world file of an image: pixel size, two zero rotation terms, negative
// pixel size and the reference corner, each line ending in CR LF.
std::string DxfWorldFileText(const DxfRasterPlacement &placement);

// The emblem outlines in their own units: 517 and 51 points.
void GetEmblemOutline(DxfPolyline &polyline);
void GetEmblemMarkOutline(DxfPolyline &polyline);
