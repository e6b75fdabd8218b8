/*
 * Decides how ShellOpen handles a target: an executable file runs directly through QProcess, any
 * other existing path or text with a URL scheme goes to the replaceable open-URL hook, and
 * anything else fails. The hook sits in a function-local static slot that starts out calling
 * xdg-open.
 */
#include "platform/ShellOpen.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

bool OpenWithXdgOpen(const QUrl &url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

// "https://...", "mailto:..." and the like; at least two letters before the
// colon.
bool LooksLikeUrl(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(text).hasMatch();
}

bool RunProgram(const QString &program, const QStringList &arguments, bool wait, bool hidden)
{
    // A detached start returns once launched; the child outlives this QProcess object.
    if (!wait) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        if (hidden) {
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
        }
        return process.startDetached();
    }
    QProcess process;
    if (hidden) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        return false;
    }
    process.closeWriteChannel(); // a program asking for input must not wait for us
    // The exit status is ignored: true only means the program started.
    process.waitForFinished(-1);
    return true;
}

} // namespace

HookSlot<OpenUrlHook> &OpenUrlSlot()
{
    static HookSlot<OpenUrlHook> slot(OpenWithXdgOpen);
    return slot;
}

void SetOpenUrlHook(OpenUrlHook hook)
{
    OpenUrlSlot().Set(std::move(hook));
}

bool ShellOpen(const QString &file, const QStringList &parameters, bool wait, bool hidden)
{
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable()) {
        return RunProgram(info.absoluteFilePath(), parameters, wait, hidden);
    }
    // Reached only when the executable test failed, so folders and plain documents open through
    // the hook.
    if (info.exists()) {
        return OpenUrlSlot().Call(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    if (LooksLikeUrl(file)) {
        // StrictMode rejects malformed addresses, which then fail instead of reaching the hook.
        const QUrl url(file, QUrl::StrictMode);
        return url.isValid() && OpenUrlSlot().Call(url);
    }
    return false;
}
