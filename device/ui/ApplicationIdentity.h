#pragma once

#include <QIcon>

// The program's icon, our own drawing, at any size.
QIcon ApplicationIcon();

// Gives every window of the program (message boxes too) its icon, and the
// program a display name when it has none, so that title bars and the task
// switcher name it. Call once the QApplication exists.
void ApplyApplicationIdentity();
