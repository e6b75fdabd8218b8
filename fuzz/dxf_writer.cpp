// A DXF writer filled with arbitrary texts, layer names, coordinates (NaN and
// infinities included) and switches, saved into memory. The output must read
// back as code/value line pairs ending in EOF, and the handles the writer
// numbers must run on without gaps and stay below the header's seed.
#include "export/ZevrakDXFExporter.h"

#include "FuzzBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The length byte % 40 gives 0 to 39 characters, fewer if the bytes run out. Any byte value,
// including CR, LF and NUL, can appear in the text.
std::string TakeText(FuzzBytes &bytes)
{
    const std::size_t length = bytes.Take<std::uint8_t>() % 40;
    std::string text;
    for (std::size_t i = 0; i < length && !bytes.Empty(); ++i)
        text += static_cast<char>(bytes.Take<std::uint8_t>());
    return text;
}

// The layer name goes through FindOrAddLayer, so each point taken may add a new layer to the
// writer before the point itself is stored.
DxfPoint TakePoint(ZevrakDXFExporter &writer, FuzzBytes &bytes)
{
    DxfPoint point(bytes.Take<double>(), bytes.Take<double>(), bytes.Take<double>());
    point.layer = writer.FindOrAddLayer(TakeText(bytes));
    point.size = bytes.Take<double>();
    point.depth = bytes.Take<double>();
    point.text = TakeText(bytes);
    point.rectangular = bytes.Take<std::uint8_t>() & 1;
    point.colour = bytes.Take<std::int32_t>();
    point.height = bytes.Take<double>();
    return point;
}

// Takes up to 7 points, each of which can add its own layer besides the polyline's.
DxfPolyline TakePolyline(ZevrakDXFExporter &writer, FuzzBytes &bytes)
{
    DxfPolyline polyline;
    polyline.layer = writer.FindOrAddLayer(TakeText(bytes));
    const int count = bytes.Take<std::uint8_t>() % 8;
    for (int i = 0; i < count; ++i)
        polyline.points.push_back(TakePoint(writer, bytes));
    polyline.squareTube = bytes.Take<std::uint8_t>() & 1;
    polyline.colour = bytes.Take<std::int32_t>();
    polyline.text = TakeText(bytes);
    return polyline;
}

// Accepts 1 to 4 digits after leading spaces. So "  10" passes, while "", "   ", " 12345" and "1
// 0" fail.
bool IsCode(const std::string &line)
{
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos || line.size() - first > 4)
        return false;
    for (std::size_t i = first; i < line.size(); ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes bytes(data, size);
    const std::uint8_t flags = bytes.Take<std::uint8_t>();
    ZevrakDXFExporter writer(bytes.Take<std::int8_t>());
    writer.noEmblem = flags & 1;
    writer.threeD = flags & 2;
    writer.noCornerCrosses = flags & 4;
    const bool tubes = flags & 8;
    const bool imperial = flags & 16;
    // Bit 5 sets all three affixes from the input; bit 6 sets only the polyline affix's flag.
    if (flags & 32) {
        writer.polylineAffix = {TakeText(bytes), static_cast<bool>(flags & 64)};
        writer.pointAffix = {TakeText(bytes), false};
        writer.sharedAffix = {TakeText(bytes), true};
    }
    writer.hyperlink = TakeText(bytes);
    writer.textScale = bytes.Take<double>();
    writer.markScale = bytes.Take<double>();

    for (int op = 0; op < 64 && !bytes.Empty(); ++op) {
        // Nine operations are possible, and values 8 and above take the default: a text of up to
        // 1499 'x' characters on layer "Long".
        switch (bytes.Take<std::uint8_t>() % 9) {
        case 0: {
            const double x = bytes.Take<double>();
            const double y = bytes.Take<double>();
            // The texts are taken into locals first because argument evaluation order is
            // unspecified, which keeps the bytes consumed in a fixed order.
            const std::string first = TakeText(bytes);
            const std::string second = TakeText(bytes);
            writer.AddText(x, y, first, second, TakeText(bytes));
            break;
        }
        case 1: {
            std::array<DxfPoint, 4> corners;
            for (DxfPoint &corner : corners)
                corner = DxfPoint(bytes.Take<double>(), bytes.Take<double>(), bytes.Take<double>());
            const std::string text = TakeText(bytes);
            const std::string layer = TakeText(bytes);
            writer.AddQuad(corners, text, layer, TakeText(bytes));
            break;
        }
        case 2: {
            const std::string layer = TakeText(bytes);
            writer.SetLayerColor(layer, bytes.Take<std::int32_t>());
            break;
        }
        case 3: writer.circlePoints.push_back(TakePoint(writer, bytes)); break;
        case 4: writer.annotatedPoints.push_back(TakePoint(writer, bytes)); break;
        case 5: writer.markPoints.push_back(TakePoint(writer, bytes)); break;
        case 6: writer.polylines3D.push_back(TakePolyline(writer, bytes)); break;
        case 7: writer.linkPolylines.push_back(TakePolyline(writer, bytes)); break;
        default: writer.AddText(0, 0, std::string(bytes.Take<std::uint16_t>() % 1500, 'x'), "", "Long"); break;
        }
    }

    std::ostringstream out;
    // Save must report 0, with a name taken from the input as its third argument.
    if (writer.Save(out, imperial, TakeText(bytes), tubes) != 0)
        std::abort();

    // Read back as code/value pairs.
    const std::string text = out.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Every line must end in CR LF, so a tail without one aborts, as does a stray CR or LF inside
    // a line. Any text from the input must therefore reach the output without raw line breaks.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            std::abort();
        lines.push_back(text.substr(start, end - start));
        if (lines.back().find_first_of("\r\n") != std::string::npos)
            std::abort();
        start = end + 2;
    }
    // The lines must form whole pairs, with "0" and "EOF" as the last pair.
    if (lines.size() % 2 != 0 || lines[lines.size() - 2] != "0" || lines.back() != "EOF")
        std::abort();

    unsigned long seed = 0;
    bool header = false;
    std::vector<unsigned long> counted;
    std::set<unsigned long> all;
    // The header flag turns on at the section named HEADER and off at CLASSES, so handle codes
    // inside the header are not checked.
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        if (!IsCode(lines[i]))
            std::abort();
        const std::string code = lines[i].substr(lines[i].find_first_not_of(' '));
        const std::string &value = lines[i + 1];
        if (code == "2" && (value == "HEADER" || value == "CLASSES"))
            header = value == "HEADER";
        if (code == "9" && value == "$HANDSEED")
            seed = std::stoul(lines[i + 3], nullptr, 16);
        if (header || (code != "5" && code != "105"))
            continue;
        // Each handle under codes 5 and 105 outside the header is parsed as hex and must be unique
        // in the whole file.
        const unsigned long handle = std::stoul(value, nullptr, 16);
        if (!all.insert(handle).second)
            std::abort();
        if (handle >= 0xA0)
            counted.push_back(handle);
    }
    // Handles from 0xA0 up must run 0xA0, 0xA1, ... in order of appearance and stay below the
    // seed, so 0xA0 followed by 0xA2 aborts at i = 1. Lower handles need only be unique.
    for (std::size_t i = 0; i < counted.size(); ++i)
        if (counted[i] != 0xA0 + i || counted[i] >= seed)
            std::abort();
    return 0;
}
