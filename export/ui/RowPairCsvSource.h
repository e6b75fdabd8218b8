#pragma once

#include "export/ui/FolderCsvSource.h"

#include <functional>

// The series as the measurement list shows them: series k in grid rows
// 2k+1 (summary) and 2k+2 (detail) below the header row. A series is
// selected when the cell in column 1 of either of its rows is (focus alone
// does not count).
class CRowPairCsvSource : public CFolderCsvSource
{
public:
    using TCellSelected = std::function<bool(int row, int column)>;
    using TProgress = std::function<void(int position, const QString &text)>;

    CRowPairCsvSource(const CDeviceData &folder, int rowCount, TCellSelected cellSelected, TProgress progress = {});

    int SeriesCount() const override;
    bool IsSelected(int series) const override;
    void SetProgress(int position, const QString &text) override;

private:
    int m_rowCount;
    TCellSelected m_cellSelected;
    TProgress m_progress;
};
