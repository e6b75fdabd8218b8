/*
 * Builds the main window: a splitter with two panes over a document it owns, actions keyed by
 * command id, the menus, the toolbar, the logo and the merge controller. It then opens an optional
 * project and starts a timer that refreshes enabled states and the caption. Each action in the
 * menus, the toolbar, the recent-file list and the version menu calls ExecuteCommand.
 * ExecuteCommand asks RouteCommand whether the command is enabled, then routes it again to run it,
 * with the right pane answering first. Texts come from string tables in ApplyTexts and are
 * reloaded when the language changes.
 */
#include "app/MainFrame.h"

#include "app/AppSettings.h"
#include "app/AutoUpdate.h"
#include "grid/CommandIds.h"
#include "app/DeviceDownload.h"
#include "app/ProgressWnd.h"
#include "app/LeftView.h"
#include "app/LocalTree.h"
#include "app/Logo.h"
#include "app/RezuApp.h"
#include "app/UpgradeTool.h"
#include "app/WindowPlacement.h"
#include "data/DocumentHooks.h"
#include "device/DeviceConnection.h"
#include "device/ui/DrawnIcons.h"
#include "grid/CorrMergeController.h"
#include "grid/CorrMergeSession.h"
#include "grid/RightView.h"
#include "platform/AppMessages.h"
#include "platform/draw/ToolBarExt.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "update/MakerPages.h"

#include <QAction>
#include <QKeySequence>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <utility>

namespace {

const QString AppName = QStringLiteral("Kardometer Vada");
// Period of the timer that refreshes enabled states and the caption.
constexpr int IdleUpdateMs = 250;
constexpr int LeftPaneWidth = 200;
// The same value as the logo picture's height.
constexpr int ToolBarImageSize = 37;

// The frame's own commands: always enabled.
bool IsOwnCommand(int id)
{
    switch (id) {
    case Cmd::DeviceDownload:
    case Cmd::DeviceAdd:
    case Cmd::DeleteAllOnDevice:
    case Cmd::UpdateDevice:
    case Cmd::CheckForUpdates:
    case Cmd::AppSettings:
    case Cmd::ProductRegistration:
    case Cmd::CustomerFeedback:
    case Cmd::AppAbout:
    case Cmd::AppExit: return true;
    // Every recent-file id from FirstRecentFile through LastRecentFile inclusive also counts as an
    // own command.
    default: return id >= Cmd::FirstRecentFile && id <= Cmd::LastRecentFile;
    }
}

// The desktop's keys for a command, where it has them; the menus show them.
// A desktop whose scheme knows no key for quitting, saving as or closing
// gets the common ones.
QList<QKeySequence> StandardShortcuts(int id)
{
    // The fallback is used only when the platform's scheme returns no binding; without a fallback
    // the list stays empty.
    const auto keys = [](QKeySequence::StandardKey key, const char *fallback = nullptr) {
        QList<QKeySequence> list = QKeySequence::keyBindings(key);
        if (list.isEmpty() && fallback != nullptr) {
            list.append(QKeySequence(QString::fromLatin1(fallback)));
        }
        return list;
    };
    switch (id) {
    case Cmd::OpenProject: return keys(QKeySequence::Open);
    case Cmd::SaveProject: return keys(QKeySequence::Save);
    // On a desktop with no Save As binding this yields Ctrl+Shift+S; otherwise the desktop's own
    // keys are kept.
    case Cmd::SaveProjectAs: return keys(QKeySequence::SaveAs, "Ctrl+Shift+S");
    case Cmd::CloseProject: return keys(QKeySequence::Close, "Ctrl+W");
    case Cmd::Print: return keys(QKeySequence::Print);
    case Cmd::AppSettings: return keys(QKeySequence::Preferences);
    case Cmd::AppExit: return keys(QKeySequence::Quit, "Ctrl+Q");
    case Cmd::SelectAll: return keys(QKeySequence::SelectAll);
    case Cmd::Copy: return keys(QKeySequence::Copy);
    case Cmd::Paste: return keys(QKeySequence::Paste);
    case Cmd::Delete: return keys(QKeySequence::Delete);
    default: return {};
    }
}

bool IsProjectFileName(const QString &path)
{
    // right(4) returns the whole string when it is shorter, so "a.ZVM" and ".zvm" match while
    // "zvm" does not.
    return path.right(4).compare(QLatin1String(".zvm"), Qt::CaseInsensitive) == 0;
}

QIcon ToolBarIcon(int id, const QStyle *style)
{
    // Commands not listed here get a null icon.
    switch (id) {
    case Cmd::DeviceDownload: return style->standardIcon(QStyle::SP_ArrowDown);
    case Cmd::UpdateDevice: return style->standardIcon(QStyle::SP_BrowserReload);
    case Cmd::OpenProject: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case Cmd::SaveProject: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case Cmd::ExportCsv: return DrawnIcon(EDrawnIcon::ExportCsv);
    case Cmd::ExportGraphic: return DrawnIcon(EDrawnIcon::ExportGraphic);
    case Cmd::ExportDxf: return DrawnIcon(EDrawnIcon::ExportDxf);
    case Cmd::Print: return DrawnIcon(EDrawnIcon::Print);
    case Cmd::HelpManual: return style->standardIcon(QStyle::SP_DialogHelpButton);
    default: return {};
    }
}

} // namespace

