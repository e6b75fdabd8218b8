#pragma once

#include <QIcon>
#include <QString>

// The program's icon, our own drawing, at any size.
QIcon ApplicationIcon();

// The program's name as its windows show it ("Kardometer Vada").
QString ProgramName();

// Gives every window of the program (message boxes too) its icon. No
// display name is set: the platform would append it to every title, and the
// main window's caption begins with the program's name already. Call once
// the QApplication exists.
void ApplyApplicationIdentity();
