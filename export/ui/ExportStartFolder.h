#pragma once

#include "platform/HookSlot.h"

#include <QString>

#include <functional>

// Where the exports' save questions start: the folder last exported to
// (kept in the settings, so it outlives the program), else the open
// project's folder, else the user's home.
QString ExportStartFolder();
// Keeps the folder of `exportedFile` as the next start.
void RememberExportFolder(const QString &exportedFile);

// The open project's folder (empty while the project has no file); the
// application installs it, the default knows no project.
using ProjectFolderHook = std::function<QString()>;
void SetProjectFolderHook(ProjectFolderHook hook);
HookSlot<ProjectFolderHook> &ProjectFolderSlot();
