#pragma once

#include "platform/HookSlot.h"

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

// (text, caption, flags) -> one of MessageBoxResult. An empty caption asks
// for the application's own title.
using MessageBoxHook = std::function<int(const QString &text, const QString &caption, unsigned flags)>;

// Installs `hook`; an empty function restores the default (stderr), which
// answers with the cautious button: Cancel, No or Abort when offered, else OK.
void SetMessageBoxHook(MessageBoxHook hook);
HookSlot<MessageBoxHook> &MessageBoxSlot();

// Shows a message box through the installed hook.
int ShowMessageBox(const QString &text, const QString &caption = {}, unsigned flags = MB_OK);

// A notice whose answer nobody waits for. On the UI thread (or without an
// application object) it is shown at once; from any other thread it is
// queued to the UI thread and the caller goes on at once. A worker that the
// UI thread may join uses this: waiting for the user there would wait for a
// thread that waits for the worker.
void PostMessageBox(const QString &text, const QString &caption = {}, unsigned flags = MB_OK);

// Kinds of the error box.
enum ErrorKind : int {
    ErrorKindInformation = 0,
    ErrorKindWarning = 1,
    ErrorKindError = 2,
    ErrorKindFatal = 3,
};

// What the error box is given besides its text and caption: the kind and
// the reporting source position (which the box itself does not show).
struct ErrorBoxRequest
{
    int kind = ErrorKindError;
    QString text;
    QString caption;
    unsigned flags = MB_OK;
    const char *sourceFile = nullptr;
    int sourceLine = 0;
};

// The default error-box hook shows `text` and `caption` with `flags` through
// the message-box hook.
using ErrorBoxHook = std::function<int(const ErrorBoxRequest &request)>;
void SetErrorBoxHook(ErrorBoxHook hook);
HookSlot<ErrorBoxHook> &ErrorBoxSlot();

// Reports an unhandled failure: start-up and the device thread end up here.
// The caption follows the kind ("Information", "Warning", "Error", "Fatal
// Error"); errors and fatal errors get the request to send the log appended.
// Returns the box's result.
int ReportError(int kind, const QString &message, const char *sourceFile = nullptr, int sourceLine = 0);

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
