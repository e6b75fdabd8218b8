#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class CDeviceDoc;
class CTabGrid;
class CTabSheet;

// The right pane of the main window: hosts the page sheet with the
// measurement list, carries out the File menu's project commands and the
// two help commands, hands the list commands to the active page, keeps the
// main window's caption in line with the project, and takes the live value
// messages of a corrosion setting being dragged in the Change Value dialog.
class CRightView : public QWidget
{
public:
    explicit CRightView(QWidget *parent = nullptr);
    ~CRightView() override;

    // Once, after the pane is created: registers the pane with the document,
    // creates the sheet and the list page, and posts UM_DOC_CHANGED (0) to
    // the sheet.
    void SetDocument(CDeviceDoc *document);
    CDeviceDoc *Document() const { return m_document; }
    CTabSheet *Sheet() const { return m_sheet; }
    CTabGrid *Page() const { return m_page; }

    // The main window offers every command (grid/CommandIds.h) here first.
    // Returns false when `id` is no command of the pane. Otherwise, with updateOnly, stores
    // whether the command is enabled in *enabled (when given) and does
    // nothing else; without, runs the command.
    bool OnCmdMsg(int id, bool updateOnly, bool *enabled = nullptr);

    // The caption of the window the pane lives in: "Kardometer Vada", then
    // " - " and the project's full path when the document has a title.
    void UpdateTitle();

    // The path of a file shipped with the program: beside the executable
    // (ExeFolder, else the application's folder) or, installed, in
    // "../share/kardometer-vada" from there; empty when in neither place.
    static QString FindProgramFile(const QString &name);

protected:
    bool event(QEvent *event) override;

private:
    bool IsEnabled(int id) const;
    // A series name is being typed in the list.
    bool IsEditing() const;
    void RunCommand(int id);
    void OnHelpContents();
    void OnHelpUpdateDevice();
    // Shows a help file found by FindProgramFile (ShowHelpPage); a missing
    // file or one that cannot be shown is reported with the file's path.
    bool OpenHelpFile(const QString &name);
    // Writes a live value into series `index`'s corrosion settings; false
    // when the series has no corrosion store.
    bool WriteLiveValue(unsigned message, int index, std::int64_t value);

    CTabSheet *m_sheet = nullptr;
    CTabGrid *m_page = nullptr;
    CDeviceDoc *m_document = nullptr;
};
