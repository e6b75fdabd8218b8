#pragma once

#include "export/ui/SaveFileDialog.h"
#include "platform/HookSlot.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <utility>

class CExportTilePage;
class QCheckBox;
class QPushButton;

// The options of the CSV export: target (one file, a file per series, the
// clipboard), all or selected series, detailed data, raw data and opening
// the files afterwards. The choices persist in the settings under the key
// given; Export asks for the file name unless the clipboard is the target
// and accepts only a name ending in ".csv".
class CExportCsvDialog : public QDialog
{
public:
    // Tile ids: the target group's and the selection group's.
    enum ETile { TileAll = 0, TileSelection = 1, TileOneFile = 2, TileSeparateFiles = 3, TileClipboard = 4 };

    CExportCsvDialog(const QString &settingsKey, QWidget *parent = nullptr);

    void SetFileName(const QString &name) { m_fileName = name; }
    const QString &GetFileName() const { return m_fileName; }
    void SetDetailedDataCaption(const QString &caption);
    // 0 one file, 1 a file per series, 2 the clipboard.
    int GetTargetKind() const;
    bool IsAllData() const { return m_selection == TileAll; }
    bool IsDetailedData() const { return m_detailed; }
    bool IsRawData() const { return m_raw; }
    bool IsOpenAfterExport() const { return m_open; }
    // The raw-data box is hidden unless offered.
    void OfferRawData(bool offer);

    CExportTilePage *Page() const { return m_page; }

    // The file an answer writes: the answer when it ends in ".csv", else
    // empty (nothing is written).
    static QString WrittenFile(const QString &answer);
    // The files the export writes under a chosen name with the choices made
    // so far, for the save question to ask about; without it, the chosen
    // file alone.
    void SetWrittenFiles(TWrittenFiles files) { m_writtenFiles = std::move(files); }
    // Asks for the file to write: gets the default name and the files
    // written under a name, returns the chosen path or an empty text after
    // Cancel. Tests replace it; an empty function restores the file-save
    // dialog.
    using TFileDialogHook =
        std::function<QString(QWidget *parent, const QString &defaultName, const TWrittenFiles &writtenFiles)>;
    static void SetFileDialogHook(TFileDialogHook hook);
    static HookSlot<TFileDialogHook> &FileDialogSlot();

    static constexpr const char *TargetValue = "CsvExpTarget";
    static constexpr const char *SelectionValue = "CsvExpSelection";
    static constexpr const char *DetailedValue = "bCsvExpDetailedData";
    static constexpr const char *RawValue = "bCsvIncludeRawData";
    static constexpr const char *OpenValue = "bCsvOpenExpFiles";

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Export();
    void UpdateControls();
    void PaintPreview(QPainter &painter, const QRect &group) const;

    QString m_settingsKey;
    QString m_fileName;
    QString m_detailedCaption;
    TWrittenFiles m_writtenFiles;
    int m_target = TileOneFile;
    int m_selection = TileSelection;
    bool m_detailed = false;
    bool m_raw = false;
    bool m_open = false;
    bool m_rawOffered = false;

    CExportTilePage *m_page;
    QCheckBox *m_openBox;
    QCheckBox *m_detailedBox;
    QCheckBox *m_rawBox;
    QPushButton *m_exportButton;
    QPushButton *m_cancelButton;
};
