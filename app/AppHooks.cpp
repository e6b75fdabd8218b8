/*
 * Connects the lower layers' callbacks to Qt. Wait cursor, URL opening and help pages run on the
 * UI thread through a blocking hand-off when another thread asks. The document gets file dialogs,
 * recent files, clipboard access and an editor owner through a filled-in hook table. File dialogs
 * pick their start folder from the given name, the project folder and the recent-file list. The
 * hooks look up the application object each time they are called and fall back when it is absent;
 * only the help folder is read once, at install time.
 */
#include "app/AppHooks.h"

#include "app/CsvExportWiring.h"
#include "app/DxfExportWiring.h"
#include "app/GraphicExportWiring.h"
#include "app/HelpViewer.h"
#include "app/MainFrame.h"
#include "app/RezuApp.h"
#include "data/DocumentHooks.h"
#include "device/ui/ContextHelp.h"
#include "device/ui/DevSelectSheet.h"
#include "device/ui/MessageBoxHook.h"
#include "export/ui/ExportStartFolder.h"
#include "grid/GridDialogs.h"
#include "platform/HelpPage.h"
#include "platform/AppMessages.h"
#include "platform/ShellOpen.h"
#include "platform/UiHooks.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>

#include <functional>

namespace {

// Returns null before the application object exists, so boxes and dialogs shown then have no
// parent.
QWidget *MainWindow()
{
    CRezuApp *app = CRezuApp::Instance();
    return app != nullptr ? app->MainWindow() : nullptr;
}

// Runs `call` on the UI thread and waits for its answer.
template <class Result>
Result OnUiThread(const std::function<Result()> &call)
{
    // On the UI thread the call runs directly, because a blocking queued call to the caller's own
    // thread would deadlock.
    if (QThread::currentThread() == qApp->thread()) {
        return call();
    }
    // The wait inside Qt orders the call and its answer; a ThreadSanitizer
    // build is told so both ways.
    Result result{};
    HandOverRelease(&result);
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            HandOverAcquire(&result);
            result = call();
            HandOverRelease(&result);
        },
        Qt::BlockingQueuedConnection);
    HandOverAcquire(&result);
    return result;
}

} // namespace

QString OpenDialogStart(const QString &fileName, const QStringList &recentFiles)
{
    const QFileInfo name(fileName);
    if (!name.fileName().contains(u'*')) {
        return fileName;
    }
    if (name.isAbsolute() && name.dir().exists()) {
        return name.absolutePath();
    }
    // Entries are tried in list order, and the first absolute one whose folder still exists wins;
    // relative entries are skipped.
    for (const QString &recent : recentFiles) {
        const QDir folder = QFileInfo(recent).dir();
        if (QFileInfo(recent).isAbsolute() && folder.exists()) {
            return folder.absolutePath();
        }
    }
    return QDir::homePath();
}

