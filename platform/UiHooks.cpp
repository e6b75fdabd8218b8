#include "platform/UiHooks.h"

#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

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

int MessageBoxToStderr(const QString &text, const QString &caption, unsigned flags)
{
    const QByteArray line =
        (QStringLiteral("[%1] %2\n").arg(caption.isEmpty() ? QStringLiteral("Kardometer Vada") : caption, text))
            .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    return CautiousAnswer(flags);
}

} // namespace

HookSlot<MessageBoxHook> &MessageBoxSlot()
{
    static HookSlot<MessageBoxHook> slot(MessageBoxToStderr);
    return slot;
}

HookSlot<ErrorBoxHook> &ErrorBoxSlot()
{
    static HookSlot<ErrorBoxHook> slot(
        [](const ErrorBoxRequest &r) { return ShowMessageBox(r.text, r.caption, r.flags); });
    return slot;
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxSlot().Set(std::move(hook));
}

int ShowMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return MessageBoxSlot().Call(text, caption, flags);
}

void PostMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        ShowMessageBox(text, caption, flags);
        return;
    }
    QMetaObject::invokeMethod(
        app, [text, caption, flags] { ShowMessageBox(text, caption, flags); }, Qt::QueuedConnection);
}

void SetErrorBoxHook(ErrorBoxHook hook)
{
    ErrorBoxSlot().Set(std::move(hook));
}

int ReportError(int kind, const QString &message, const char *sourceFile, int sourceLine)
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
    ErrorBoxRequest request;
    request.kind = kind;
    request.text = style.askForLog ? message + LoadResString(IdsSendLogFileRequest) : message;
    request.caption = LoadResString(style.captionId);
    request.flags = style.flags;
    request.sourceFile = sourceFile;
    request.sourceLine = sourceLine;
    return ErrorBoxSlot().Call(request);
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
