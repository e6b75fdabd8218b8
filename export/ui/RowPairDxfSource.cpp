/*
 * Presents a folder and the list's callbacks as a DXF export source. Count and selection come from
 * the grid's row pairs, while the corrosion test and building a DXF use the folder. Opening rows,
 * progress and finishing are forwarded to optional callbacks, each doing nothing when left empty.
 */
#include "export/ui/RowPairDxfSource.h"

#include "data/DeviceData.h"
#include "export/ui/SeriesDxf.h"

CRowPairDxfSource::CRowPairDxfSource(const CDeviceData &folder, int rowCount, TCellSelected cellSelected,
                                     TOpenRows openRows, TProgress progress, std::function<void()> finish)
    : m_folder(folder), m_rowCount(rowCount), m_cellSelected(std::move(cellSelected)), m_openRows(std::move(openRows)),
      m_progress(std::move(progress)), m_finish(std::move(finish))
{
}

int CRowPairDxfSource::SeriesCount() const
{
    // With 7 rows this gives 3 series; a header-only or empty grid gives none.
    return m_rowCount > 1 ? m_rowCount / 2 : 0;
}

bool CRowPairDxfSource::IsSelected(int series) const
{
    const int summary = 2 * series + 1;
    // Series k is selected when column 1 of row 2k+1 or 2k+2 reports selected; without a callback
    // nothing is.
    return m_cellSelected && (m_cellSelected(summary, 1) || m_cellSelected(summary + 1, 1));
}

bool CRowPairDxfSource::IsCorrosion(int series) const
{
    return m_folder.IsCorrosionSeries(series);
}

void CRowPairDxfSource::OpenDetailRows(const std::vector<int> &series)
{
    if (m_openRows)
        m_openRows(series);
}

int CRowPairDxfSource::BuildSeriesDxf(int series, const QString &path, FileException &failure)
{
    // Calls the free function of the same name with the failure's address, so it can fill the
    // caller's failure, and returns its result unchanged.
    return ::BuildSeriesDxf(m_folder, series, path, &failure);
}

void CRowPairDxfSource::SetProgress(int position, const QString &text)
{
    if (m_progress)
        m_progress(position, text);
}

void CRowPairDxfSource::FinishProgress()
{
    if (m_finish)
        m_finish();
}
