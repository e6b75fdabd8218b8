#pragma once

#include "export/ui/SaveFileDialog.h"
#include "platform/HookSlot.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <utility>

class CExportTilePage;
class QCheckBox;
class QPainter;
class QPushButton;

// The options of the graphics export: what to show of each series (headers
// only, as is, headers and details, or only the potential readings as a
// plain image), the target (one file, a file per series, the clipboard),
// all or selected series, and opening the files afterwards. The choices
// persist in the settings under the key given; Export asks for the file
// name unless the clipboard is the target. The graphic type is that of a
// typed suffix, else the one chosen in the question, whose suffix is added.
class CExportBmpDialog : public QDialog
{
public:
    // Tile ids of the three groups.
    enum ETile {
        TileHeadersOnly = 0,
        TileAsIs = 1,
        TileHeadersAndDetails = 2,
        TileAll = 3,
        TileSelection = 4,
        TileOneFile = 5,
        TileSeparateFiles = 6,
        TileClipboard = 7,
        TileDataOnly = 19,
    };
    enum EFileType { Bmp = 0, Png = 1, Jpeg = 2, Tiff = 3 };

    CExportBmpDialog(const QString &settingsKey, QWidget *parent, bool offerDataOnly);

    void SetFileName(const QString &name) { m_fileName = name; }
    const QString &GetFileName() const { return m_fileName; }
    // 0 headers only, 1 as is, 2 headers and details, 3 data only.
    int GetSourceKind() const;
    // 0 one file, 1 a file per series, 2 the clipboard.
    int GetTargetKind() const;
    bool IsAllData() const { return m_selection == TileAll; }
    int GetFileType() const { return m_fileType; }
    bool IsOpenAfterExport() const { return m_open; }

    CExportTilePage *Page() const { return m_page; }

    // The file type of a chosen path by its suffix (".bmp", ".png", ".jpg",
    // ".jpeg", ".tif", ".tiff" in any case, after a name); -1 for any other.
    static int FileTypeOfName(const QString &path);
    // The suffix the dialog adds for a type: ".bmp", ".png", ".jpg", ".tif".
    static QString SuffixOfType(int type);

    // The answer of the file-save question: the path (empty after Cancel)
    // and the type of the file filter chosen, -1 for "All files".
    struct TChosenFile
    {
        QString path;
        int fileType = -1;
    };
    // The file an answer writes: a typed suffix of a known type wins; else
    // the type chosen decides and its suffix is added. An empty path when
    // the answer names no type ("All files" and an unknown suffix).
    static TChosenFile WrittenFile(const TChosenFile &answer);
    // The files the export writes under a chosen name with the choices made
    // so far, for the save question to ask about; without it, the chosen
    // file alone.
    void SetWrittenFiles(TWrittenFiles files) { m_writtenFiles = std::move(files); }
    // Asks for the file to write: gets the default name and the files
    // written under a name, returns the answer. Tests replace it; an empty
    // function restores the file-save dialog.
    using TFileDialogHook =
        std::function<TChosenFile(QWidget *parent, const QString &defaultName, const TWrittenFiles &writtenFiles)>;
    static void SetFileDialogHook(TFileDialogHook hook);
    static HookSlot<TFileDialogHook> &FileDialogSlot();

    static constexpr const char *SourceValue = "ImgExpSource";
    static constexpr const char *TargetValue = "ImgExpTarget";
    static constexpr const char *SelectionValue = "ImgExpSelection";
    static constexpr const char *OpenValue = "bImgOpenExpFiles";

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Export();
    void OnChoice(int level, int id);
    void UpdateControls();
    void PaintPreview(QPainter &painter, const QRect &group) const;

    QString m_settingsKey;
    QString m_fileName;
    TWrittenFiles m_writtenFiles;
    int m_fileType = Png;
    int m_source = TileHeadersAndDetails;
    int m_target = TileOneFile;
    int m_selection = TileSelection;
    bool m_open = false;
    bool m_offerDataOnly;

    CExportTilePage *m_page;
    QCheckBox *m_openBox;
    QPushButton *m_exportButton;
    QPushButton *m_cancelButton;
};
