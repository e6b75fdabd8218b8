#pragma once

#include "platform/HookSlot.h"

#include <QString>

#include <cstdint>
#include <functional>

class CDeviceData;
class TMeasSeries;

// Writes one series as tab-separated text: the header every series shares
// (program, instrument and file data) here, the body in the writer of the
// series' kind. Writers only append to the caller's text; they open no file,
// show nothing and change no data.
class CCsvExportBase
{
public:
    // No table of a written series may have more cells than this.
    static constexpr std::uint64_t MaxTableCells = std::uint64_t{1} << 26;

    // The series is borrowed and must outlive the writer.
    CCsvExportBase(TMeasSeries *series, bool detailed, bool raw);
    virtual ~CCsvExportBase();
    CCsvExportBase(const CCsvExportBase &) = delete;
    CCsvExportBase &operator=(const CCsvExportBase &) = delete;

    virtual void WriteData(QString &out) = 0;
    // The header of the series at `index` in `folder`, ending with a whole
    // line.
    virtual void WriteHeader(QString &out, const CDeviceData &folder, int index);
    // Cells of the largest table the body would write.
    virtual std::uint64_t LargestTableCells() const = 0;

    // The product name and version on the first line; tests replace them.
    // An empty function restores the executable's own.
    using TVersionSource = std::function<void(QString &productName, QString &productVersion)>;
    static void SetVersionSource(TVersionSource source);
    static HookSlot<TVersionSource> &VersionSourceSlot();

protected:
    TMeasSeries *m_series;
    bool m_detailed;
    bool m_raw;
};
