#pragma once

#include "export/SeriesCsvText.h"
#include "platform/HookSlot.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What the CSV export command exports: the series of the current folder of
// the measurement list, in list order, with the list's selection.
class ICsvExportSource
{
public:
    virtual ~ICsvExportSource() = default;
    virtual int SeriesCount() const = 0;
    // Selected in its summary row or in its detail row.
    virtual bool IsSelected(int series) const = 0;
    virtual ESeriesCsvResult AppendSeriesText(int series, QString &text, bool detailed, bool raw) = 0;
    virtual QString SeriesName(int series) const = 0;
    // The progress window: position 0..1000 and its text.
    virtual void SetProgress(int /*position*/, const QString & /*text*/) {}
};

// The options the dialog hands to the command.
struct TCsvExportOptions
{
    enum ETarget { OneFile = 0, SeparateFiles = 1, Clipboard = 2 };
    int target = OneFile;
    bool all = false;
    bool detailed = false;
    bool raw = false;
    bool openAfterExport = false;
    QString fileName; // a full path ending in ".csv"
};

// Writes the chosen series' CSV texts into one file, a numbered file per
// series, or onto the clipboard. Files are UTF-16LE with a byte-order mark
// and replace the old file only once complete; a file that cannot be
// written is reported with the system's reason. Only completed files are
// opened afterwards.
class CCsvExportCommand
{
public:
    explicit CCsvExportCommand(ICsvExportSource &source) : m_source(source) {}

    void Run(const TCsvExportOptions &options);
    // Asks for the options in the CSV export dialog, whose save question
    // asks about the files that will be written, then runs. 1 when the
    // dialog was cancelled, else 0.
    int RunInteractive(QWidget *parent);

    // The files Run writes for `options`, in order: the chosen file, or a
    // numbered file per series taken (at most: a series too large to be
    // written leaves its number to the next), or none.
    QStringList FilesToWrite(const TCsvExportOptions &options) const;

    // The files written, in order (also when they are not opened).
    const QStringList &WrittenFiles() const { return m_written; }

    // Places the text on the clipboard. Tests replace it; an empty function
    // restores the application's clipboard.
    using TClipboardHook = std::function<void(const QString &text)>;
    static void SetClipboardHook(TClipboardHook hook);
    static HookSlot<TClipboardHook> &ClipboardSlot();

    // "\r\n", 29 hyphens, "\r\n".
    static QString Separator();
    // "<name without its last four characters><n><its last four>".
    static QString NumberedFileName(const QString &chosen, int n);

private:
    std::vector<int> TakenSeries(bool all) const;
    void ToOneFile(const TCsvExportOptions &options, const std::vector<int> &taken);
    void ToSeparateFiles(const TCsvExportOptions &options, const std::vector<int> &taken);
    void ToClipboard(const TCsvExportOptions &options, const std::vector<int> &taken);
    // The series' text, or false when it is too large to be written.
    bool SeriesText(int series, const TCsvExportOptions &options, QString &text);

    ICsvExportSource &m_source;
    QStringList m_written;
    QStringList m_tooLarge;
    QString m_current; // the series being built, for the out-of-memory message
};