CMainFrame::CMainFrame(const QString &project, QWidget *parent) : QMainWindow(parent)
{
    // An accepted close destroys the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    m_placement = std::make_unique<CWindowPlacement>(this, QStringLiteral("MainFrm"), CRezuApp::SettingsKey());
    // Restored before the panes are built, so CreatePanes sizes the splitter from the restored
    // width.
    m_placement->Restore();

    // Order matters: the menus look up the actions, the logo needs m_toolBar, and ApplyTexts fills
    // the menus and the logo only after both exist.
    CreatePanes();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    statusBar()->setSizeGripEnabled(true);
    m_logo = new CLogo(this, m_toolBar);
    connect(m_logo, &QToolButton::clicked, this, &CMainFrame::OnLogoClick);
    ApplyTexts();
    m_document.AddView(this);
    CreateMerge();

    m_autoUpdate = std::make_unique<CAutoUpdate>(this);
    m_autoUpdate->StartCheck(UM_APP_VERSION);
    // The destructor undoes this with a null window and zero versions.
    DeviceConnection.Init(this, UM_DEVICE_APP_VERSION, UM_DEVICE_OS_VERSION);
    if (!project.isEmpty()) {
        m_document.OpenProject(project, false);
        // The document adds it to the recent files while the application
        // does not know this window yet: the menu is built again here.
        RebuildRecentFileMenu();
    }
    UpdateCaption();
    UpdateCommandUI();

    // The timer is owned by the window and stops with it.
    auto *idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] {
        UpdateCommandUI();
        UpdateCaption();
    });
    idle->start(IdleUpdateMs);
}

CMainFrame::~CMainFrame()
{
    StopUpdateChecks();
    DocumentHooks hooks = GetDocumentHooks();
    // Both hooks capture this, so they are emptied before the window goes.
    hooks.mergeCorrosion = {};
    hooks.switchMergedDocument = {};
    SetDocumentHooks(std::move(hooks));
    // The merge controller is released before the panes and the document it was built on.
    m_merge.reset();
    // The panes unregister from the document as they go: before it goes.
    delete m_splitter;
    DeviceConnection.Disconnect();
    DeviceConnection.Init(nullptr, 0, 0);
    m_document.RemoveView(this);
}

void CMainFrame::CreateMerge()
{
    // The merged series goes into the project's merged-data folder, which
    // the folder tree makes and selects afterwards.
    auto tree = [this]() -> CLocalTree * {
        // Null when the left pane is gone or is not a CLeftView; both hooks then do nothing.
        auto *left = dynamic_cast<CLeftView *>(m_leftPane.data());
        return left != nullptr ? left->GetTree() : nullptr;
    };
    TMergeSaveHooks save;
    save.ensureFolder = [tree] {
        CLocalTree *t = tree();
        if (t == nullptr) {
            // An empty path is returned when there is no tree.
            return QString();
        }
        t->EnsureMergedDataFolder();
        return CLocalTree::GetMergedDataPath();
    };
    save.selectFolder = [tree] {
        if (CLocalTree *t = tree()) {
            t->SelectPendingItem();
        }
    };
    m_merge = std::make_unique<CCorrMergeController>(m_document, this, std::move(save));
    DocumentHooks hooks = GetDocumentHooks();
    // The document reaches the merge controller only through these hooks.
    hooks.mergeCorrosion = [this](int index) { MergeCorrosion(index); };
    hooks.switchMergedDocument = [this](int index, int marker) { SwitchMergedDocument(index, marker); };
    SetDocumentHooks(std::move(hooks));
}

