/*
 * Fills the DXF template. Head lines are copied through, and each placeholder line is replaced by
 * generated group-code pairs: the save note, extents, handle seed, units, and the layer and
 * application records. Every record written takes the next handle from NextHandle, so the order of
 * writing fixes the handles.
 */
#include "export/DxfBuildStamp.h"
#include "export/DxfFixedText.h"
#include "export/DxfLineWriter.h"
#include "export/ZevrakDXFExporter.h"

void ZevrakDXFExporter::WriteLayerRecord(DxfLineWriter &out, const std::string &name, std::string_view colour)
{
    // Writes one LAYER table record as group-code and value pairs, owned by handle 1, with flags
    // 0, the given colour and a Continuous line type.
    out.Pair("  0", "LAYER");
    out.Hex("  5", NextHandle());
    out.Pair("330", "1");
    out.Pair("100", "AcDbSymbolTableRecord");
    out.Pair("100", "AcDbLayerTableRecord");
    out.Text("  2", name);
    out.Pair(" 70", "0");
    out.Text(" 62", colour);
    out.Pair("6", "Continuous");
    out.Pair("370", "-3");
    out.Pair("390", "13");
    out.Pair("347", "21");
}

void ZevrakDXFExporter::WriteTemplateSections(DxfLineWriter &out, bool imperial, uint32_t handleSeed)
{
    // Lines without a placeholder name pass through unchanged. A placeholder this loop does not
    // recognise writes nothing.
    for (const std::string_view line : kv::dxf::HeadLines()) {
        const std::string_view part = kv::dxf::PlaceholderName(line);
        if (part.empty()) {
            out.Line(line);
            continue;
        }
        if (part == "LASTSAVEDBY") {
            out.Line("  1");
            out.TextLine("ZevrakDXFExporter " + DxfBuildDate() + " " + DxfBuildTime() +
                         ". FixAxesMode set to: " + std::to_string(fixAxesMode));
        } else if (part == "EXTMIN" || part == "EXTMAX") {
            const DxfPoint &corner = part == "EXTMIN" ? bounds.min : bounds.max;
            out.Real(" 10", corner.x);
            out.Real(" 20", corner.y);
            out.Real(" 30", corner.z);
        } else if (part == "HANDSEED") {
            out.Hex("  5", handleSeed);
        } else if (part == "INSUNITS") {
            // INSUNITS code 2 is feet and 6 is metres; a nonzero unitsOverride replaces both with
            // overrideUnitsCode.
            out.Int(" 70", unitsOverride != 0 ? overrideUnitsCode : (imperial ? 2 : 6));
        } else if (part == "LAYERS") {
            // ReportURL is skipped here because it is always written once just below, with colour
            // 132, whatever the layer list holds.
            if (WritesPlainLayers())
                for (std::size_t l = 0; l < layers.size(); ++l)
                    if (layers[l].name != "ReportURL")
                        WriteLayerRecord(out, layers[l].name, std::to_string(layers[l].colour));
            WriteLayerRecord(out, "ReportURL", "132");
            WriteLayerRecord(out, boundingBoxLayerName, "7");
            // Each affix with text adds one layer for every list layer that LayerUsedBy reports
            // for its kind. The order is polyline, then point, then shared.
            const auto writeAffixed = [&](const DxfLayerAffix &affix, bool polylines, bool points) {
                if (affix.text.empty())
                    return;
                for (std::size_t l = 0; l < layers.size(); ++l) {
                    if (layers[l].name == "ReportURL")
                        continue;
                    const auto index = static_cast<int32_t>(l);
                    if (LayerUsedBy(index, polylines, points))
                        WriteLayerRecord(out, AffixedLayerName(index, affix), std::to_string(layers[l].colour));
                }
            };
            writeAffixed(polylineAffix, true, false);
            writeAffixed(pointAffix, false, true);
            writeAffixed(sharedAffix, true, true);
        } else if (part == "PEURL") {
            out.Pair("  0", "APPID");
            out.Hex("  5", NextHandle());
            out.Pair("330", "3");
            out.Pair("100", "AcDbSymbolTableRecord");
            out.Pair("100", "AcDbRegAppTableRecord");
            out.Pair("  2", "PE_URL");
            out.Pair(" 70", "0");
        }
    }
}

void ZevrakDXFExporter::WriteObjectsSection(DxfLineWriter &out)
{
    for (const std::string_view line : kv::dxf::TailLines())
        out.Line(line);
}
