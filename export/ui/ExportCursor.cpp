#include "export/ui/ExportCursor.h"

#include "platform/UiHooks.h"

namespace {

// Busy cursors shown by the exports and not taken back; the exports run on
// the UI thread only.
int busyDepth = 0;

} // namespace

CExportBusyCursor::CExportBusyCursor()
{
    ShowWaitCursor(true);
    ++busyDepth;
}

CExportBusyCursor::~CExportBusyCursor()
{
    --busyDepth;
    ShowWaitCursor(false);
}

CNormalCursorScope::CNormalCursorScope() : m_taken(busyDepth)
{
    for (int i = 0; i < m_taken; ++i) {
        ShowWaitCursor(false);
    }
}

CNormalCursorScope::~CNormalCursorScope()
{
    for (int i = 0; i < m_taken; ++i) {
        ShowWaitCursor(true);
    }
}

int ShowExportMessage(const QString &text, unsigned flags)
{
    const CNormalCursorScope normal;
    return ShowMessageBox(text, {}, flags);
}
