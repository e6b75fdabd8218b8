#pragma once

#include "platform/HookSlot.h"
#include "resources/StringIds.h"

#include <QString>

#include <functional>

// Core code never shows a window itself: it asks through these hooks, which
// the application replaces at start-up (marshalling to the GUI thread) and
// tests replace with recorders. Until then the boxes go to stderr. Every
// function here may be called from any thread; a hook runs on the caller's
// thread without any lock held.

// Message box styles and results, with the values of the Windows program.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_TYPEMASK = 0x0F,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
};

enum MessageBoxResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// One message box, as the hook is given it.
struct MessageBoxRequest
{
    // The string the text was built from, so that a test can tell the boxes
    // apart and script their answers by it; StringId{} for a text that is
    // not one string's.
    StringId stringId{};
    QString text;
    // Empty: the application's own title.
    QString caption;
    unsigned flags = MB_OK;
};

// (box) -> one of MessageBoxResult. The application's box has the normal
// pointer over it even while a wait cursor is up.
using MessageBoxHook = std::function<int(const MessageBoxRequest &box)>;

// Installs `hook`; an empty function restores the default (stderr), which
// answers with the cautious button: Cancel, No or Abort when offered, else OK.
void SetMessageBoxHook(MessageBoxHook hook);
HookSlot<MessageBoxHook> &MessageBoxSlot();

// A box whose answer the caller waits for. On a worker the box is shown on
// the UI thread while the worker waits, so only a worker that nobody joins
// meanwhile may ask (a device job).
int ShowMessageBox(const QString &text, const QString &caption = {}, unsigned flags = MB_OK);
// The same, under the program's name, for a text built from the string
// `stringId` (a format filled in, a line added to it).
int ShowMessageBox(StringId stringId, const QString &text, unsigned flags);
// The same for the string `stringId` as it stands.
int ShowMessageBox(StringId stringId, unsigned flags = MB_OK);

// A notice whose answer nobody waits for. On the UI thread (or without an
// application object) it is shown at once; from any other thread it is
// queued to the UI thread and the caller goes on at once. A worker that the
// UI thread may join uses this: waiting for the user there would wait for a
// thread that waits for the worker.
void PostMessageBox(const QString &text, const QString &caption = {}, unsigned flags = MB_OK);

// Kinds of an unhandled failure.
enum ErrorKind : int {
    ErrorKindInformation = 0,
    ErrorKindWarning = 1,
    ErrorKindError = 2,
    ErrorKindFatal = 3,
};

// Reports an unhandled failure (start-up, the device thread's last catch)
// through ShowMessageBox. The caption follows the kind ("Information",
// "Warning", "Error", "Fatal Error"); errors and fatal errors get the request
// to send the log appended. Returns the box's result.
int ReportError(int kind, const QString &message);

// Shows (true) or takes back (false) the wait cursor while a blocking call
// runs on the UI thread. Calls nest: every true is followed by one false.
// Without a hook nothing is shown.
using WaitCursorHook = std::function<void(bool on)>;
void SetWaitCursorHook(WaitCursorHook hook);
HookSlot<WaitCursorHook> &WaitCursorSlot();
void ShowWaitCursor(bool on);

// The wait cursor for one scope.
class CWaitCursorScope
{
public:
    CWaitCursorScope() { ShowWaitCursor(true); }
    ~CWaitCursorScope() { ShowWaitCursor(false); }
    CWaitCursorScope(const CWaitCursorScope &) = delete;
    CWaitCursorScope &operator=(const CWaitCursorScope &) = delete;
};
