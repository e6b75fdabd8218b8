/*
 * Tests CRezuApp start-up and settings through CTestApp: defaults written on first start, stored
 * settings read back, date and time pictures chosen from DateTimeFormat, an exception during start
 * shown as a fatal error box, language packs loaded only when major and minor versions match, a
 * debug marker file beside the executable, and recent files dropped only when they cannot be read.
 * The fixture builds apps with the running executable's version or a given one and points
 * ExeFolder at a bin folder in the test folder, where WritePack puts packs holding one translated
 * string. Tests set the globals they read directly.
 */
#include "resources/StringIds.h"
#include "tests/app/AppFixture.h"

#include "grid/CommandIds.h"
#include "app/MainFrame.h"
#include "data/DocumentHooks.h"
#include "platform/Registry.h"
#include "platform/SettingsGlobals.h"
#include "platform/UiHooks.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/support/MessageBoxRecorder.h"
#include "views/Kardo6Scheme.h"

#include <QAction>

#include <algorithm>
#include <stdexcept>

using namespace AppTest;

namespace {

class RezuAppTest : public AppTestBase
{
protected:
    // Without a version the app gets the running executable's version record; with one, a record
    // for that product version made in the test folder. ExeFolder is set after SetExecutable.
    std::unique_ptr<CTestApp> MakeApp(const QString &productVersion = {})
    {
        auto app = std::make_unique<CTestApp>();
        CFileVersionInfo exe;
        if (productVersion.isEmpty()) {
            exe.ReadModule();
        } else {
            exe = VersionRecord(m_folder, productVersion);
        }
        app->SetExecutable(ExePath(), exe);
        ExeFolder = QDir(m_folder).filePath(QStringLiteral("bin"));
        return app;
    }

    // Writes a pack named after the file, with the given product version and one string set to
    // text, and returns its path.
    QString WritePack(const QString &name, const QString &productVersion, const QString &text)
    {
        const QString path = QDir(ExeFolder).filePath(name);
        EXPECT_TRUE(KvTest::WriteFile(path, PackJson(productVersion, QStringLiteral("Deutsch"), name,
                                                     QJsonObject{{QStringLiteral("4013"), text}})));
        return path;
    }
};

TEST_F(RezuAppTest, FirstStartWritesTheDefaultsAndUsesTheDarkScheme)
{
    // Values other than the defaults first, so the test shows first start resets them: format 7
    // becomes 0 and the scheme turns dark.
    DateTimeFormat = 7;
    ColorSchemeDarkFlag = 0;
    GetColorScheme()->SetDark(false);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());

    const CRegistry settings(CRezuApp::SettingsKey());
    QString language;
    // 99 marks a value the read left unfilled.
    std::uint32_t format = 99;
    std::uint32_t dark = 99;
    EXPECT_TRUE(settings.ReadString(QStringLiteral("LanguageFile"), language));
    EXPECT_TRUE(settings.ReadDword(QStringLiteral("DTFormat"), format));
    EXPECT_TRUE(settings.ReadDword(QStringLiteral("ColorSchemeDark"), dark));
    EXPECT_EQ(language, ExePath());
    EXPECT_EQ(format, 0u);
    EXPECT_EQ(dark, 1u);
    EXPECT_EQ(DateTimeFormat, 0u);
    EXPECT_TRUE(GetColorScheme()->IsDark());
    EXPECT_EQ(ShownTitle(app->MainWindow()), QStringLiteral("Kardometer Vada"));
}

TEST_F(RezuAppTest, StoredSettingsAreReadBack)
{
    const CRegistry settings(CRezuApp::SettingsKey());
    settings.WriteString(QStringLiteral("LanguageFile"), QStringLiteral("/elsewhere/x"));
    // Format 0x0203 is read back unchanged; ColorSchemeDark stored as false reads as 0.
    settings.WriteDword(QStringLiteral("DTFormat"), 0x0203);
    settings.WriteBool(QStringLiteral("ColorSchemeDark"), false);
    auto app = MakeApp();
    app->LoadSettings();
    EXPECT_EQ(LanguageFilePath, QStringLiteral("/elsewhere/x"));
    EXPECT_EQ(DateTimeFormat, 0x0203u);
    EXPECT_EQ(ColorSchemeDarkFlag, 0);
}

TEST_F(RezuAppTest, DateTimeFormatChoosesThePictures)
{
    struct Case
    {
        std::uint32_t format;
        const char *date;
        StringId dateId;
        const char *time;
        StringId timeId;
    };
    // Each format chooses one date and one time picture, and the test checks both the text and the
    // string id, for example 0x0203 giving dd/MM/yyyy and HH:mm.
    const Case cases[] = {
        {0x0203, "dd/MM/yyyy", IdsDateDayMonthYearSlash, "HH:mm", IdsTime24HourPadded},
        {0x0507, "MM/dd/yyyy", IdsDateMonthDayYearSlash, "h:mm tt", IdsTime12HourAmPm},
        {0x0101, "dd-MM-yyyy", IdsDateDayMonthYearDash, "h:mmt", IdsTime12HourShortAmPm},
        {0x0302, "dd.MM.yyyy", IdsDateDayMonthYearDot, "H:mm", IdsTime24Hour},
    };
    for (const Case &c : cases) {
        DateTimeFormat = c.format;
        StringId dateId{};
        StringId timeId{};
        EXPECT_EQ(GetDateFormatText(&dateId), QString::fromLatin1(c.date)) << c.format;
        EXPECT_EQ(GetTimeFormatText(&timeId), QString::fromLatin1(c.time)) << c.format;
        EXPECT_EQ(dateId, c.dateId);
        EXPECT_EQ(timeId, c.timeId);
    }
    // Reset so later tests start from format 0.
    DateTimeFormat = 0;
}

