#pragma once

#include <QString>

// Installs what the lower layers ask of the user and the desktop: message
// and error boxes (shown on the UI thread whichever thread asks), the wait
// cursor, the document's dialogs, clipboard and recent-file list, the device
// wizard, the CSV export of the list, the help folder and the URL opener.
void InstallApplicationHooks();

// "Name (*.x)|*.x|Other (*.*)|*.*||" as a Qt file-dialog filter.
QString QtFileFilter(const QString &windowsFilter);