void CMainFrame::MergeCorrosion(int index)
{
    m_merge->MergeCorrosion(index);
}

void CMainFrame::ShowMergeWindow()
{
    m_merge->ShowMergeWindow();
}

void CMainFrame::SwitchMergedDocument(int index, int marker)
{
    m_merge->SwitchMergedDocument(index, marker);
}

int CMainFrame::OnMergeFinished(int how)
{
    return m_merge->OnMergeFinished(how);
}

void CMainFrame::CreatePanes()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(true);
    m_leftPane = CreateLeftPane(m_splitter);
    m_rightPane = CreateRightPane(m_splitter);
    m_splitter->addWidget(m_leftPane);
    m_splitter->addWidget(m_rightPane);
    // A zero minimum width lets the splitter collapse the left pane completely.
    m_leftPane->setMinimumWidth(0);
    // With stretch 0 the left pane keeps its width when the window resizes, and the right pane
    // takes the change.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // At width 800 the sizes are {200, 600}; at width 300 they are {200, 200}, because the right
    // pane never starts narrower than the left.
    m_splitter->setSizes({LeftPaneWidth, std::max(width() - LeftPaneWidth, LeftPaneWidth)});
    setCentralWidget(m_splitter);
}

QWidget *CMainFrame::CreateLeftPane(QWidget *parent)
{
    auto *pane = new CLeftView(parent);
    pane->SetDocument(&m_document);
    return pane;
}

QWidget *CMainFrame::CreateRightPane(QWidget *parent)
{
    auto *pane = new CRightView(parent);
    pane->SetDocument(&m_document);
    // RouteCommand reaches the right pane only through this handler.
    m_rightPaneCommands = [pane](int id, bool updateOnly, bool *enabled) {
        return pane->OnCmdMsg(id, updateOnly, enabled);
    };
    return pane;
}

QAction *CMainFrame::AddAction(int id, StringId labelId)
{
    auto *action = new QAction(this);
    // The label id stored here is what CreateMenus uses to tell apart two actions with the same
    // command id, and what ApplyTexts uses to load the text.
    action->setData(QVariant::fromValue(labelId));
    action->setProperty("commandId", id);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    // A command with two menu items carries its key on the first.
    if (m_actions.count(id) == 0) {
        action->setShortcuts(StandardShortcuts(id));
    }
    // A multimap keeps equal keys in insertion order, so the two Cmd::DeviceDownload actions stay
    // in the order they were added.
    m_actions.emplace(id, action);
    return action;
}

void CMainFrame::CreateActions()
{
    AddAction(Cmd::OpenProject, IdsItemProject);
    AddAction(Cmd::DeviceDownload, IdsItemDeviceMeasurements);
    AddAction(Cmd::AddProject, IdsItemProject);
    AddAction(Cmd::DeviceAdd, IdsItemDeviceMeasurements);
    AddAction(Cmd::CloseProject, IdsItemCloseProject);
    AddAction(Cmd::SaveProject, IdsItemSaveProject);
    AddAction(Cmd::SaveProjectAs, IdsItemSaveProjectAs);
    AddAction(Cmd::ExportCsv, IdsItemExportCsv);
    AddAction(Cmd::ExportGraphic, IdsItemExportGraphic);
    AddAction(Cmd::ExportDxf, IdsItemExportDxf);
    AddAction(Cmd::Print, IdsItemPrint);
    AddAction(Cmd::AppSettings, IdsItemAppSettings);
    AddAction(Cmd::AppExit, IdsItemExit);
    AddAction(Cmd::DeviceDownload, IdsItemDownload);
    AddAction(Cmd::DeleteAllOnDevice, IdsItemDeleteAll);
    AddAction(Cmd::UpdateDevice, IdsItemUpdateDevice);
    AddAction(Cmd::SelectAll, IdsItemSelectAll);
    AddAction(Cmd::Copy, IdsItemCopy);
    AddAction(Cmd::Paste, IdsItemPaste);
    AddAction(Cmd::Delete, IdsItemDelete);
    AddAction(Cmd::CheckForUpdates, IdsItemCheckForUpdates);
    AddAction(Cmd::ProductRegistration, IdsItemProductRegistration);
    AddAction(Cmd::CustomerFeedback, IdsItemCustomerFeedback);
    AddAction(Cmd::HelpUpdateDevice, IdsItemHelpUpdateDevice);
    // setShortcut replaces the empty list that StandardShortcuts returns for this id.
    AddAction(Cmd::HelpManual, IdsItemHelpManual)->setShortcut(QKeySequence::HelpContents);
    AddAction(Cmd::AppAbout, IdsItemAbout);
}

