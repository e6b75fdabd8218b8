#include "resources/StringIds.h"
#include "tests/app/AppFixture.h"

#include "app/AppSettings.h"
#include "platform/LanguagePack.h"
#include "platform/Registry.h"
#include "platform/SettingsGlobals.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

using namespace AppTest;

namespace {

class AppSettingsTest : public AppTestBase
{
protected:
    void SetUp() override
    {
        AppTestBase::SetUp();
        m_app.SetExecutable(ExePath(), VersionRecord(m_folder, QStringLiteral("2.3.0.0")));
        // The pack lookup reads this global, and WritePack puts its files in the same folder.
        ExeFolder = QDir(m_folder).filePath(QStringLiteral("bin"));
        m_app.LoadSettings();
    }

    QString WritePack(const QString &fileName, const QString &version, const QString &internalName,
                      const QString &recordedName)
    {
        const QString path = QDir(ExeFolder).filePath(fileName);
        // Each pack carries a single string whose text is x. A test can load that string back to
        // see that the pack became the active string table.
        EXPECT_TRUE(KvTest::WriteFile(path, PackJson(version, internalName, recordedName,
                                                     QJsonObject{{QStringLiteral("4013"), QStringLiteral("x")}})));
        return path;
    }

    static QStringList Lines(const CAppSettings &dialog)
    {
        QStringList lines;
        for (int i = 0; i < dialog.LanguageList()->count(); ++i) {
            lines << dialog.LanguageList()->itemText(i);
        }
        return lines;
    }

    CTestApp m_app;
};

TEST_F(AppSettingsTest, ListsPacksOfTheExecutablesMajorAndMinorOnly)
{
    WritePack(QStringLiteral("Kardometer Vada Deutsch.lang"), QStringLiteral("2.3.0.5"), QStringLiteral("Deutsch"),
              QStringLiteral("Kardometer Vada Deutsch.lang"));
    WritePack(QStringLiteral("Kardometer Vada Neu.lang"), QStringLiteral("2.4.0.0"), QStringLiteral("Neu"),
              QStringLiteral("Kardometer Vada Neu.lang"));
    // A file holding only an open brace is not valid JSON and is skipped without failing the
    // dialog.
    ASSERT_TRUE(KvTest::WriteFile(QDir(ExeFolder).filePath(QStringLiteral("Kardometer Vada Bad.lang")), "{"));
    CAppSettings dialog;
    // The first line is the executable's own language, taken from the internal name in
    // VersionRecord.
    EXPECT_EQ(Lines(dialog), QStringList({QStringLiteral("English"), QStringLiteral("Deutsch")}));
    EXPECT_EQ(dialog.LanguageList()->currentIndex(), 0);
}

TEST_F(AppSettingsTest, ChoosingARenamedPackStoresThePathItWasFoundUnder)
{
    // The file on disk and the name recorded inside the pack differ. The stored setting must be
    // the path the pack was actually found under.
    const QString found = WritePack(QStringLiteral("Kardometer Vada Deutsch.lang"), QStringLiteral("2.3.1.0"),
                                    QStringLiteral("Deutsch"), QStringLiteral("Kardometer Vada German.lang"));
    CAppSettings dialog;
    dialog.LanguageList()->setCurrentIndex(1);
    dialog.accept();
    EXPECT_TRUE(dialog.IsLanguageChanged());
    EXPECT_FALSE(dialog.IsDateFormatChanged());
    EXPECT_FALSE(dialog.IsColorSchemeChanged());
    QString stored;
    EXPECT_TRUE(CRegistry(CRezuApp::SettingsKey()).ReadString(QStringLiteral("LanguageFile"), stored));
    EXPECT_EQ(stored, found);
    EXPECT_EQ(LoadResString(IdsFailedOpenProjectFile), QStringLiteral("x")); // the pack is active

    // Opened again, the dialog shows the pack chosen; line 0 goes back to the executable.
    CAppSettings again;
    EXPECT_EQ(again.LanguageList()->currentIndex(), 1);
    again.LanguageList()->setCurrentIndex(0);
    again.accept();
    EXPECT_TRUE(again.IsLanguageChanged());
    EXPECT_EQ(LanguageFilePath, ExePath());
}

TEST_F(AppSettingsTest, PacksRecordingAPathAreRefused)
{
    // Each recorded name climbs out of the folder, names a subfolder with either slash, or is a
    // bare dot entry. Every such pack is refused, so only English is listed.
    const char *names[] = {"../Kardometer Vada Deutsch.lang", "sub/Kardometer Vada Deutsch.lang",
                           "..\\Kardometer Vada Deutsch.lang", "..", "."};
    int n = 0;
    for (const char *name : names) {
        WritePack(QStringLiteral("Kardometer Vada P%1.lang").arg(n++), QStringLiteral("2.3.0.0"), QStringLiteral("P"),
                  QString::fromLatin1(name));
        EXPECT_FALSE(LanguagePack::IsPlainRecordedName(QString::fromLatin1(name))) << name;
    }
    EXPECT_TRUE(LanguagePack::IsPlainRecordedName(u"Kardometer Vada Deutsch.lang"));
    CAppSettings dialog;
    EXPECT_EQ(Lines(dialog), QStringList({QStringLiteral("English")}));
}

TEST_F(AppSettingsTest, FormatAndSchemeChoicesAreAppliedOnOkOnly)
{
    DateTimeFormat = 0x0203;
    ColorSchemeDarkFlag = 1;
    {
        CAppSettings dialog;
        EXPECT_EQ(dialog.DateList()->currentText(), QStringLiteral("dd/MM/yyyy"));
        EXPECT_EQ(dialog.TimeList()->currentText(), QStringLiteral("HH:mm"));
        EXPECT_TRUE(dialog.FormatGroup()->title().startsWith(QStringLiteral("Date/Time format:  ")));
        EXPECT_TRUE(dialog.DarkButton()->isChecked());
        dialog.OnReset();
        EXPECT_EQ(dialog.DateList()->currentIndex(), 0);
        // Rejecting discards the reset, so the global keeps 0x0203.
        dialog.reject();
    }
    EXPECT_EQ(DateTimeFormat, 0x0203u);

    CAppSettings dialog;
    dialog.TimeList()->setCurrentIndex(0);
    dialog.LightButton()->click();
    dialog.accept();
    EXPECT_TRUE(dialog.IsDateFormatChanged());
    EXPECT_TRUE(dialog.IsColorSchemeChanged());
    EXPECT_FALSE(dialog.IsLanguageChanged());
    EXPECT_EQ(DateTimeFormat, 0x0200u);
    EXPECT_EQ(ColorSchemeDarkFlag, 0);
    std::uint32_t stored = 0;
    EXPECT_TRUE(CRegistry(CRezuApp::SettingsKey()).ReadDword(QStringLiteral("DTFormat"), stored));
    EXPECT_EQ(stored, 0x0200u);
}

} // namespace
