#pragma once

#include "platform/HookSlot.h"

#include <QString>
#include <QUrl>

#include <functional>

// The device dialogs' help: local HTML pages shown by the program's help
// viewer (ShowHelpPage).
// "<folder>/index.html" is the default topic and "<folder>/<id>.html" the
// topic of a context id. The folder is "help" beside the executable unless
// the application names another.
void SetHelpFolder(const QString &folder);
QString HelpFolder();

// Opens the page of a context id (0: the default topic). When the page is
// missing or the desktop cannot open it, a message box says so and names
// the file.
// True when it was opened.
bool OpenContextHelp(unsigned contextId);

// Opens the page of that file name in the help folder, as above.
bool OpenHelpPage(const QString &page);

// How a page is shown: ShowHelpPage unless replaced (tests record the
// pages instead). An empty function restores it.
using HelpOpener = std::function<bool(const QUrl &page)>;
void SetHelpOpener(HelpOpener opener);
HookSlot<HelpOpener> &HelpOpenerSlot();
