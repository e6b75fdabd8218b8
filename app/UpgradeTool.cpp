/*
 * Starts the instrument's external upgrade tool and waits for it. The tool's settings key is first
 * written with the executable's folder and a language file path, then the tool runs while the
 * calling window stays disabled but keeps painting through a local event loop. UpdateDevice runs
 * the steps in order, dropping the device connection first and clearing the instrument's offers
 * only once the tool started. CCloseDeferral holds back a close request for the whole wait, so the
 * window is not deleted under the running loop.
 */
#include "app/UpgradeTool.h"

#include "device/DeviceConnection.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "update/UpdateSettings.h"
#include "update/VersionOffers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>

QString UpgradeToolSettingsKey()
{
    return QStringLiteral("Software\\Zevrak\\ZvUpgrade\\Settings");
}

QStringList UpgradeToolArguments()
{
    return {QStringLiteral("-DeviceTypeList"), QStringLiteral("0d-02010-0")};
}

QString UpgradeToolProgram()
{
    const QString tool = SUpdateSettings::Load().upgradeTool;
    // A relative setting is resolved against the folder of the running executable; an absolute one
    // is used unchanged.
    return QDir::isRelativePath(tool) ? QDir(QCoreApplication::applicationDirPath()).filePath(tool) : tool;
}

bool WriteUpgradeToolSettings(const QString &exeFolder)
{
    // cleanPath drops a trailing separator, so "/opt/kv/" becomes "/opt/kv" and the joined
    // language path gets a single '/'.
    const QString folder = QDir::cleanPath(exeFolder);
    const CRegistry registry(UpgradeToolSettingsKey());
    registry.WriteString(QStringLiteral("Pfad"), folder);
    registry.WriteString(QStringLiteral("LanguageFile"),
                         folder + QLatin1Char('/') + LoadPlatformString(IdsZvUpgradeExe));
    return true;
}

namespace {

// While the tool runs the window is disabled, yet a window manager's close
// still reaches it, and a closed main window is deleted inside the wait.
// The close is held back and asked again once the tool is done.
class CCloseDeferral : public QObject
{
public:
    explicit CCloseDeferral(QWidget *window) : m_window(window)
    {
        if (window) {
            window->installEventFilter(this);
        }
    }
    ~CCloseDeferral() override
    {
        if (!m_window) {
            return;
        }
        m_window->removeEventFilter(this);
        if (m_closeAsked) {
            // Queued, so the close runs from the event loop after RunUpgradeTool has returned
            // rather than during the wait.
            QMetaObject::invokeMethod(m_window.data(), &QWidget::close, Qt::QueuedConnection);
        }
    }
    CCloseDeferral(const CCloseDeferral &) = delete;
    CCloseDeferral &operator=(const CCloseDeferral &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Close) {
            m_closeAsked = true;
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_closeAsked = false;
};

} // namespace

bool RunUpgradeTool(const QString &program, QWidget *window, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(UpgradeToolArguments());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a failed start quits the loop here; other errors leave the wait to the finished signal.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start();
    // waitForStarted(-1) waits without a time limit; the flag also covers a failure reported
    // through the signal.
    if (!process.waitForStarted(-1) || failedToStart) {
        if (error) {
            *error = process.errorString();
        }
        return false;
    }
    // The tool reads end of input on its standard input.
    process.closeWriteChannel();
    // The window waits without freezing: it still paints, but takes no
    // input until the tool is done.
    const QPointer<QWidget> guarded = window;
    const CCloseDeferral deferral(window);
    if (window) {
        window->setEnabled(false);
    }
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // A tool that has already ended emitted finished before the loop existed to hear it, so exec
    // would never be quit; the state check skips the wait in that case.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (cursor) {
        QGuiApplication::restoreOverrideCursor();
    }
    // The window may have been deleted during the wait, so only the guarded pointer is used
    // afterwards.
    if (guarded) {
        guarded->setEnabled(true);
    }
    return true;
}

bool UpdateDevice(CVersionOffers &offers, const QString &program, QWidget *window)
{
    DeviceConnection.Disconnect();
    WriteUpgradeToolSettings(QCoreApplication::applicationDirPath());
    QString error;
    if (!RunUpgradeTool(program, window, &error)) {
        ShowMessageBox(FormatTableText(LoadPlatformString(IdsUpgradeToolCouldNot), {QDir::toNativeSeparators(program)}),
                       {}, MB_OK | MB_ICONERROR);
        return false;
    }
    offers.ClearDeviceOffers();
    return true;
}
