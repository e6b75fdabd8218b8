/*
 * Keeps the help-page hook in a slot whose fallback turns the file into an absolute local-file URL
 * and passes it to the open-URL hook.
 */
#include "platform/HelpPage.h"

#include "platform/ShellOpen.h"

#include <QFileInfo>
#include <QUrl>

HookSlot<HelpPageHook> &HelpPageSlot()
{
    static HookSlot<HelpPageHook> slot([](const QString &file) {
        return OpenUrlSlot().Call(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    });
    return slot;
}

void SetHelpPageHook(HelpPageHook hook)
{
    HelpPageSlot().Set(std::move(hook));
}

bool ShowHelpPage(const QString &file)
{
    return HelpPageSlot().Call(file);
}
