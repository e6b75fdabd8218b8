#pragma once

// Makes the document's editors open the list's "Change Value" dialog
// (DocumentHooks::createChangeValueDlg); the other hooks stay as they are.
void InstallChangeValueDialog();

// Everything the list and its series cells open through DocumentHooks:
// the "Change Value", "Adjust time" and comment dialogs and the popup menus.
// The application calls it once its other document hooks are set.
void InstallListDialogs();