namespace {

// The open project's folder; empty while it has no file.
QString ProjectFolder()
{
    CRezuApp *app = CRezuApp::Instance();
    CMainFrame *frame = app != nullptr ? app->MainWindow() : nullptr;
    const QString path = frame != nullptr ? frame->Document().GetProjectPath() : QString();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

// Where a save question starts: the folder named, else the one of a path
// named, else the project's, else that of the last project opened.
QString SaveDialogStart(const QString &fileName, const QString &projectFolder, const QStringList &recentFiles)
{
    const QFileInfo name(fileName);
    if (name.isAbsolute()) {
        // An absolute folder is used as given, and any other absolute path gives its parent
        // folder, whether or not it exists.
        return name.isDir() ? name.absoluteFilePath() : name.absolutePath();
    }
    if (!projectFolder.isEmpty() && QFileInfo(projectFolder).isDir()) {
        return projectFolder;
    }
    // The bare pattern has no folder in front, so OpenDialogStart goes straight to the recent
    // files and then the home folder.
    return OpenDialogStart(QStringLiteral("*"), recentFiles);
}

DocumentHooks MakeDocumentHooks()
{
    DocumentHooks hooks;
    hooks.openFileDialog = [](const QString &fileName, const QString &filter, const QString &) {
        CRezuApp *app = CRezuApp::Instance();
        const QStringList recent = app != nullptr ? app->RecentFiles().Entries() : QStringList();
        return QFileDialog::getOpenFileName(MainWindow(), {}, OpenDialogStart(fileName, recent), QtFileFilter(filter));
    };
    hooks.saveFileDialog = [](const QString &fileName, const QString &filter, const QString &extension) {
        CRezuApp *app = CRezuApp::Instance();
        const QStringList recent = app != nullptr ? app->RecentFiles().Entries() : QStringList();
        QFileDialog dialog(MainWindow(), {}, SaveDialogStart(fileName, ProjectFolder(), recent), QtFileFilter(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(extension);
        // A folder name only sets where the dialog starts; any other name is also preselected in
        // the file field.
        if (!QFileInfo(fileName).isDir()) {
            dialog.selectFile(fileName);
        }
        // Cancel and an empty selection both give an empty string.
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    hooks.addRecentFile = [](const QString &path) {
        if (CRezuApp *app = CRezuApp::Instance()) {
            // Entries are stored as cleaned absolute paths, so they do not depend on the current
            // directory.
            app->RecentFiles().Add(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
            if (app->MainWindow() != nullptr) {
                app->MainWindow()->RebuildRecentFileMenu();
            }
        }
    };
    hooks.defaultEditorOwner = []() -> QObject * {
        CMainFrame *frame = CRezuApp::Instance() != nullptr ? CRezuApp::Instance()->MainWindow() : nullptr;
        return frame != nullptr ? frame->RightPane() : nullptr;
    };
    hooks.setClipboardData = [](const QString &mimeType, const QByteArray &data) {
        // The clipboard takes ownership of the mime data, so it is not deleted here; the hook
        // always reports success.
        auto *mime = new QMimeData;
        mime->setData(mimeType, data);
        QGuiApplication::clipboard()->setMimeData(mime);
        return true;
    };
    hooks.clipboardData = [](const QString &mimeType) -> std::optional<QByteArray> {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        if (mime == nullptr || !mime->hasFormat(mimeType)) {
            return std::nullopt;
        }
        return mime->data(mimeType);
    };
    hooks.clipboardOffers = [](const QString &mimeType) {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        return mime != nullptr && mime->hasFormat(mimeType);
    };
    return hooks;
}

} // namespace

QString QtFileFilter(const QString &windowsFilter)
{
    // Windows filters alternate description and pattern between bars, and only the descriptions
    // are kept, since Qt reads patterns from their parentheses. "Name (*.x)|*.x|Other (*.*)|*.*||"
    // splits into six parts; pairs 0–1 and 2–3 give "Name (*.x);;Other (*.*)", and the empty pair
    // 4–5 is dropped.
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    // The i + 1 bound drops a trailing description that has no pattern after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty()) {
            filters << parts[i];
        }
    }
    return filters.join(QStringLiteral(";;"));
}

void InstallApplicationHooks()
{
    InstallMessageBoxHook(MainWindow);
    SetWaitCursorHook([](bool on) {
        // The int result exists only because OnUiThread needs a value to hand back.
        OnUiThread<int>([on] {
            if (on) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
            } else {
                QApplication::restoreOverrideCursor();
            }
            return 0;
        });
    });
    // Capturing url by reference works because OnUiThread does not return until the call has run.
    SetOpenUrlHook([](const QUrl &url) { return OnUiThread<bool>([&] { return QDesktopServices::openUrl(url); }); });
    // Our own pages in our own window: it answers at once, needs no browser
    // (a plain desktop has none, and xdg-open reports that only after it
    // started), and the pages are written for it.
    SetHelpPageHook([](const QString &file) { return OnUiThread<bool>([&] { return CHelpViewer::Show(file); }); });
    SetDocumentHooks(MakeDocumentHooks());
    InstallListDialogs();
    InstallDeviceWizard();
    InstallCsvExport();
    InstallDxfExport();
    InstallGraphicExport();
    SetProjectFolderHook(ProjectFolder);
    if (CRezuApp *app = CRezuApp::Instance()) {
        // An empty result leaves the help folder unset here.
        const QString help = app->FindDataFile(QStringLiteral("help"));
        if (!help.isEmpty()) {
            SetHelpFolder(help);
        }
    }
}
