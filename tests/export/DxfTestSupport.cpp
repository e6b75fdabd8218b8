/*
 * Reads back the text the DXF writer produces: lines split at CR LF, paired into group code and
 * value, then searched for the ENTITIES section or a header variable. The second half builds a
 * sample corrosion layout, saves a drawing into memory, reads and writes whole files byte for
 * byte, and runs a Python script using ezdxf on a saved file, returning its JSON report.
 */
#include "DxfTestSupport.h"

#include <algorithm>
#include <cctype>

namespace DxfTest {

bool SplitLines(const std::string &text, std::vector<std::string> &lines)
{
    std::size_t start = 0;
    // Empty text gives true with no lines; text not ending in CR LF gives false.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            return false;
        const std::string line = text.substr(start, end - start);
        // A lone CR or LF inside a line is refused, as the writer never emits one.
        if (line.find_first_of("\r\n") != std::string::npos)
            return false;
        lines.push_back(line);
        start = end + 2;
    }
    return true;
}

bool ReadPairs(const std::string &text, Pairs &pairs)
{
    std::vector<std::string> lines;
    if (!SplitLines(text, lines) || lines.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        std::string code = lines[i];
        // Codes may be right-aligned with spaces; an all-space code is erased to empty and refused
        // below.
        code.erase(0, code.find_first_not_of(' '));
        // A code must be one to four digits.
        if (code.empty() || code.size() > 4)
            return false;
        for (const char c : code)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        pairs.emplace_back(code, lines[i + 1]);
    }
    return true;
}

Pairs::const_iterator EntitiesOf(const Pairs &pairs)
{
    const auto found = std::find(pairs.begin(), pairs.end(), std::pair<std::string, std::string>("2", "ENTITIES"));
    // Steps past the "2 ENTITIES" pair itself, so the result is the first entity's pair, or the
    // end when there is no such section.
    return found == pairs.end() ? found : found + 1;
}

std::string HeaderValue(const Pairs &pairs, const std::string &name, int nth)
{
    // nth counts pairs after the name, so for $EXTMAX nth 0, 1 and 2 read x, y and z; the bound
    // keeps that index inside the pairs, and a name that is absent or too near the end gives
    // empty.
    for (std::size_t i = 0; i + 1 + static_cast<std::size_t>(nth) < pairs.size(); ++i)
        if (pairs[i].first == "9" && pairs[i].second == name)
            return pairs[i + 1 + static_cast<std::size_t>(nth)].second;
    return {};
}

} // namespace DxfTest

#include "export/ZevrakDXFExporter.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

#include <fstream>
#include <iterator>
#include <sstream>

namespace DxfTest {

CorrosionDxfLayout NineByThree(bool feet, bool lineZeroAtBottom)
{
    CorrosionDxfLayout layout;
    layout.spacingXmm = 150.0;
    layout.spacingYmm = 150.0;
    layout.feet = feet;
    layout.lineZeroAtBottom = lineZeroAtBottom;
    layout.lastLine = 8;
    layout.firstPosition = 0;
    layout.lastPosition = 2;
    for (int line = 0; line <= 8; ++line)
        for (int position = 0; position <= 2; ++position)
            layout.cells.push_back({line, position, "-550", 0x0000FF});
    return layout;
}

std::string SaveToText(const CorrosionDxfLayout &layout)
{
    // Axis mode 0, which leaves points as given, as the axis test in DxfWriterTest shows.
    ZevrakDXFExporter writer(0);
    layout.AddTo(writer);
    std::ostringstream out;
    // Any non-zero save result gives empty text, so a caller sees no half-written drawing.
    if (writer.Save(out, layout.feet, "", false) != 0)
        return {};
    return out.str();
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty text.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // True only if opening and writing succeeded.
    return static_cast<bool>(out);
}

QJsonObject ReadWithEzdxf(const std::string &path)
{
    QProcess reader;
    // Runs the script under /usr/bin/python3 from the source tree and waits up to 60 seconds.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KV_SOURCE_DIR "/tests/export/dxf_read.py"), QString::fromStdString(path)});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {{QStringLiteral("failure"), QString::fromUtf8(reader.readAllStandardError())}};
    // Otherwise stdout is parsed as JSON; text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace DxfTest