void CMainFrame::CreateMenus()
{
    // The action of `id` labelled `labelId` (Cmd::DeviceDownload has two labels).
    auto item = [this](int id, StringId labelId) {
        const auto [first, last] = m_actions.equal_range(id);
        for (auto it = first; it != last; ++it) {
            if (it->second->data().value<StringId>() == labelId) {
                return it->second;
            }
        }
        return first->second;
    };
    auto menu = [this](QMenu *parent, StringId titleId) {
        // Titles stay empty until ApplyTexts fills them from m_menus.
        QMenu *m = parent != nullptr ? parent->addMenu(QString()) : menuBar()->addMenu(QString());
        m_menus.emplace(titleId, m);
        // Enabled states are refreshed each time a menu opens, between timer ticks.
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        return m;
    };

    QMenu *file = menu(nullptr, IdsMenuFile);
    m_openMenu = menu(file, IdsMenuOpen);
    m_openMenu->addAction(item(Cmd::OpenProject, IdsItemProject));
    m_openMenu->addAction(item(Cmd::DeviceDownload, IdsItemDeviceMeasurements));
    m_openMenu->addSeparator();
    // The placeholder is shown only while there are no recent entries; the recent-file actions are
    // appended after it.
    m_recentPlaceholder = m_openMenu->addAction(QString());
    m_recentPlaceholder->setEnabled(false);
    QMenu *add = menu(file, IdsMenuAdd);
    add->addAction(item(Cmd::AddProject, IdsItemProject));
    add->addAction(item(Cmd::DeviceAdd, IdsItemDeviceMeasurements));
    file->addAction(item(Cmd::CloseProject, IdsItemCloseProject));
    file->addAction(item(Cmd::SaveProject, IdsItemSaveProject));
    file->addAction(item(Cmd::SaveProjectAs, IdsItemSaveProjectAs));
    file->addSeparator();
    QMenu *exports = menu(file, IdsMenuExport);
    exports->addAction(item(Cmd::ExportCsv, IdsItemExportCsv));
    exports->addAction(item(Cmd::ExportGraphic, IdsItemExportGraphic));
    file->addAction(item(Cmd::Print, IdsItemPrint));
    file->addSeparator();
    file->addAction(item(Cmd::AppSettings, IdsItemAppSettings));
    file->addSeparator();
    file->addAction(item(Cmd::AppExit, IdsItemExit));

    QMenu *device = menu(nullptr, IdsMenuDevice);
    device->addAction(item(Cmd::DeviceDownload, IdsItemDownload));
    device->addAction(item(Cmd::DeleteAllOnDevice, IdsItemDeleteAll));
    device->addSeparator();
    device->addAction(item(Cmd::UpdateDevice, IdsItemUpdateDevice));

    QMenu *edit = menu(nullptr, IdsMenuEdit);
    edit->addAction(item(Cmd::SelectAll, IdsItemSelectAll));
    edit->addAction(item(Cmd::Copy, IdsItemCopy));
    edit->addAction(item(Cmd::Paste, IdsItemPaste));
    edit->addAction(item(Cmd::Delete, IdsItemDelete));

    QMenu *help = menu(nullptr, IdsMenuHelp);
    help->addAction(item(Cmd::CheckForUpdates, IdsItemCheckForUpdates));
    help->addAction(item(Cmd::ProductRegistration, IdsItemProductRegistration));
    help->addAction(item(Cmd::CustomerFeedback, IdsItemCustomerFeedback));
    help->addSeparator();
    help->addAction(item(Cmd::HelpUpdateDevice, IdsItemHelpUpdateDevice));
    help->addAction(item(Cmd::HelpManual, IdsItemHelpManual));
    help->addSeparator();
    help->addAction(item(Cmd::AppAbout, IdsItemAbout));
    // Needs m_openMenu and m_recentPlaceholder, which were created above.
    RebuildRecentFileMenu();
}

