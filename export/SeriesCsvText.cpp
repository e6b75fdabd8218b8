#include "export/SeriesCsvText.h"

#include "data/DeviceData.h"
#include "export/CsvExportCorrosion.h"
#include "export/CsvExportCovermeter.h"

#include <memory>

ESeriesCsvResult AppendSeriesCsvText(const CDeviceData &folder, int index, QString &text, bool detailed, bool raw)
{
    TMeasSeries *series = index >= 0 ? folder.GetSeries(index) : nullptr;
    if (series == nullptr) {
        return ESeriesCsvResult::NoSeries;
    }
    std::unique_ptr<CCsvExportBase> writer;
    if (series->kind == TMeasSeries::KindCorrosion) {
        writer = std::make_unique<CCsvExportCorrosion>(series, detailed, raw);
    } else {
        writer = std::make_unique<CCsvExportCovermeter>(series, detailed, raw);
    }
    // A damaged file can claim positions far apart; its tables would not fit
    // in memory, let alone in a spreadsheet.
    if (writer->LargestTableCells() > CCsvExportBase::MaxTableCells) {
        return ESeriesCsvResult::TooLarge;
    }
    writer->WriteHeader(text, folder, index);
    writer->WriteData(text);
    return ESeriesCsvResult::Written;
}
