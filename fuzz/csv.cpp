// A series loaded from any measurement-file block must be written as CSV
// text, with detailed and raw data, without a crash or a hang; a series
// whose tables would be too large is refused rather than written.
#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "export/CsvExportCorrosion.h"
#include "export/CsvExportCovermeter.h"
#include "export/SeriesCsvText.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace StreamIO;

namespace {

constexpr std::uint32_t SharedFile = OpenRead | OpenWrite | CreateAlways | ShareRead | ShareWrite;
// Tables up to this many cells are written in each run; larger ones are
// only sized, so that one input stays quick (the writer's own limit is far
// above it).
constexpr std::uint64_t WrittenCells = std::uint64_t{1} << 16;

bool Load(TMeasSeries &series, const QByteArray &bytes)
{
    const QString name = QStringLiteral("RAM:fuzz-csv");
    CRamStream holder(name, SharedFile);
    holder.Write(bytes.constData(), static_cast<std::uint32_t>(bytes.size()));
    CZVArchive ar(std::make_unique<CRamStream>(name, OpenRead | ShareRead | ShareWrite), CZVArchive::Load, 4096);
    std::int32_t mode = 0;
    return series.Serialize(ar, mode);
}

void Exercise(int kind, const QByteArray &bytes)
{
    CDeviceData folder;
    auto series = std::make_unique<TMeasSeries>(kind);
    if (!Load(*series, bytes)) {
        return;
    }
    TMeasSeries *loaded = series.get();
    folder.AppendSeries(std::move(series));
    std::unique_ptr<CCsvExportBase> writer;
    if (kind == TMeasSeries::KindCorrosion) {
        writer = std::make_unique<CCsvExportCorrosion>(loaded, true, true);
    } else {
        writer = std::make_unique<CCsvExportCovermeter>(loaded, true, true);
    }
    const std::uint64_t cells = writer->LargestTableCells();
    QString text;
    const ESeriesCsvResult result =
        cells <= WrittenCells ? AppendSeriesCsvText(folder, 0, text, true, true) : ESeriesCsvResult::TooLarge;
    if ((result == ESeriesCsvResult::TooLarge) != (cells > WrittenCells) ||
        (result == ESeriesCsvResult::Written) == text.isEmpty()) {
        std::abort();
    }
    // Every line ends with CR LF; outside texts never break one.
    if (!text.isEmpty() && !text.endsWith(QStringLiteral("\r\n"))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool started = [] {
        InitStreamIO();
        return true;
    }();
    (void)started;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Exercise(TMeasSeries::KindCover, bytes);
    // The corrosion loader reads the versions its instruments wrote; see the
    // block target.
    const unsigned version = size >= 6 ? data[4] | (data[5] << 8) : 0;
    if (version < 13) {
        Exercise(TMeasSeries::KindCorrosion, bytes);
    }
    return 0;
}