void CMainFrame::CreateToolBar()
{
    m_toolBar = new CToolBarExt(this);
    m_toolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(ToolBarImageSize, ToolBarImageSize));
    // Each 0 in the list stands for a separator.
    const int layout[] = {Cmd::DeviceDownload,
                          Cmd::UpdateDevice,
                          0,
                          Cmd::OpenProject,
                          Cmd::SaveProject,
                          0,
                          Cmd::ExportCsv,
                          Cmd::ExportGraphic,
                          Cmd::ExportDxf,
                          0,
                          Cmd::Print,
                          0,
                          Cmd::HelpManual};
    for (const int id : layout) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction *action = Action(id);
        if (id == Cmd::DeviceDownload) {
            // The Device menu's item carries the button's picture.
            action = std::prev(m_actions.upper_bound(id))->second;
        }
        action->setIcon(ToolBarIcon(id, style()));
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::ApplyTexts()
{
    for (const auto &[id, action] : m_actions) {
        // Language packs may still write a key after a TAB; the menu shows
        // the action's real shortcut there.
        action->setText(LoadResString(action->data().value<StringId>()).section(u'\t', 0, 0));
        QString prompt;
        // Status tip and tooltip are set only when a prompt string exists for the command; they
        // follow the same first-line/rest split as the logo.
        if (LoadPlatformString(Cmd::Prompt(id), prompt)) {
            const qsizetype newline = prompt.indexOf(u'\n');
            action->setStatusTip(newline < 0 ? prompt : prompt.left(newline));
            action->setToolTip(newline < 0 ? prompt : prompt.mid(newline + 1));
        }
    }
    for (const auto &[titleId, menu] : m_menus) {
        menu->setTitle(LoadResString(titleId));
    }
    m_recentPlaceholder->setText(LoadResString(IdsItemRecentFile));
    // Nothing is done for the logo while it does not exist yet.
    if (m_logo != nullptr) {
        m_logo->ApplyTexts();
    }
}

void CMainFrame::RebuildRecentFileMenu()
{
    // The old recent-file actions are removed and deleted before the current list is read again.
    for (QAction *action : m_recentActions) {
        m_openMenu->removeAction(action);
        delete action;
    }
    m_recentActions.clear();
    CRezuApp *app = CRezuApp::Instance();
    // Without an application instance the list is empty and only the placeholder shows.
    const QStringList entries = app != nullptr ? app->RecentFiles().Entries() : QStringList();
    m_recentPlaceholder->setVisible(entries.isEmpty());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The third entry gets id FirstRecentFile + 2 and the label "&3 <path>", with 3 as its
        // mnemonic.
        const int id = Cmd::FirstRecentFile + static_cast<int>(i);
        auto *action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(entries[i]), m_openMenu);
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        m_openMenu->addAction(action);
        m_recentActions.push_back(action);
    }
}

QAction *CMainFrame::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

bool CMainFrame::RouteCommand(int id, bool updateOnly, bool *enabled)
{
    // The handler may be an empty std::function, hence the first test.
    if (m_rightPaneCommands && m_rightPaneCommands(id, updateOnly, enabled)) {
        return true;
    }
    if (IsOwnCommand(id)) {
        *enabled = true;
        // In update mode the command is only reported as handled; otherwise OnOwnCommand runs it
        // and always returns true.
        return updateOnly || OnOwnCommand(id, false);
    }
    *enabled = false;
    return false;
}

void CMainFrame::UpdateCommandUI()
{
    for (const auto &[id, action] : m_actions) {
        bool enabled = false;
        // Update mode only asks about the state; nothing runs.
        RouteCommand(id, true, &enabled);
        action->setEnabled(enabled);
    }
}

void CMainFrame::ExecuteCommand(int id)
{
    bool enabled = false;
    // A command that is unhandled or disabled right now is not run, even when triggered by its
    // key.
    if (!RouteCommand(id, true, &enabled) || !enabled) {
        return;
    }
    RouteCommand(id, false, &enabled);
}

