#pragma once

#include "platform/HookSlot.h"

#include <QString>

#include <functional>

// Shows one of the program's own help pages (a local HTML file). The
// application installs its own viewer, which answers at once and needs no
// browser; until then, and in tests of the lower layers, the page goes to
// the desktop through the open-URL hook. True when the page is shown. An
// empty function restores the default.
using HelpPageHook = std::function<bool(const QString &file)>;
void SetHelpPageHook(HelpPageHook hook);
HookSlot<HelpPageHook> &HelpPageSlot();
bool ShowHelpPage(const QString &file);
