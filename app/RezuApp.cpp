/*
 * Starts and ends the application. InitInstance takes the executable path, loads the settings and
 * the language pack, builds the colour brushes, installs hooks, starts the stream and device
 * layers, and finally creates and shows the main window; ExitInstance undoes this. The settings
 * setters write each change to the registry at once and apply it. A file-global pointer lets
 * GetLanguageFilePath reach the running instance.
 */
#include "app/RezuApp.h"

#include "app/AboutDlg.h"
#include "app/AppHooks.h"
#include "grid/CommandIds.h"
#include "app/MainFrame.h"
#include "data/HeapRelease.h"
#include "device/DeviceThread.h"
#include "drivers/GPSLiveDevice.h"
#include "drivers/RegisterDrivers.h"
#include "platform/LanguagePack.h"
#include "platform/Registry.h"
#include "platform/SettingsGlobals.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "streams/StreamTable.h"
#include "update/FirmwareUpdateCheck.h"
#include "views/Kardo6Scheme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

// Set by each constructor; the destructor clears it only while it still points at that object.
CRezuApp *CurrentApp = nullptr;

// This path is relative to the executable's folder; DataFolders resolves it.
const char *const InstalledDataFolder = "../share/kardometer-vada";

// The text of an exception that ended the start, cut as the error box
// always had it.
QString StartFailureText(const QString &what)
{
    // Only the first 128 characters of the exception text are kept.
    return QStringLiteral("An unhandled MFC exception occurred: '%1'").arg(what.left(128));
}

} // namespace

CRezuApp::CRezuApp()
{
    CurrentApp = this;
}

CRezuApp::~CRezuApp()
{
    delete m_mainWindow.data();
    if (CurrentApp == this) {
        CurrentApp = nullptr;
    }
}

CRezuApp *CRezuApp::Instance()
{
    return CurrentApp;
}

QString CRezuApp::SettingsKey()
{
    return QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");
}

void CRezuApp::SetExecutable(const QString &path, const CFileVersionInfo &version)
{
    m_exePath = path;
    m_exeVersion = version;
    // Once this is set, InitApplication keeps this path and version instead of reading the running
    // module.
    m_exeSet = true;
}

QStringList CRezuApp::DataFolders() const
{
    // The executable's folder comes first, then the share folder one level up, with ".." resolved
    // by cleanPath.
    return {ExeFolder, QDir::cleanPath(QDir(ExeFolder).filePath(QLatin1String(InstalledDataFolder)))};
}

QString CRezuApp::FindDataFile(const QString &name) const
{
    // The first folder holding the file wins; the result is empty when none does.
    for (const QString &folder : DataFolders()) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return {};
}

bool CRezuApp::InitApplication()
{
    if (!m_exeSet) {
        m_exePath = QCoreApplication::applicationFilePath();
        m_exeVersion.ReadModule();
    }
    return true;
}

bool CRezuApp::InitInstance(const QString &project)
{
    // The order matters: the executable path is needed before ExeFolder, the settings before the
    // language pack because they give its path, and the dark flag before the brushes are built.
    InitApplication();
    HeapRelease::KeepFreedMemory();
    ExeFolder = QFileInfo(m_exePath).absolutePath();
    LoadSettings();
    LoadLanguageDll();
    GetColorScheme()->SetDark(ColorSchemeDarkFlag != 0);
    BuildColorSchemeBrushes();
    BuildScaleBrushTables();

    // Before anything can fail: a failure of the start is shown in a box.
    InstallHooks();
    try {
        StartDeviceLayer();
    } catch (const std::exception &e) {
        ReportError(ErrorKindFatal, StartFailureText(QString::fromLocal8Bit(e.what())));
        // On a failed start no main window is created and the caller gets false.
        return false;
    } catch (...) {
        ReportError(ErrorKindFatal, StartFailureText(QStringLiteral("unknown")));
        return false;
    }

    m_recentFiles.Load();
    m_mainWindow = new CMainFrame(project);
    DebugInfoFlag = 0;
    // Debug info is on only when a debug_info.txt lies in one of the data folders.
    DebugInfoFlag = FindDataFile(QStringLiteral("debug_info.txt")).isEmpty() ? 0 : 1;
    m_mainWindow->show();
    return true;
}

int CRezuApp::ExitInstance()
{
    // The window goes first: it disconnects the instrument.
    delete m_mainWindow.data();
    // Shutdown runs in the reverse of the start order: the device thread, then the stream layer,
    // then the brushes.
    Device::StopDeviceThread();
    StreamIO::ShutdownStreamIO();
    FreeColorSchemeBrushes();
    FreeScaleBrushTables();
    return 0;
}

void CRezuApp::StartDeviceLayer()
{
    StreamIO::InitStreamIO();
    // Before the first search can build a driver.
    Device::RegisterModuleDrivers();
    Device::RegisterClassicDrivers();
    Device::RegisterLiveDrivers();
    Device::RegisterCoverMeterDrivers();
    // The positioning instrument's administrator secret is a setting (hex of
    // its scrambled bytes), never part of the program; without it that login fails.
    QString secret;
    // The secret is applied only when the setting exists and is not empty; the hex text is turned
    // into the raw bytes that are passed on.
    if (CRegistry(SettingsKey()).ReadString(QStringLiteral("PositioningAdminSecret"), secret) && !secret.isEmpty()) {
        Device::CGPSLiveDevice::SetAdminSecret(QByteArray::fromHex(secret.toLatin1()));
    }
    // A connected instrument is checked for newer software on the server.
    InstallFirmwareUpdateCheck();
    // The thread starts last, after every driver and the update check are in place.
    Device::StartDeviceThread();
}

