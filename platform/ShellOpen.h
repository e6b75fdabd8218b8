#pragma once

#include "platform/HookSlot.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Opens `file` the way the desktop would, never through a shell command
// line. An executable file is started directly with `parameters` as its
// argument list; with `wait` the call blocks until it ends, and `hidden`
// discards its output (otherwise it shares ours). Anything else (a
// document, a web or mail address) goes to the open-URL hook, which neither
// waits nor takes parameters. True when the start succeeded.
bool ShellOpen(const QString &file, const QStringList &parameters = {}, bool wait = false, bool hidden = false);

// Opens a document or address with the desktop's handler. The application
// installs QDesktopServices::openUrl; the default starts "xdg-open <url>".
// An empty function restores the default.
using OpenUrlHook = std::function<bool(const QUrl &url)>;
void SetOpenUrlHook(OpenUrlHook hook);
HookSlot<OpenUrlHook> &OpenUrlSlot();
