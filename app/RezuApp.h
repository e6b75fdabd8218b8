#pragma once

#include "app/MainFrame.h"
#include "app/RecentFileList.h"
#include "streams/FileVersionInfo.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

// The application object: start and end of the program, the three user
// settings (language, date/time pictures, colour scheme) with their setters,
// the recent-file list and the About box. It is no QObject: main() makes it
// after the QApplication and runs InitInstance, the event loop and
// ExitInstance, in that order, while the QApplication still lives.
class CRezuApp
{
public:
    CRezuApp();
    virtual ~CRezuApp();
    CRezuApp(const CRezuApp &) = delete;
    CRezuApp &operator=(const CRezuApp &) = delete;

    // The application object of the process, or null.
    static CRezuApp *Instance();

    // "Software\Zevrak\Kardometer Vada\Settings".
    static QString SettingsKey();

    // The executable: its path and version record. Taken from the running
    // program unless set before InitInstance.
    void SetExecutable(const QString &path, const CFileVersionInfo &version);
    const QString &ExePath() const { return m_exePath; }
    const CFileVersionInfo &ExeVersion() const { return m_exeVersion; }
    // The version record of the active language: a loaded pack's, else the
    // executable's.
    const CFileVersionInfo &LanguageVersion() const { return m_languageVersion; }

    // Where language packs, help files and "debug_info.txt" lie: beside the
    // executable, or installed in "../share/kardometer-vada" from there.
    QStringList DataFolders() const;
    // The first existing `name` in DataFolders(), or an empty text.
    QString FindDataFile(const QString &name) const;

    // Reads the executable's version record; true.
    bool InitApplication();
    // The start: settings, language, colour scheme, stream layer and device
    // thread, hooks, main window (opening `project` when not empty). False
    // ends the program; a failure has then been reported.
    bool InitInstance(const QString &project = {});
    // Stops the device thread and the stream layer, frees the scheme's
    // tables; returns the exit code (0).
    int ExitInstance();

    CMainFrame *MainWindow() const { return m_mainWindow; }

    // A run nobody watches (--quit-after-load): message boxes go to the
    // standard error instead of waiting for an answer. Set before InitInstance.
    void SetUnattended(bool unattended) { m_unattended = unattended; }

    // Setters of the settings dialog: each stores the value and applies it.
    bool SetColorSchemeDark(bool dark);
    bool SetDateTimeFormat(std::uint32_t value);
    bool SetLanguageFile(const QString &path);

    // Start steps, also run alone by tests.
    void LoadSettings();
    void LoadLanguageDll();

    CRecentFileList &RecentFiles() { return m_recentFiles; }
    // Opens recent entry id - 57616; an entry whose file is missing or could
    // not be read is removed, one whose opening the user cancelled is kept.
    void OnFileMru(int id);
    void OnAppAbout();

protected:
    // Starts the stream layer and the device worker, the instrument's
    // firmware check installed; may throw.
    virtual void StartDeviceLayer();
    // Installs the real message boxes, document hooks, device wizard, help
    // folder and URL opener.
    virtual void InstallHooks();

private:
    QString m_exePath;
    CFileVersionInfo m_exeVersion;
    CFileVersionInfo m_languageVersion;
    QString m_loadedPackPath;
    CRecentFileList m_recentFiles;
    QPointer<CMainFrame> m_mainWindow;
    bool m_exeSet = false;
    bool m_unattended = false;
};

// The "LanguageFile" setting, made the executable's path first when empty;
// with fullPath false only its folder, up to and including the last '/'.
QString GetLanguageFilePath(bool fullPath);