// The update flag is ignored and the result is always true.
bool CMainFrame::OnOwnCommand(int id, bool)
{
    CRezuApp *app = CRezuApp::Instance();
    switch (id) {
    case Cmd::DeviceDownload: OnDeviceDownload(); break;
    case Cmd::DeviceAdd: OnDeviceAdd(); break;
    case Cmd::DeleteAllOnDevice: DeleteAllOnDevice(); break;
    case Cmd::AppSettings: OnAppSettings(); break;
    case Cmd::CheckForUpdates: OnCheckForUpdates(); break;
    case Cmd::UpdateDevice: OnUpdateDevice(); break;
    case Cmd::ProductRegistration: OpenMakerPage(NMakerPage::ProductRegistration); break;
    case Cmd::CustomerFeedback: OpenMakerPage(NMakerPage::CustomerFeedback); break;
    // close() goes through closeEvent, which may still refuse to close.
    case Cmd::AppExit: close(); break;
    case Cmd::AppAbout:
        if (app != nullptr) {
            app->OnAppAbout();
        }
        break;
    default:
        if (id >= Cmd::FirstRecentFile && id <= Cmd::LastRecentFile && app != nullptr) {
            app->OnFileMru(id);
        }
        break;
    }
    return true;
}

void CMainFrame::OnDeviceDownload()
{
    // A fresh CDeviceDownload is made for each command, and a close requested during it is carried
    // out afterwards.
    CDeviceDownload(this, &m_document).OnDeviceDownload();
    CloseIfAskedDuringCommand();
}

void CMainFrame::OnDeviceAdd()
{
    CDeviceDownload(this, &m_document).OnDeviceAdd();
    CloseIfAskedDuringCommand();
}

void CMainFrame::DeleteAllOnDevice()
{
    CDeviceDownload(this, &m_document).DeleteAllOnDevice();
    CloseIfAskedDuringCommand();
}

void CMainFrame::OnCheckForUpdates()
{
    // If closing the project fails (for example, the user cancels), the wizard is not started.
    if (!m_document.CloseProject()) {
        return;
    }
    // The wizard only downloads the installer and shows where it is: the
    // application stays open whatever it ends with.
    CAutoUpdate wizard(this, this);
    wizard.Run(false, true, false);
}

void CMainFrame::OnUpdateDevice()
{
    // UpdateDevice may destroy the window, so the QPointer is checked before a member is used
    // again.
    const QPointer<CMainFrame> self = this;
    UpdateDevice(m_offers, UpgradeToolProgram(), this);
    if (self) {
        UpdateVersionMenu();
    }
}

void CMainFrame::StopUpdateChecks()
{
    // Joins the application check's thread; the firmware check goes with
    // the instrument's connection.
    m_autoUpdate.reset();
    DeviceConnection.Disconnect();
}

void CMainFrame::UpdateVersionMenu()
{
    // The menu is always rebuilt from scratch; with no offers it simply stays removed.
    RemoveVersionMenu();
    const std::vector<CVersionOffers::SItem> items = m_offers.Items();
    if (items.empty()) {
        return;
    }
    // addMenu appends it as the last entry of the menu bar.
    m_versionMenu = menuBar()->addMenu(m_offers.MenuTitle());
    m_versionMenu->setObjectName(QStringLiteral("VersionMenu"));
    for (const CVersionOffers::SItem &item : items) {
        QAction *action = m_versionMenu->addAction(item.text);
        action->setProperty("commandId", item.command);
        // The command id is captured by value because items is a local copy.
        connect(action, &QAction::triggered, this, [this, id = item.command] { ExecuteCommand(id); });
    }
}

void CMainFrame::RemoveVersionMenu()
{
    if (m_versionMenu == nullptr) {
        return;
    }
    menuBar()->removeAction(m_versionMenu->menuAction());
    // Deferred: the menu may be the one whose item is running.
    m_versionMenu->deleteLater();
    // Cleared so the next UpdateVersionMenu creates a fresh menu.
    m_versionMenu = nullptr;
}

void CMainFrame::OnLogoClick()
{
    OpenMakerPage(NMakerPage::Home);
}

bool CMainFrame::OpenProject(const QString &path)
{
    return OpenProjectChecked(path) == Opened;
}

