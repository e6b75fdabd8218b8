/*
 * Chooses where the exports' save questions start: the folder stored in the settings, then the
 * folder the project hook returns, then the home folder. After an export, the folder of an
 * absolute exported path is stored for next time.
 */
#include "export/ui/ExportStartFolder.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString SettingsKey = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");
const QString LastFolderValue = QStringLiteral("LastExportFolder");

// Empty and relative paths count as no folder, so the search falls through to the next source.
bool IsFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isAbsolute() && QFileInfo(path).isDir();
}

} // namespace

HookSlot<ProjectFolderHook> &ProjectFolderSlot()
{
    static HookSlot<ProjectFolderHook> slot([] { return QString(); });
    return slot;
}

void SetProjectFolderHook(ProjectFolderHook hook)
{
    ProjectFolderSlot().Set(std::move(hook));
}

QString ExportStartFolder()
{
    QString last;
    if (CRegistry(SettingsKey).ReadString(LastFolderValue, last) && IsFolder(last)) {
        return last;
    }
    const QString project = ProjectFolderSlot().Call();
    return IsFolder(project) ? project : QDir::homePath();
}

void RememberExportFolder(const QString &exportedFile)
{
    const QFileInfo file(exportedFile);
    if (file.isAbsolute()) {
        CRegistry(SettingsKey).WriteString(LastFolderValue, file.absolutePath());
    }
}
