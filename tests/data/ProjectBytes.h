#pragma once

// Byte builders for project streams (".zvm" files and the clipboard's
// stream), written from the file layout alone on top of the block builders:
// every field raw and as given, so that old, newer and damaged files are as
// easy to make as good ones. Also used by the benchmark and for fuzz seeds.

#include "tests/data/BlockBytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ProjectBytes {

inline const std::u16string Magic = u"Zevrak KR-Vada project file";

struct TSeriesRecordBytes
{
    std::u16string name = u"Series";
    std::u16string source;
    std::uint8_t expanded = 0;
    std::uint8_t currentView = 0; // V >= 3, with the three below
    std::uint8_t viewFlag = 0;
    std::uint16_t zoomX = 1;
    std::uint16_t zoomY = 1;
    std::uint8_t kind = 1; // V >= 4, with the two flags
    std::uint8_t flag1 = 0;
    std::uint8_t flag2 = 0;
    std::uint8_t statMode = 1;       // V >= 5
    std::vector<std::uint8_t> block; // the measurement-file block, as built

    void Write(BlockBytes::CByteWriter &w, unsigned version) const
    {
        w.Str(name).Str(source).U8(expanded);
        if (version >= 3) {
            w.U8(currentView).U8(viewFlag).U16(zoomX).U16(zoomY);
        }
        if (version >= 4) {
            w.U8(kind).U8(flag1).U8(flag2);
        }
        if (version >= 5) {
            w.U8(statMode);
        }
        w.bytes.insert(w.bytes.end(), block.begin(), block.end());
    }
};

struct TFolderBytes
{
    std::u16string key = u"\\";
    std::uint8_t sortMode = 0;
    std::vector<TSeriesRecordBytes> series;
    std::optional<std::uint32_t> count; // the series count written, when not the real one

    void WriteBlock(BlockBytes::CByteWriter &w, unsigned version) const
    {
        w.U32(count.value_or(static_cast<std::uint32_t>(series.size()))).U8(sortMode);
        for (const auto &s : series) {
            s.Write(w, version);
        }
    }
};

struct TProjectBytes
{
    std::u16string magic = Magic;
    std::uint16_t version = 5;
    std::u16string writer = u"KR-Vada 1.2.3";
    std::vector<TFolderBytes> folders;
    std::optional<std::uint32_t> folderCount;

    // Version 1 holds one folder block and nothing else: no writer, no
    // count, no key.
    std::vector<std::uint8_t> Build() const
    {
        BlockBytes::CByteWriter w;
        w.Str(magic).U16(version);
        if (version <= 1) {
            if (!folders.empty()) {
                folders.front().WriteBlock(w, version);
            }
            return w.bytes;
        }
        w.Str(writer).U32(folderCount.value_or(static_cast<std::uint32_t>(folders.size())));
        for (const auto &f : folders) {
            w.Str(f.key);
            f.WriteBlock(w, version);
        }
        return w.bytes;
    }
};

// Small but real blocks: a cover-meter series of `lines` lines and a
// corrosion series of `lines` lines, `readings` readings each.
inline std::vector<std::uint8_t> CoverBlock(int lines = 2, int readings = 40, std::uint32_t mode = 2,
                                            std::u16string comment = u"cover")
{
    BlockBytes::TCoverBlockBytes b;
    b.frame.comment = std::move(comment);
    b.frame.texts = {u"1.0.0.0", u"2.0.0.0", u"A", u"SN1", u"KR-Vada", u"P", u"PSN"};
    b.mode = mode;
    for (int i = 0; i < lines; ++i) {
        b.lines.push_back(BlockBytes::TCoverBlockBytes::Line(static_cast<std::uint32_t>(i), readings));
    }
    return b.Build();
}

inline std::vector<std::uint8_t> CorrosionBlock(int lines = 2, int readings = 30, std::uint32_t mode = 5,
                                                std::int32_t readingType = 1, std::u16string comment = u"corrosion")
{
    BlockBytes::TCorrosionBlockBytes b;
    b.frame.comment = std::move(comment);
    b.frame.texts = {u"1.0.0.0", u"2.0.0.0", u"A", u"SN2", u"KR-Vada", u"P", u"PSN"};
    b.mode = mode;
    b.readingType = readingType;
    for (int i = 0; i < lines; ++i) {
        auto line = BlockBytes::TCorrosionBlockBytes::Line(static_cast<std::uint32_t>(i), readings);
        for (auto &r : line.readings) {
            r.flags = static_cast<std::uint16_t>(readingType << 10); // the reading type's bits
        }
        b.lines.push_back(std::move(line));
    }
    return b.Build();
}

inline TSeriesRecordBytes Record(std::u16string name, std::vector<std::uint8_t> block, std::uint8_t kind = 1)
{
    TSeriesRecordBytes r;
    r.name = std::move(name);
    r.kind = kind;
    r.block = std::move(block);
    return r;
}

// A project of one folder.
inline TProjectBytes OneFolder(std::u16string key, std::vector<TSeriesRecordBytes> series, std::uint8_t sortMode = 0)
{
    TProjectBytes p;
    TFolderBytes f;
    f.key = std::move(key);
    f.sortMode = sortMode;
    f.series = std::move(series);
    p.folders = {std::move(f)};
    return p;
}

// A project of `folderCount` folders named `prefix` followed by `first`,
// `first` + 1, ...; Deal() puts the n-th series into folder n modulo the
// count, so the series of a larger project start with those of a smaller.
struct TDealtProject
{
    TProjectBytes project;

    TDealtProject(const std::u16string &prefix, char16_t first, int folderCount = 5)
    {
        for (int f = 0; f < folderCount; ++f) {
            TFolderBytes folder;
            folder.key = prefix + std::u16string(1, static_cast<char16_t>(first + f)) + u"\\";
            project.folders.push_back(std::move(folder));
        }
    }

    // Named `name` followed by the last digit of n.
    void Deal(int n, const std::u16string &name, std::vector<std::uint8_t> block, std::uint8_t kind)
    {
        project.folders[static_cast<std::size_t>(n) % project.folders.size()].series.push_back(
            Record(name + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)), std::move(block), kind));
    }
};

} // namespace ProjectBytes
