#pragma once

#include <QString>
#include <QStringList>

// Installs what the lower layers ask of the user and the desktop: message
// and error boxes (shown on the UI thread whichever thread asks), the wait
// cursor, the document's dialogs, clipboard and recent-file list, the device
// wizard, the CSV export of the list, the help folder and the URL opener.
void InstallApplicationHooks();

// "Name (*.x)|*.x|Other (*.*)|*.*||" as a Qt file-dialog filter.
QString QtFileFilter(const QString &windowsFilter);

// Where the open-project dialog starts: a plain file name as given; for a
// pattern, the folder in front of it, else the folder of the newest recent
// project that still exists, else the home folder.
QString OpenDialogStart(const QString &fileName, const QStringList &recentFiles);
