#include "data/DeviceDoc.h"

#include "data/DocumentHooks.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Apart from the rest of the document because it saves, which lives with
// the project file.
bool CDeviceDoc::CloseProject(bool giveBackMemory)
{
    if (m_modified && HasFolders()) {
        const int answer = DocumentUi::Message(59399, LoadResString(59399), MB_YESNOCANCEL | MB_ICONQUESTION);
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
#ifdef __GLIBC__
    // A large project leaves its freed blocks scattered over the heap, where
    // glibc keeps them for the process; give them back to the system.
    if (giveBackMemory && hadProject) {
        malloc_trim(0);
    }
#endif
    return true;
}