CMainFrame::OpenResult CMainFrame::OpenProjectChecked(const QString &path)
{
    // A file that is gone is reported before anything closes; otherwise
    // closing first tells the user's cancel from a file that cannot be read.
    if (!QFileInfo::exists(path)) {
        // The current project stays open in this case.
        m_document.OpenProject(path, false);
        return OpenFailed;
    }
    // False here means the user refused to close the current project.
    if (!m_document.CloseProject(false)) {
        return OpenCancelled;
    }
    const OpenResult result = m_document.OpenProject(path, false) ? Opened : OpenFailed;
    UpdateCaption();
    return result;
}

void CMainFrame::DropFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        // Files without the project extension are skipped silently.
        if (IsProjectFileName(path)) {
            m_document.OpenProject(path, true);
        }
    }
    UpdateCaption();
}

void CMainFrame::OnAppSettings()
{
    CAppSettings dialog(this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Nothing is applied when the dialog is cancelled.
    ApplySettingsChanges(dialog.IsLanguageChanged(), dialog.IsDateFormatChanged(), dialog.IsColorSchemeChanged());
}

void CMainFrame::ApplySettingsChanges(bool languageChanged, bool formatChanged, bool schemeChanged)
{
    if (languageChanged) {
        ApplyTexts();
        RebuildRecentFileMenu();
        UpdateVersionMenu();
        // −1 tells the views that everything changed.
        m_document.UpdateAllViews(this, -1);
    } else if (formatChanged || schemeChanged) {
        // One update is sent for each series index from 0 to count − 1.
        const int count = m_document.GetSeriesCount();
        for (int i = 0; i < count; ++i) {
            m_document.UpdateAllViews(this, i);
        }
    }
    // An open merge window shows its merged series in the new texts too.
    if ((languageChanged || formatChanged || schemeChanged) && m_merge && m_merge->Session().IsRunning()) {
        // The merge document is updated with a null sender.
        m_merge->Session().Current().UpdateAllViews(nullptr, -1);
    }
}

void CMainFrame::UpdateCaption()
{
    const QString title = m_document.GetTitle(false);
    // The window system shows "[*]" as the desktop's modified mark while the
    // project has unsaved changes, and as nothing otherwise.
    const QString caption =
        (title.isEmpty() ? AppName : AppName + QStringLiteral(" - ") + title) + QStringLiteral("[*]");
    // The title is set only when it actually changes.
    if (windowTitle() != caption) {
        setWindowTitle(caption);
    }
    // The modified state is set on every call, even when the title is unchanged.
    setWindowModified(m_document.IsModified());
}

bool CMainFrame::event(QEvent *event)
{
    if (event->type() == AppMessageEvent::EventType()) {
        const auto *message = static_cast<AppMessageEvent *>(event);
        if (message->id() == UM_DOC_CHANGED) {
            UpdateCaption();
        } else if (message->id() == UM_MERGE_CLOSED) {
            // The result is stored on the event for whoever sent the message; wParam carries how
            // the merge ended.
            static_cast<AppMessageEvent *>(event)->setResult(OnMergeFinished(static_cast<int>(message->wParam())));
        } else if (m_offers.OnMessage(message->id(), message->wParam(), message->lParam())) {
            UpdateVersionMenu();
        }
        // Every application message stops here and is not passed to QMainWindow.
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::CloseIfAskedDuringCommand()
{
    // std::exchange clears the flag while reading it, so the close happens once.
    if (std::exchange(m_closeAfterCommand, false)) {
        close();
    }
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (CProgressWnd *running = CDeviceDownload::RunningProgress()) {
        // The instrument command waits in a loop below this one: it ends
        // first, as if cancelled, and the window closes once it has.
        running->Cancel();
        m_closeAfterCommand = true;
        event->ignore();
        return;
    }
    // Saved before the project is asked to close, so the placement is kept even when that close is
    // cancelled.
    m_placement->Save();
    if (!m_document.CloseProject()) {
        event->ignore();
        return;
    }
    // Done only once closing is certain.
    StopUpdateChecks();
    RemoveVersionMenu();
    event->accept();
}

void CMainFrame::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The logo is moved immediately here, and again by its own queued placement.
    m_logo->RecalcPosition();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; the filtering happens on drop.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void CMainFrame::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // Only local files are collected; other URLs are dropped.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    DropFiles(paths);
    event->acceptProposedAction();
}
