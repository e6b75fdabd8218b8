#pragma once

#include "export/DataOnlyImage.h"
#include "platform/HookSlot.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CCorrosionData;
class CRgbImage;
class QWidget;

// What the graphics export needs of the measurement list: the series of
// the current folder in list order (series k owns summary row 2k+1 and
// detail row 2k+2 below the header row), their layout, and the grid
// rendering itself at its current row heights.
class IGraphicExportGrid
{
public:
    virtual ~IGraphicExportGrid() = default;
    virtual int RowCount() const = 0;
    // Selected or focused in column 4 of its summary or detail row.
    virtual bool IsChosen(int series) const = 0;
    // The folder's expanded flag of the series.
    virtual bool IsExpanded(int series) const = 0;
    // Summary row at the list's row height (0 when not shown), gripper and
    // detail row expanded or collapsed, and the folder's expanded flag set
    // to match.
    virtual void SetSeriesLayout(int series, bool shown, bool expanded) = 0;
    // The header row at the list's header height, or hidden (0).
    virtual void ShowHeader(bool shown) = 0;
    virtual void SetRedraw(bool on) = 0;
    virtual std::int64_t TotalWidth() const = 0;
    virtual std::int64_t TotalHeight() const = 0;
    // Every row at its current height; a null image when it cannot be made.
    virtual QImage Render() = 0;
    virtual QString SeriesName(int series) const = 0;
    // The series' corrosion store; null for other series.
    virtual const CCorrosionData *Corrosion(int series) const = 0;
    // The colour scheme's default graded scale.
    virtual CDataOnlyImage::TPalette ScalePalette() const = 0;
    virtual bool IsDocumentModified() const = 0;
    virtual void ClearDocumentModified() = 0;
    // The list page accepts input.
    virtual void SetEnabled(bool /*enabled*/) {}
    // The progress window: position 0..1000 and its text (empty: keep).
    virtual void SetProgress(int /*position*/, const QString & /*text*/) {}
};

struct TGraphicExportOptions
{
    enum ESource { HeadersOnly = 0, AsIs = 1, HeadersAndDetails = 2, DataOnly = 3 };
    enum ETarget { OneFile = 0, SeparateFiles = 1, Clipboard = 2 };
    int source = HeadersAndDetails;
    int target = OneFile;
    bool all = false;
    int fileType = 1; // 0 BMP, 1 PNG, 2 JPEG, 3 TIFF
    bool openAfterExport = false;
    QString fileName; // a full path ending in the type's extension
};

// Writes images of the chosen series' list rows: one file with the header
// once at the top and a band per series below it, a numbered file per
// series, or one image of the whole list on the clipboard; or, for
// corrosion series, plain images of their potentials. The list is laid out
// for the export and afterwards looks as before, its document's modified
// flag included.
class CGraphicExportCommand
{
public:
    explicit CGraphicExportCommand(IGraphicExportGrid &grid) : m_grid(grid) {}

    void Run(const TGraphicExportOptions &options);
    // Asks for the options, whose save question asks about the files that
    // will be written, then runs; 1 when the dialog was cancelled.
    int RunInteractive(QWidget *parent);

    // The files Run writes for `options`, in order: the chosen file, a
    // numbered file per series, or per corrosion series of plain images
    // (whether or not its image can be made), or none.
    QStringList FilesToWrite(const TGraphicExportOptions &options) const;

    const QStringList &WrittenFiles() const { return m_written; }

    // The file of image n of several: n before the chosen name's suffix
    // ("plan.jpeg" gives "plan1.jpeg"), or after a name without one.
    static QString NumberedImageName(const QString &chosen, int n);

    // Places the image on the clipboard; false when that failed. Tests
    // replace it; an empty function restores the application's clipboard.
    using TClipboardHook = std::function<bool(const QImage &image)>;
    static void SetClipboardHook(TClipboardHook hook);
    static HookSlot<TClipboardHook> &ClipboardSlot();
    // Encodes an image (image, format code, JPEG quality, bytes). Tests
    // replace it; an empty function restores the image kit.
    using TEncodeHook = std::function<bool(const CRgbImage &, int, int, std::vector<std::uint8_t> &)>;
    static void SetEncodeHook(TEncodeHook hook);
    static HookSlot<TEncodeHook> &EncodeSlot();

private:
    struct TSeriesState
    {
        bool expanded = false;
        bool chosen = false;
    };
    bool Included(int series, const TGraphicExportOptions &options) const;
    bool Expanded(int series, const TGraphicExportOptions &options) const;
    void LayOut(const TGraphicExportOptions &options, int only);
    void ToClipboard();
    void ImageLoop(const TGraphicExportOptions &options, int images);
    void DataOnlyLoop(const TGraphicExportOptions &options);
    void Restore();
    // Encodes and writes; false (after its message) when either failed.
    bool WriteImage(const CRgbImage &image, const TGraphicExportOptions &options, const QString &path);

    IGraphicExportGrid &m_grid;
    std::vector<TSeriesState> m_states;
    QStringList m_written;
};
