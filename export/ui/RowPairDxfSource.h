#pragma once

#include "export/ui/DxfExportCommand.h"

#include <functional>

class CDeviceData;

// The series of a folder as the measurement list shows them: series k in
// grid rows 2k+1 (summary) and 2k+2 (detail) below the header row, selected
// when the cell in column 1 of either row is.
class CRowPairDxfSource : public IDxfExportSource
{
public:
    using TCellSelected = std::function<bool(int row, int column)>;
    using TOpenRows = std::function<void(const std::vector<int> &series)>;
    using TProgress = std::function<void(int position, const QString &text)>;

    // `folder` is borrowed.
    CRowPairDxfSource(const CDeviceData &folder, int rowCount, TCellSelected cellSelected, TOpenRows openRows = {},
                      TProgress progress = {}, std::function<void()> finish = {});

    int SeriesCount() const override;
    bool IsSelected(int series) const override;
    bool IsCorrosion(int series) const override;
    void OpenDetailRows(const std::vector<int> &series) override;
    int BuildSeriesDxf(int series, const QString &path, FileException &failure) override;
    void SetProgress(int position, const QString &text) override;
    void FinishProgress() override;

private:
    const CDeviceData &m_folder;
    int m_rowCount;
    TCellSelected m_cellSelected;
    TOpenRows m_openRows;
    TProgress m_progress;
    std::function<void()> m_finish;
};
