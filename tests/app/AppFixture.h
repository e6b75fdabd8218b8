#pragma once

// The application object without the device layer or real dialogs, in a
// configuration folder of its own, and the files it reads: projects and
// language packs written here.

#include "app/RezuApp.h"
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "device/DeviceConnection.h"
#include "export/ui/ExportStartFolder.h"
#include "grid/TabGrid.h"
#include "platform/HelpPage.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "platform/UiHooks.h"
#include "platform/StringTable.h"
#include "tests/data/SeriesSupport.h"
#include "tests/support/TestEnv.h"
#include "update/UpdateSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>
#include <QWindow>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace AppTest {

// An application whose start leaves the stream layer, the device thread and
// the user-interface hooks alone, so a test keeps its recorders.
class CTestApp : public CRezuApp
{
public:
    std::function<void()> startDeviceLayer = [] {};

protected:
    void StartDeviceLayer() override { startDeviceLayer(); }
    void InstallHooks() override {}
};

// Puts back, when it goes, every hook InstallApplicationHooks() replaces.
struct KeptApplicationHooks
{
    HookSlot<MessageBoxHook>::Scoped messageBox = MessageBoxSlot().Keep();
    HookSlot<WaitCursorHook>::Scoped waitCursor = WaitCursorSlot().Keep();
    HookSlot<OpenUrlHook>::Scoped openUrl = OpenUrlSlot().Keep();
    HookSlot<HelpPageHook>::Scoped helpPage = HelpPageSlot().Keep();
    HookSlot<ProjectFolderHook>::Scoped projectFolder = ProjectFolderSlot().Keep();
    HookSlot<DocumentHooks>::Scoped document = DocumentHooksSlot().Keep();
    HookSlot<DeviceWizardFactory>::Scoped deviceWizard = DeviceWizardSlot().Keep();
    HookSlot<CTabGrid::TCsvExportHook>::Scoped csvExport = CTabGrid::CsvExportSlot().Keep();
    HookSlot<CTabGrid::TDxfExportHook>::Scoped dxfExport = CTabGrid::DxfExportSlot().Keep();
    HookSlot<CTabGrid::TCsvExportHook>::Scoped graphicExport = CTabGrid::GraphicExportSlot().Keep();
};

// A window's title as the window system shows it: "[*]" already made the
// modified mark or nothing.
inline QString ShownTitle(const QWidget *window)
{
    return window->windowHandle() != nullptr ? window->windowHandle()->title() : QString();
}

// A language pack or executable version record in the JSON form.
inline QByteArray PackJson(const QString &productVersion, const QString &internalName, const QString &originalFileName,
                           const QJsonObject &strings = {})
{
    QJsonObject version{{QStringLiteral("ProductVersion"), productVersion},
                        {QStringLiteral("FileVersion"), productVersion},
                        {QStringLiteral("InternalName"), internalName},
                        {QStringLiteral("OriginalFileName"), originalFileName}};
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("strings"), strings}})
        .toJson();
}

inline CFileVersionInfo VersionRecord(const QString &folder, const QString &productVersion)
{
    const QString path = QDir(folder).filePath(QStringLiteral("exe-version.json"));
    EXPECT_TRUE(KvTest::WriteFile(
        path, PackJson(productVersion, QStringLiteral("English"), QStringLiteral("kardometer-vada"))));
    CFileVersionInfo info;
    EXPECT_TRUE(info.ReadFile(path));
    return info;
}

// A project file with empty folders at `keys`; with `corrosion` the first
// folder holds one corrosion series.
inline void WriteProject(const QString &path, const QStringList &keys, bool corrosion = false)
{
    CDeviceDoc doc;
    for (const QString &key : keys) {
        auto folder = std::make_unique<CDeviceData>();
        if (corrosion && key == keys.first()) {
            ASSERT_TRUE(SeriesSupport::AddBlock(*folder, 2, SeriesSupport::CorrosionBlock(), QStringLiteral("Deck")));
        }
        ASSERT_TRUE(doc.AddFolder(key, folder));
    }
    ASSERT_TRUE(doc.SaveToFile(path));
}

inline QStringList FolderKeys(const CDeviceDoc &doc)
{
    QStringList keys;
    for (const auto &[key, folder] : doc.GetFolders()) {
        keys << key;
    }
    return keys;
}

// Each test starts with no settings but an empty update server (the checks
// end at once), and the built-in texts.
class AppTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousConfig = qgetenv("XDG_CONFIG_HOME");
        m_folder = KvTest::NewTempFolder();
        qputenv("XDG_CONFIG_HOME", QDir(m_folder).filePath(QStringLiteral("config")).toLocal8Bit());
        CRegistry(UpdateSettingsKey()).WriteString(QStringLiteral("Host"), QString());
        UseBuiltInStrings();
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_previousConfig); }

    QString Path(const QString &name) const { return QDir(m_folder).filePath(name); }

    // The executable as the application sees it: a file in the test folder.
    QString ExePath() const { return Path(QStringLiteral("bin/kardometer-vada")); }

    QString m_folder;

private:
    QByteArray m_previousConfig;
    const CScopedRestore m_keptStrings = KeepActiveStrings();
};

} // namespace AppTest
