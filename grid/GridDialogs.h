#pragma once

// Makes the document's editors open the list's "Change Value" dialog
// (DocumentHooks::createChangeValueDlg); the other hooks stay as they are.
void InstallChangeValueDialog();