TEST_F(RezuAppTest, AnExceptionWhileStartingIsAFatalErrorAndEndsTheStart)
{
    std::vector<KvTest::MessageBoxRecorder::Box> boxes;
    auto app = MakeApp();
    {
        // Scoped so its boxes are copied out before the recorder ends.
        const KvTest::MessageBoxRecorder recorder;
        // The device layer's start throws; InitInstance catches it, shows one error box quoting
        // the message, and returns false with no main window.
        app->startDeviceLayer = [] { throw std::runtime_error("no lock"); };
        EXPECT_FALSE(app->InitInstance());
        boxes = recorder.Boxes();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, LoadResString(IdsFatalError));
    EXPECT_EQ(boxes[0].flags, unsigned(MB_ICONERROR | MB_OK));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("'no lock'"))) << boxes[0].text.toStdString();
    EXPECT_EQ(app->MainWindow(), nullptr);
}

TEST_F(RezuAppTest, APackOfTheSameMajorAndMinorIsLoaded)
{
    auto app = MakeApp(QStringLiteral("2.3.0.0"));
    const QString same = WritePack(QStringLiteral("Kardometer Vada Deutsch.lang"), QStringLiteral("2.3.0.5"),
                                   QStringLiteral("Projektdatei nicht geöffnet."));
    const QString other =
        WritePack(QStringLiteral("Kardometer Vada Neu.lang"), QStringLiteral("2.4.0.0"), QStringLiteral("neu"));
    const QString english = LoadResString(IdsFailedOpenProjectFile);

    LanguageFilePath = other;
    app->LoadLanguageDll();
    EXPECT_EQ(LoadResString(IdsFailedOpenProjectFile), english);

    app->SetLanguageFile(same);
    EXPECT_EQ(LoadResString(IdsFailedOpenProjectFile), QStringLiteral("Projektdatei nicht geöffnet."));
    EXPECT_EQ(app->LanguageVersion().GetProductVersion(), QStringLiteral("2.3.0.5"));

    // Back to the executable, then a pack of another version: English stays.
    app->SetLanguageFile(ExePath());
    EXPECT_EQ(LoadResString(IdsFailedOpenProjectFile), english);
    app->SetLanguageFile(other);
    EXPECT_EQ(LoadResString(IdsFailedOpenProjectFile), english);

    // ".lang" at the very start names no pack.
    LanguageFilePath = QStringLiteral(".lang");
    app->LoadLanguageDll();
    EXPECT_EQ(LoadResString(IdsFailedOpenProjectFile), english);
}

TEST_F(RezuAppTest, DebugInfoMarkerBesideTheExecutableIsNoticed)
{
    auto app = MakeApp();
    // Any content will do; only the file's presence counts.
    ASSERT_TRUE(KvTest::WriteFile(Path(QStringLiteral("bin/debug_info.txt")), "anything"));
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(DebugInfoFlag, 1);
}

TEST_F(RezuAppTest, ARecentEntryGoesOnlyWhenItsFileCannotBeRead)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance());
    const QString kept = Path(QStringLiteral("kept.zvm"));
    const QString broken = Path(QStringLiteral("broken.zvm"));
    const QString missing = Path(QStringLiteral("missing.zvm"));
    WriteProject(kept, {QStringLiteral("\\A\\")});
    ASSERT_TRUE(KvTest::WriteFile(broken, "not a project"));
    // Added oldest first, so the entries read kept, broken, missing, and FirstRecentFile + 1 names
    // broken.
    app->RecentFiles().Add(missing);
    app->RecentFiles().Add(broken);
    app->RecentFiles().Add(kept);

    // Answers the save question with answer and records the messages shown.
    ProjectTest::CScriptedUser user;
    user.answer = IDCANCEL;
    CMainFrame *frame = app->MainWindow();
    frame->RebuildRecentFileMenu();
    // True when any action's text ends with the path, as a recent-file menu entry's text does.
    const auto menuShows = [frame](const QString &path) {
        const QList<QAction *> actions = frame->findChildren<QAction *>();
        return std::any_of(actions.begin(), actions.end(),
                           [&path](const QAction *a) { return a->text().endsWith(path); });
    };
    EXPECT_TRUE(menuShows(missing));
    ASSERT_TRUE(frame->OpenProject(kept));
    frame->Document().SetModified();
    // Cancelling the question to save keeps every entry and the project.
    app->OnFileMru(Cmd::FirstRecentFile + 1);
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList({kept, broken, missing}));
    EXPECT_EQ(frame->Document().GetProjectPath(), kept);

    user.answer = IDNO;
    // Answering no discards the change; broken fails to open and its entry is dropped, which makes
    // FirstRecentFile + 1 name missing.
    app->OnFileMru(Cmd::FirstRecentFile + 1); // broken
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList({kept, missing}));
    // A file that is gone is named and dropped; the open project stays.
    ASSERT_TRUE(frame->OpenProject(kept));
    frame->Document().SetModified();
    user.messages.clear();
    app->OnFileMru(Cmd::FirstRecentFile + 1); // missing
    EXPECT_EQ(user.messages, std::vector<StringId>({IdsFileMissing}));
    EXPECT_EQ(frame->Document().GetProjectPath(), kept);
    EXPECT_TRUE(frame->Document().IsModified());
    EXPECT_EQ(app->RecentFiles().Entries(), QStringList({kept}));
    EXPECT_FALSE(menuShows(missing));

    // The list survives in the settings.
    CRecentFileList stored;
    // A fresh list loaded from the settings holds what the app stored.
    stored.Load();
    EXPECT_EQ(stored.Entries(), QStringList({kept}));
}

} // namespace
