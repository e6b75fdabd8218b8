#pragma once

#include "export/ui/SaveFileDialog.h"
#include "platform/HookSlot.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FileException;
class QWidget;

// What the DXF export command works on: the series of the current folder of
// the measurement list, in list order, with the list's selection.
class IDxfExportSource
{
public:
    virtual ~IDxfExportSource() = default;
    virtual int SeriesCount() const = 0;
    // Selected in its summary row or in its detail row.
    virtual bool IsSelected(int series) const = 0;
    virtual bool IsCorrosion(int series) const = 0;
    // Opens the detail rows of these series (they stay open after the
    // export) and repaints the list.
    virtual void OpenDetailRows(const std::vector<int> & /*series*/) {}
    // Writes the series' drawing: 0 when written, SeriesDxfTooLarge (-3)
    // when the series is too large to be drawn, else negative with
    // `failure` saying why.
    virtual int BuildSeriesDxf(int series, const QString &path, FileException &failure) = 0;
    // The progress window: position 0..1000 and its text; shown on the
    // first call, closed by Finish.
    virtual void SetProgress(int /*position*/, const QString & /*text*/) {}
    virtual void FinishProgress() {}
};

// Writes each selected corrosion series as a DXF drawing of its potential
// map: one series under the chosen name, several as "<base>-1.dxf",
// "<base>-2.dxf" ... in list order. Other series are left out with a
// message; the drawings too large to be made, and those that could not be
// written (each with the system's reason), are named in one message at the
// end. The wait cursor shows only while the drawings are written.
class CDxfExportCommand
{
public:
    explicit CDxfExportCommand(IDxfExportSource &source) : m_source(source) {}

    // Asks for the file name, in a save question that asks about the
    // drawings that will be written, then writes. 0 always, as the list's
    // handler.
    int RunInteractive(QWidget *parent = nullptr);
    // Writes the selected series under names built from `chosenPath`.
    void Run(const QString &chosenPath);

    // The chosen path without the extension of its file name.
    static QString BaseName(const QString &chosenPath);
    // The file of drawing k (from 1) of n.
    static QString FileName(const QString &base, int k, int n);
    // The files of `n` drawings named after `chosenPath`, in order.
    static QStringList FileNames(const QString &chosenPath, int n);

    // Asks for the file to write, starting in the export folder with no
    // name filled in: gets the files written under a name, returns the
    // chosen path or an empty text after Cancel. Tests replace it; an empty
    // function restores the file-save dialog.
    using TFileDialogHook = std::function<QString(QWidget *parent, const TWrittenFiles &writtenFiles)>;
    static HookSlot<TFileDialogHook> &FileDialogSlot();

    // The paths written and the paths that could not be written, in order.
    const QStringList &Written() const { return m_written; }
    const QStringList &Failed() const { return m_failed; }

private:
    // The selected corrosion series; false after the message that ends the
    // command.
    bool TakeSeries(std::vector<int> &taken);
    void Write(const std::vector<int> &taken, const QString &chosenPath);

    IDxfExportSource &m_source;
    QStringList m_written;
    QStringList m_failed;
    QStringList m_failures; // the text of each failed path
};
