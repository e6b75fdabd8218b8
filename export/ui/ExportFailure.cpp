/*
 * Builds the failure text from the table string formatted with the path, a blank line and the
 * exception's system reason, and shows it with the error icon.
 */
#include "export/ui/ExportFailure.h"

#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

QString ExportFailureText(const QString &path, const FileException &failure)
{
    return FormatTableText(IdsFailedExportData, {path}) + QStringLiteral("\n\n") + failure.SystemReason();
}

int ShowExportFailure(const QString &path, const FileException &failure, unsigned buttons)
{
    return ShowMessageBox(IdsFailedExportData, ExportFailureText(path, failure), buttons | MB_ICONERROR);
}
