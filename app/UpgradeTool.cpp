#include "app/UpgradeTool.h"

#include "app/UpdateSettings.h"
#include "app/VersionOffers.h"
#include "device/DeviceConnection.h"
#include "device/TextFormat.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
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
    return QDir::isRelativePath(tool) ? QDir(QCoreApplication::applicationDirPath()).filePath(tool) : tool;
}

bool WriteUpgradeToolSettings(const QString &exeFolder)
{
    const QString folder = QDir::cleanPath(exeFolder);
    const CRegistry registry(UpgradeToolSettingsKey());
    registry.WriteString(QStringLiteral("Pfad"), folder);
    registry.WriteString(QStringLiteral("LanguageFile"), folder + QLatin1Char('/') + LoadPlatformString(293));
    return true;
}

bool RunUpgradeTool(const QString &program, QWidget *window, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(UpgradeToolArguments());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start();
    if (!process.waitForStarted(-1) || failedToStart) {
        if (error) {
            *error = process.errorString();
        }
        return false;
    }
    process.closeWriteChannel();
    // The window waits without freezing: it still paints, but takes no
    // input until the tool is done.
    if (window) {
        window->setEnabled(false);
    }
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (cursor) {
        QGuiApplication::restoreOverrideCursor();
    }
    if (window) {
        window->setEnabled(true);
    }
    return true;
}

bool UpdateDevice(CVersionOffers &offers, const QString &program, QWidget *window)
{
    DeviceConnection.Disconnect();
    WriteUpgradeToolSettings(QCoreApplication::applicationDirPath());
    QString error;
    if (!RunUpgradeTool(program, window, &error)) {
        ShowMessageBox(Device::FormatTableText(LoadPlatformString(22035), {QDir::toNativeSeparators(program)}), {},
                       MB_OK | MB_ICONERROR);
        return false;
    }
    offers.ClearDeviceOffers();
    return true;
}
