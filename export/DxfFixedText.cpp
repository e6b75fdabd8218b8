#include "export/DxfFixedText.h"

#include <vector>

extern const char kvDxfDrawingHead[];
extern const char kvDxfDrawingTail[];

namespace kv::dxf {

namespace {

// The template's lines; the line end of the last one is optional, so an
// editor that adds or drops it changes nothing.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

} // namespace

std::span<const std::string_view> HeadLines()
{
    static const std::vector<std::string_view> lines = SplitLines(kvDxfDrawingHead);
    return lines;
}

std::span<const std::string_view> TailLines()
{
    static const std::vector<std::string_view> lines = SplitLines(kvDxfDrawingTail);
    return lines;
}

std::string_view PlaceholderName(std::string_view line)
{
    constexpr std::string_view open = "{{";
    constexpr std::string_view close = "}}";
    if (line.size() <= open.size() + close.size() || !line.starts_with(open) || !line.ends_with(close)) {
        return {};
    }
    return line.substr(open.size(), line.size() - open.size() - close.size());
}

} // namespace kv::dxf
