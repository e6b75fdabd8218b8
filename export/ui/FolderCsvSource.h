#pragma once

#include "export/ui/CsvExportCommand.h"

#include <vector>

class CDeviceData;

// The series of one folder with a selection given per series, for callers
// that hold the folder but no list page.
class CFolderCsvSource : public ICsvExportSource
{
public:
    // `folder` is borrowed. `selected[k]` selects series k; missing entries
    // are not selected.
    CFolderCsvSource(const CDeviceData &folder, std::vector<bool> selected);

    int SeriesCount() const override;
    bool IsSelected(int series) const override;
    ESeriesCsvResult AppendSeriesText(int series, QString &text, bool detailed, bool raw) override;
    QString SeriesName(int series) const override;

private:
    const CDeviceData &m_folder;
    std::vector<bool> m_selected;
};
