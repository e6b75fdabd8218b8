#include "export/ui/ExportFailure.h"

#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"

int ShowExportFailure(const QString &path, const FileException &failure, unsigned buttons)
{
    QString text = LoadResString(30327);
    text.replace(QStringLiteral("%s"), path);
    text += QStringLiteral("\n\n") + failure.SystemReason();
    return ShowMessageBox(text, {}, buttons | MB_ICONERROR);
}
