/*
 * Opens help pages from a folder that can be overridden, beside the executable by default, through
 * a replaceable opener. Page numbers map to "<id>.html", and any failure shows a warning box.
 */
#include "device/ui/ContextHelp.h"

#include "platform/HelpPage.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

// Guards helpFolder only, because setters and readers can run on different threads.
std::mutex helpMutex;
QString helpFolder;

} // namespace

void SetHelpFolder(const QString &folder)
{
    std::lock_guard lock(helpMutex);
    helpFolder = folder;
}

QString HelpFolder()
{
    {
        std::lock_guard lock(helpMutex);
        if (!helpFolder.isEmpty()) {
            return helpFolder;
        }
    }
    // With no folder set, help lives in a "help" folder beside the executable.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

HookSlot<HelpOpener> &HelpOpenerSlot()
{
    // By default the URL goes back to a local path for ShowHelpPage.
    static HookSlot<HelpOpener> slot([](const QUrl &url) { return ShowHelpPage(url.toLocalFile()); });
    return slot;
}

void SetHelpOpener(HelpOpener opener)
{
    HelpOpenerSlot().Set(std::move(opener));
}

bool OpenContextHelp(unsigned contextId)
{
    // For example, id 42 opens "42.html", and id 0 opens "index.html".
    return OpenHelpPage(contextId == 0 ? QStringLiteral("index.html") : QStringLiteral("%1.html").arg(contextId));
}

bool OpenHelpPage(const QString &page)
{
    const QFileInfo file(QDir(HelpFolder()).filePath(page));
    // A missing page would otherwise "open" as the desktop's own error.
    if (file.isFile() && HelpOpenerSlot().Call(QUrl::fromLocalFile(file.absoluteFilePath()))) {
        return true;
    }
    ShowMessageBox(LoadResString(IdsHelpFileFailed).arg(QDir::toNativeSeparators(file.absoluteFilePath())), {},
                   MB_OK | MB_ICONWARNING);
    return false;
}
