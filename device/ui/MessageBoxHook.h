#pragma once

#include <QString>

#include <functional>

class QWidget;

// The real message box behind the message-box hook (platform/UiHooks.h):
// a QMessageBox owned by the window `owner` names (none when it gives null),
// shown on the UI thread whichever thread asks. A worker that asks waits
// until the user has answered.
void InstallMessageBoxHook(std::function<QWidget *()> owner = {});

// Shows the box on the calling thread, which must be the UI thread, with the
// normal pointer over it while a wait cursor is up. Closing it without a
// button (Escape, the window's close) gives the cautious answer: Cancel, No
// or Abort when offered, else OK.
int ShowQtMessageBox(QWidget *parent, const QString &text, const QString &caption, unsigned flags);
