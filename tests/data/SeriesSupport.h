#pragma once

// Series and folders for the tests of the document layer, filled from
// measurement-file blocks built byte by byte (BlockBytes.h), so that they
// hold real readings without going through the program's own writers.

#include "data/ByteArrayStream.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "streams/ZVArchive.h"
#include "tests/data/BlockBytes.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace SeriesSupport {

inline QByteArray ToQt(const std::vector<std::uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A load archive over bytes, with a small buffer so that values straddle
// refills.
inline std::unique_ptr<StreamIO::CZVArchive> LoadArchive(const QByteArray &bytes)
{
    return std::make_unique<StreamIO::CZVArchive>(std::make_unique<CByteArrayStream>(bytes), StreamIO::CZVArchive::Load,
                                                  64);
}

// Appends a series read from a block, as a folder adds one.
inline bool AddBlock(CDeviceData &folder, int kind, const std::vector<std::uint8_t> &block, const QString &name)
{
    TMeasSeries record;
    record.kind = static_cast<std::uint8_t>(kind);
    record.name = name;
    auto archive = LoadArchive(ToQt(block));
    return folder.AddSeries(*archive, 5, record);
}

inline std::vector<std::uint8_t> CoverBlock(int lines = 3, int readings = 200)
{
    BlockBytes::TCoverBlockBytes b;
    b.mode = 2;
    for (int l = 0; l < lines; ++l) {
        b.lines.push_back(BlockBytes::TCoverBlockBytes::Line(static_cast<std::uint32_t>(l), readings));
    }
    b.frame.comment = u"cover comment";
    return b.Build();
}

inline std::vector<std::uint8_t> CorrosionBlock(std::uint32_t mode = 5, int lines = 2, int readings = 40)
{
    BlockBytes::TCorrosionBlockBytes b;
    b.mode = mode;
    for (int l = 0; l < lines; ++l) {
        b.lines.push_back(BlockBytes::TCorrosionBlockBytes::Line(static_cast<std::uint32_t>(l), readings));
    }
    b.comments = {{1, u"first note", 1}, {2, u"second note", 0}};
    b.frame.comment = u"corrosion comment";
    b.frame.texts = {u"1.2.3.4", u"5.6.7.8", u"rev", u"SN1", u"KR-6", u"probe", u"PSN"};
    return b.Build();
}

// The folder block as written, for byte comparisons.
inline QByteArray FolderBytes(CDeviceData &folder, const CDeviceData::TSelection *selection = nullptr,
                              bool *ok = nullptr)
{
    auto stream = std::make_unique<CByteArrayStream>();
    CByteArrayStream *raw = stream.get();
    StreamIO::CZVArchive archive(std::move(stream), StreamIO::CZVArchive::Store, 64);
    const bool stored = folder.Serialize(archive, 5, selection);
    if (ok != nullptr) {
        *ok = stored;
    }
    archive.Flush();
    return raw->Bytes();
}

} // namespace SeriesSupport
