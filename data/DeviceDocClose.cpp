#include "data/DeviceDoc.h"
#include "resources/StringIds.h"

#include "data/HeapRelease.h"
#include "platform/UiHooks.h"

// Apart from the rest of the document because it saves, which lives with
// the project file.
bool CDeviceDoc::CloseProject(bool giveBackMemory)
{
    if (m_modified && HasFolders()) {
        const int answer = ShowMessageBox(IdsWouldYouLikeSave, MB_YESNOCANCEL | MB_ICONQUESTION);
        // Anything but Yes or No (a box closed some other way) keeps the project.
        if (answer != IDYES && answer != IDNO) {
            return false;
        }
        if (answer == IDYES && !Save()) {
            return false;
        }
    }
    const bool hadProject = HasFolders();
    Clear();
    m_projectPath.clear();
    m_modified = false;
    UpdateAllViews(nullptr, -1);
    // Not at once: a user who opens the next project soon takes the memory
    // again, and memory given back would have to be faulted in again.
    if (giveBackMemory && hadProject) {
        HeapRelease::GiveBackLater();
    }
    return true;
}
