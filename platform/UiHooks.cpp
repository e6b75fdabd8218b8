/*
 * Routes message boxes and wait-cursor requests through replaceable hook slots, each a
 * function-local static created with a default on first use. The message-box default writes
 * "[caption] text" to stderr and returns the cautious answer for the button set. Every
 * ShowMessageBox form builds a MessageBoxRequest and calls the slot. PostMessageBox and
 * ReportError both end in ShowMessageBox.
 */
#include "platform/UiHooks.h"

#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

// Icon bits are masked off first: MB_ICONERROR | MB_YESNO gives IDNO, and MB_YESNOCANCEL gives
// IDCANCEL.
int CautiousAnswer(unsigned flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

int MessageBoxToStderr(const MessageBoxRequest &box)
{
    const QByteArray line =
        (QStringLiteral("[%1] %2\n")
             .arg(box.caption.isEmpty() ? QStringLiteral("Kardometer Vada") : box.caption, box.text))
            .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    // Flushed at once, so the line is out even if the process ends right after.
    std::fflush(stderr);
    return CautiousAnswer(box.flags);
}

} // namespace

HookSlot<MessageBoxHook> &MessageBoxSlot()
{
    static HookSlot<MessageBoxHook> slot(MessageBoxToStderr);
    return slot;
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxSlot().Set(std::move(hook));
}

int ShowMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return MessageBoxSlot().Call(MessageBoxRequest{StringId{}, text, caption, flags});
}

int ShowMessageBox(StringId stringId, const QString &text, unsigned flags)
{
    return MessageBoxSlot().Call(MessageBoxRequest{stringId, text, QString(), flags});
}

int ShowMessageBox(StringId stringId, unsigned flags)
{
    // The caption is left empty, so the box is titled with the program's name.
    return ShowMessageBox(stringId, LoadResString(stringId), flags);
}

void PostMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue to, so the box is shown
    // synchronously. The lambda captures text and caption by value, so they outlive the caller.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        ShowMessageBox(text, caption, flags);
        return;
    }
    QMetaObject::invokeMethod(
        app, [text, caption, flags] { ShowMessageBox(text, caption, flags); }, Qt::QueuedConnection);
}

int ReportError(int kind, const QString &message)
{
    struct Style
    {
        StringId captionId;
        unsigned flags;
        bool askForLog;
    };
    // An unknown kind is captioned as an error but, like a fatal one, offers
    // only OK.
    const Style style = kind == ErrorKindInformation ? Style{IdsInformation, MB_ICONINFORMATION | MB_OKCANCEL, false}
                        : kind == ErrorKindWarning   ? Style{IdsWarning, MB_ICONWARNING | MB_OKCANCEL, false}
                        : kind == ErrorKindError     ? Style{IdsErrorCaption, MB_ICONERROR | MB_OKCANCEL, true}
                        : kind == ErrorKindFatal     ? Style{IdsFatalError, MB_ICONERROR | MB_OK, true}
                                                     : Style{IdsErrorCaption, MB_ICONERROR | MB_OK, false};
    // Example: ErrorKindFatal gives the IdsFatalError caption, the error icon with OK only, and
    // IdsSendLogFileRequest appended straight after the message, with no separator added here.
    return ShowMessageBox(style.askForLog ? message + LoadResString(IdsSendLogFileRequest) : message,
                          LoadResString(style.captionId), style.flags);
}

HookSlot<WaitCursorHook> &WaitCursorSlot()
{
    static HookSlot<WaitCursorHook> slot([](bool) {});
    return slot;
}

void SetWaitCursorHook(WaitCursorHook hook)
{
    WaitCursorSlot().Set(std::move(hook));
}

void ShowWaitCursor(bool on)
{
    WaitCursorSlot().Call(on);
}