void CRezuApp::InstallHooks()
{
    InstallApplicationHooks();
    if (m_unattended) {
        SetMessageBoxHook({});
    }
}

void CRezuApp::LoadSettings()
{
    // Set first, so any failed write below reports this text.
    CRegistry::SetWriteErrorText(LoadResString(IdsRegistryWriteError));
    const CRegistry registry(SettingsKey());
    // A missing value gets its default, which is also written back: the executable's path here, 0
    // for DTFormat and dark for ColorSchemeDark.
    if (!registry.ReadString(QStringLiteral("LanguageFile"), LanguageFilePath)) {
        LanguageFilePath = m_exePath;
        registry.WriteString(QStringLiteral("LanguageFile"), LanguageFilePath);
    }
    std::uint32_t format = 0;
    if (registry.ReadDword(QStringLiteral("DTFormat"), format)) {
        DateTimeFormat = format;
    } else {
        DateTimeFormat = 0;
        registry.WriteDword(QStringLiteral("DTFormat"), 0);
    }
    bool dark = true;
    if (registry.ReadBool(QStringLiteral("ColorSchemeDark"), dark)) {
        ColorSchemeDarkFlag = dark ? 1 : 0;
    } else {
        ColorSchemeDarkFlag = 1;
        registry.WriteBool(QStringLiteral("ColorSchemeDark"), true);
    }
}

void CRezuApp::LoadLanguageDll()
{
    m_languageVersion = m_exeVersion;
    // Only a path with ".lang" after its first character counts as a pack; any other path uses the
    // built-in strings.
    if (LanguageFilePath.indexOf(QLatin1String(".lang")) > 0) {
        CFileVersionInfo pack;
        const std::uint16_t major = m_exeVersion.GetProductVersionWord(3);
        const std::uint16_t minor = m_exeVersion.GetProductVersionWord(2);
        // The pack is used only if its product version words 3 and 2 equal the executable's and it
        // loads; otherwise the language version stays the executable's.
        if (pack.ReadFile(LanguageFilePath) && pack.GetProductVersionWord(3) == major &&
            pack.GetProductVersionWord(2) == minor && LoadLanguagePack(LanguageFilePath, major, minor)) {
            m_loadedPackPath = LanguageFilePath;
        }
        if (!m_loadedPackPath.isEmpty()) {
            m_languageVersion.ReadFile(m_loadedPackPath);
        }
    } else {
        UseBuiltInStrings();
    }
}

bool CRezuApp::SetColorSchemeDark(bool dark)
{
    ColorSchemeDarkFlag = dark ? 1 : 0;
    CRegistry(SettingsKey()).WriteBool(QStringLiteral("ColorSchemeDark"), dark);
    GetColorScheme()->SetDark(dark);
    BuildColorSchemeBrushes();
    // Always returns true; the new brushes take effect at once.
    return true;
}

bool CRezuApp::SetDateTimeFormat(std::uint32_t value)
{
    DateTimeFormat = value;
    CRegistry(SettingsKey()).WriteDword(QStringLiteral("DTFormat"), value);
    return true;
}

bool CRezuApp::SetLanguageFile(const QString &path)
{
    LanguageFilePath = path;
    CRegistry(SettingsKey()).WriteString(QStringLiteral("LanguageFile"), path);
    // Reloads the strings right away from the new path.
    LoadLanguageDll();
    return true;
}

void CRezuApp::OnFileMru(int id)
{
    // Example: the command FirstRecentFile + 2 opens the third entry. Ids outside the list, or a
    // missing main window, do nothing.
    const int index = id - Cmd::FirstRecentFile;
    if (index < 0 || index >= m_recentFiles.Entries().size() || m_mainWindow == nullptr) {
        return;
    }
    const QString path = m_recentFiles.Entries()[index];
    if (m_mainWindow->OpenProjectChecked(path) == CMainFrame::OpenFailed) {
        // The path is looked up again rather than reusing index, so the entry removed is the one
        // that failed. A path no longer in the list gives -1, which Remove refuses.
        m_recentFiles.Remove(static_cast<int>(m_recentFiles.Entries().indexOf(path)));
        m_mainWindow->RebuildRecentFileMenu();
    }
}

void CRezuApp::OnAppAbout()
{
    CAboutDlg dialog(m_mainWindow, m_exeVersion, m_languageVersion);
    dialog.exec();
}

QString GetLanguageFilePath(bool fullPath)
{
    // An unset path is set to the executable's path, which also writes it to the registry and
    // reloads the strings.
    if (LanguageFilePath.isEmpty() && CRezuApp::Instance() != nullptr) {
        CRezuApp::Instance()->SetLanguageFile(CRezuApp::Instance()->ExePath());
    }
    if (fullPath) {
        return LanguageFilePath;
    }
    const qsizetype slash = LanguageFilePath.lastIndexOf(u'/');
    // Otherwise returns the folder with its trailing slash: "/opt/app/x.lang" gives "/opt/app/". A
    // path without a slash comes back whole.
    return slash < 0 ? LanguageFilePath : LanguageFilePath.left(slash + 1);
}
