#pragma once

#include "data/DeviceDoc.h"
#include "resources/StringIds.h"
#include "update/VersionOffers.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class CAutoUpdate;
class CLogo;
class CCorrMergeController;
class CToolBarExt;
class CWindowPlacement;
class QAction;
class QMenu;
class QSplitter;

// The application's only top-level window: the folder tree and the
// measurement list side by side in a splitter, over the project document it
// owns; the menu, the toolbar and the status bar; dropped project files; the
// instrument commands and the settings dialog.
//
// Every command goes first to the right pane, which handles the list
// commands and enables them itself; what it leaves comes to the frame's own
// commands, which are always enabled. A command nobody handles is disabled.
class CMainFrame : public QMainWindow
{
public:
    enum OpenResult { Opened, OpenCancelled, OpenFailed };

    // Opens `project` (when not empty) once the window is built; a file that
    // cannot be read is reported by the document and leaves it empty.
    explicit CMainFrame(const QString &project = {}, QWidget *parent = nullptr);
    ~CMainFrame() override;

    CDeviceDoc &Document() { return m_document; }
    QWidget *LeftPane() const { return m_leftPane; }
    QWidget *RightPane() const { return m_rightPane; }
    QSplitter *Splitter() const { return m_splitter; }

    // Opens a project in place of the current one (which may ask to save
    // first); false when cancelled or when the file is missing or unreadable.
    bool OpenProject(const QString &path);
    // The same, telling a cancel from a failure.
    OpenResult OpenProjectChecked(const QString &path);

    // Adds every file whose name ends in ".zvm" (any letter case) to the
    // current project, in the order given; other files are ignored.
    void DropFiles(const QStringList &paths);

    // The menu and toolbar action of a command, or null.
    QAction *Action(int id) const;
    // Asks every command whether it is enabled now, as the idle update does.
    void UpdateCommandUI();
    // Runs a command as its menu item would.
    void ExecuteCommand(int id);

    // What follows the settings dialog's OK: a changed language reloads the
    // texts and tells the views once that everything changed; a changed date
    // format or colour scheme tells them once per series of the current folder.
    void ApplySettingsChanges(bool languageChanged, bool formatChanged, bool schemeChanged);

    // The versions on offer and the "New version available!" menu showing
    // them: last on the menu bar while anything is offered, gone otherwise.
    const CVersionOffers &VersionOffers() const { return m_offers; }
    QMenu *VersionMenu() const { return m_versionMenu; }
    void UpdateVersionMenu();
    void RemoveVersionMenu();

    // The maker's logo at the right end of the toolbar's row.
    CLogo *Logo() const { return m_logo; }
    void OnLogoClick();

    // "Kardometer Vada", or "Kardometer Vada - <project path>".
    void UpdateCaption();
    void RebuildRecentFileMenu();

    // The corrosion merge: one step for series `index` of the current
    // folder (the document's merge hook), the merge window, undo and redo
    // from its series cell, and the end of the merge (wParam 1 saved, 2
    // cancelled; 1 back when the result could not be saved and the window
    // stays).
    void MergeCorrosion(int index);
    void ShowMergeWindow();
    void SwitchMergedDocument(int index, int marker);
    int OnMergeFinished(int how);
    CCorrMergeController *Merge() const { return m_merge.get(); }

    // The right pane's command entry: (id, updateOnly, enabled out) -> handled.
    using CommandHandler = std::function<bool(int id, bool updateOnly, bool *enabled)>;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void CreatePanes();
    void CreateMerge();
    QWidget *CreateLeftPane(QWidget *parent);
    QWidget *CreateRightPane(QWidget *parent);
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void ApplyTexts();
    QAction *AddAction(int id, StringId labelId);
    // Right pane first, then the frame's own commands.
    bool RouteCommand(int id, bool updateOnly, bool *enabled);
    bool OnOwnCommand(int id, bool updateOnly);
    void OnAppSettings();
    void OnDeviceDownload();
    void OnDeviceAdd();
    void DeleteAllOnDevice();
    // A close asked for while an instrument command ran, done once it ended.
    void CloseIfAskedDuringCommand();
    void OnCheckForUpdates();
    void OnUpdateDevice();
    void StopUpdateChecks();

    CDeviceDoc m_document;
    std::unique_ptr<CWindowPlacement> m_placement;
    QSplitter *m_splitter = nullptr;
    QPointer<QWidget> m_leftPane;
    QPointer<QWidget> m_rightPane;
    CommandHandler m_rightPaneCommands;
    CToolBarExt *m_toolBar = nullptr;
    std::multimap<int, QAction *> m_actions;
    std::map<StringId, QMenu *> m_menus;
    QMenu *m_openMenu = nullptr;
    QAction *m_recentPlaceholder = nullptr;
    std::vector<QAction *> m_recentActions;
    std::unique_ptr<CCorrMergeController> m_merge;
    CLogo *m_logo = nullptr;
    // The start-time check of the application's version.
    std::unique_ptr<CAutoUpdate> m_autoUpdate;
    CVersionOffers m_offers;
    bool m_closeAfterCommand = false;
    QMenu *m_versionMenu = nullptr;
};
