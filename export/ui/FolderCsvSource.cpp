/*
 * Answers the CSV export's questions about one folder's series by reading the borrowed folder
 * directly. The count, names and CSV text come from the folder and AppendSeriesCsvText; selection
 * comes only from the vector given at construction.
 */
#include "export/ui/FolderCsvSource.h"

#include "data/DeviceData.h"

CFolderCsvSource::CFolderCsvSource(const CDeviceData &folder, std::vector<bool> selected)
    : m_folder(folder), m_selected(std::move(selected))
{
}

int CFolderCsvSource::SeriesCount() const
{
    return m_folder.GetSeriesCount();
}

bool CFolderCsvSource::IsSelected(int series) const
{
    // A negative index or one past the vector's end reads as not selected, so a short vector
    // leaves the remaining series out.
    return series >= 0 && static_cast<std::size_t>(series) < m_selected.size() &&
           m_selected[static_cast<std::size_t>(series)];
}

ESeriesCsvResult CFolderCsvSource::AppendSeriesText(int series, QString &text, bool detailed, bool raw)
{
    return AppendSeriesCsvText(m_folder, series, text, detailed, raw);
}

QString CFolderCsvSource::SeriesName(int series) const
{
    return m_folder.GetFileName(series);
}
