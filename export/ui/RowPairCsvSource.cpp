/*
 * Reuses the folder source for names and CSV text, but takes the series count from the grid's row
 * count and the selection from a cell callback. The base class gets an empty selection vector,
 * since IsSelected is answered here.
 */
#include "export/ui/RowPairCsvSource.h"

CRowPairCsvSource::CRowPairCsvSource(const CDeviceData &folder, int rowCount, TCellSelected cellSelected,
                                     TProgress progress)
    : CFolderCsvSource(folder, {}), m_rowCount(rowCount), m_cellSelected(std::move(cellSelected)),
      m_progress(std::move(progress))
{
}

int CRowPairCsvSource::SeriesCount() const
{
    // Pairs start at rows 1, 3, ... below the row count.
    return m_rowCount > 1 ? m_rowCount / 2 : 0;
}

bool CRowPairCsvSource::IsSelected(int series) const
{
    const int summary = 2 * series + 1;
    // Without a callback nothing is selected; series 2 checks rows 5 and 6 in column 1.
    return m_cellSelected && (m_cellSelected(summary, 1) || m_cellSelected(summary + 1, 1));
}

void CRowPairCsvSource::SetProgress(int position, const QString &text)
{
    if (m_progress) {
        m_progress(position, text);
    }
}
