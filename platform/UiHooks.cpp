#include "platform/UiHooks.h"

#include "platform/HookSlot.h"
#include "platform/StringTable.h"

#include <cstdio>

namespace {

int CautiousAnswer(unsigned flags)
{
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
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

HookSlot<MessageBoxHook> &MessageBoxSlot()
{
    static HookSlot<MessageBoxHook> slot(MessageBoxToStderr);
    return slot;
}

HookSlot<ErrorBoxHook> &ErrorBoxSlot()
{
    static HookSlot<ErrorBoxHook> slot([](const ErrorBoxRequest &r) {
        return ShowMessageBox(r.text, r.caption, r.flags);
    });
    return slot;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    MessageBoxSlot().Set(std::move(hook));
}

int ShowMessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return MessageBoxSlot().Call(text, caption, flags);
}

void SetErrorBoxHook(ErrorBoxHook hook)
{
    ErrorBoxSlot().Set(std::move(hook));
}

int ReportError(int kind, const QString &message, const char *sourceFile, int sourceLine)
{
    ErrorBoxRequest request;
    request.kind = kind;
    request.sourceFile = sourceFile;
    request.sourceLine = sourceLine;
    request.text = message;
    if (kind == ErrorKindError || kind == ErrorKindFatal) {
        request.text += LoadResString(28551);
    }
    switch (kind) {
    case ErrorKindInformation:
        request.caption = LoadResString(28503);
        request.flags = MB_ICONINFORMATION | MB_OKCANCEL;
        break;
    case ErrorKindWarning:
        request.caption = LoadResString(28502);
        request.flags = MB_ICONWARNING | MB_OKCANCEL;
        break;
    case ErrorKindError:
        request.caption = LoadResString(28501);
        request.flags = MB_ICONERROR | MB_OKCANCEL;
        break;
    case ErrorKindFatal:
        request.caption = LoadResString(28500);
        request.flags = MB_ICONERROR | MB_OK;
        break;
    default:
        // An unknown kind is captioned as an error but, like a fatal one,
        // offers only OK.
        request.caption = LoadResString(28501);
        request.flags = MB_ICONERROR | MB_OK;
        break;
    }
    return ErrorBoxSlot().Call(request);
}
