/*
 * Checks CRegistry, which keeps registry-style keys and values in per-application ini files under
 * XDG_CONFIG_HOME. Values round-trip as dwords, booleans and strings within stated length limits,
 * value names ignore case, reads see the file's current contents, failed writes show an error box
 * with a replaceable text, and local-machine values come only from an installed machine source.
 * The fixture points XDG_CONFIG_HOME at a fresh folder and restores the variable, the error text
 * and the machine source after each test.
 */
#include "platform/Registry.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <clocale>

namespace {

// A user key under Software; the component after the organisation names the application's ini
// file, and Settings shows up as its [Settings] section.
const QString kSettings = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

// Returns an empty array when the file cannot be opened, so the contains() checks on it simply
// fail.
QByteArray FileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets its own configuration folder, set the way a fresh process
// would find it.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so TearDown can put the variable back.
        m_saved = qgetenv("XDG_CONFIG_HOME");
        m_config = KvTest::NewTempFolder(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", m_config.toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_saved);
        // Puts back the built-in write error text that a test may have replaced with
        // SetWriteErrorText.
        CRegistry::SetWriteErrorText({});
    }
    // The file a key of the given application lands in: the config folder, the organisation
    // folder, then the application name with .ini.
    QString IniPath(const QString &app = QStringLiteral("Kardometer Vada")) const
    {
        return m_config + QStringLiteral("/Zevrak/") + app + QStringLiteral(".ini");
    }

    QString m_config;
    QByteArray m_saved;
    // Keep() returns a guard that restores the machine source when the fixture ends, so a source
    // installed by SetMachineSource in one test does not reach the next.
    const HookSlot<CRegistry::MachineSource>::Scoped m_keptSource = CRegistry::MachineSourceSlot().Keep();
};

} // namespace

TEST_F(RegistryTest, DwordRoundTripsInTheApplicationsIniFile)
{
    const CRegistry settings(kSettings);
    std::uint32_t value = 7;
    // A failed read leaves the output untouched, here 7.
    EXPECT_FALSE(settings.ReadDword(QStringLiteral("DTFormat"), value)); // no file yet
    EXPECT_EQ(value, 7u);

    // 0xFFFFFFFE checks that the top of the unsigned 32-bit range survives the text form in the
    // file.
    EXPECT_TRUE(settings.WriteDword(QStringLiteral("DTFormat"), 0xFFFFFFFEu));
    EXPECT_TRUE(settings.ReadDword(QStringLiteral("DTFormat"), value));
    EXPECT_EQ(value, 0xFFFFFFFEu);
    EXPECT_TRUE(QFile::exists(IniPath()));
    EXPECT_TRUE(FileText(IniPath()).contains("[Settings]"));

    // Another application and a deeper key land in their own places.
    const CRegistry wizard(QStringLiteral("Software\\Zevrak\\ZvUpgrade\\Settings\\ConnWizard"));
    EXPECT_TRUE(wizard.WriteDword(QStringLiteral("Express"), 1));
    EXPECT_TRUE(QFile::exists(IniPath(QStringLiteral("ZvUpgrade"))));
    EXPECT_TRUE(wizard.ReadDword(QStringLiteral("Express"), value));
    EXPECT_EQ(value, 1u);
    // The value written under the deeper key is not visible from its parent key, nor from another
    // application's key.
    EXPECT_FALSE(
        CRegistry(QStringLiteral("Software\\Zevrak\\ZvUpgrade\\Settings")).ReadDword(QStringLiteral("Express"), value));
    EXPECT_FALSE(settings.ReadDword(QStringLiteral("Express"), value));
}

TEST_F(RegistryTest, ReadDwordGoesBySizeNotByKind)
{
    const CRegistry settings(kSettings);
    // Strings are stored as UTF-16 with a terminating zero, two bytes per character plus two;
    // ReadDword takes a value of at most four bytes and zero-extends it, so "a" is the bytes 61 00
    // 00 00, read as 0x61, while "ab" is six bytes and fails.
    const struct
    {
        const char16_t *text;
        bool read;
        std::uint32_t number;
    } cases[] = {
        {u"", true, 0},       // 2 bytes
        {u"a", true, 0x61},   // 4 bytes
        {u"ab", false, 0},    // 6 bytes
        {u"12345", false, 0}, // a number in a string is still a string
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        ASSERT_TRUE(settings.WriteString(QStringLiteral("Value"), text));
        // A sentinel shows whether a failed read touched the output.
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(settings.ReadDword(QStringLiteral("Value"), value), c.read) << text.toStdString();
        EXPECT_EQ(value, c.read ? c.number : 0xDEADBEEF) << text.toStdString();
    }

    bool flag = true;
    // A stored 2 reads as false, so ReadBool does not count every nonzero number as true.
    settings.WriteDword(QStringLiteral("Flag"), 2);
    EXPECT_TRUE(settings.ReadBool(QStringLiteral("Flag"), flag));
    EXPECT_FALSE(flag);
    settings.WriteBool(QStringLiteral("Flag"), true);
    EXPECT_TRUE(settings.ReadBool(QStringLiteral("Flag"), flag));
    EXPECT_TRUE(flag);
    flag = true;
    // A missing value returns false and leaves flag as it was.
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("Missing"), flag));
    EXPECT_TRUE(flag);
}

TEST_F(RegistryTest, StringsKeepEveryCharacterWithinTheirLimits)
{
    const CRegistry settings(kSettings);
    // Separators, quotes, backslashes, control characters, Qt's @Variant prefix, text that looks
    // like a typed value, non-Latin characters and the 2047-character maximum must all come back
    // unchanged.
    const QString texts[] = {
        QStringLiteral("/home/user/Kardometer Vada Deutsch.lang"),
        QStringLiteral("a,b;c=d #e"),
        QStringLiteral("  padded  "),
        QStringLiteral("\"quoted\" \\back\\slash\\"),
        QStringLiteral("line\nbreak\ttab\r"),
        QStringLiteral("@Variant(\\0\\0\\0\\x7f)"),
        QStringLiteral("dword:12"),
        QStringLiteral("ÄÖÜ €™ ☑ 中文"),
        QString(2047, u'x'),
    };
    for (const QString &text : texts) {
        ASSERT_TRUE(settings.WriteString(QStringLiteral("Text"), text));
        QString back;
        EXPECT_TRUE(settings.ReadString(QStringLiteral("Text"), back)) << text.toStdString();
        EXPECT_EQ(back, text);
    }

    // Beyond 2047 characters the read fails and leaves an empty text.
    ASSERT_TRUE(settings.WriteString(QStringLiteral("Text"), QString(2048, u'y')));
    QString back = QStringLiteral("old");
    EXPECT_FALSE(settings.ReadString(QStringLiteral("Text"), back));
    EXPECT_TRUE(back.isEmpty());

    // Writes keep at most 4095 characters.
    ASSERT_TRUE(settings.WriteString(QStringLiteral("Long"), QString(5000, u'z')));
    // The file stores strings as Name=sz:text, so 5000 written characters show as exactly 4095
    // after the prefix, followed by the line end.
    EXPECT_TRUE(FileText(IniPath()).contains("Long=sz:" + QByteArray(4095, 'z') + "\n"));

    // A text ends at its first zero.
    ASSERT_TRUE(settings.WriteString(QStringLiteral("Text"), QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")));
    EXPECT_TRUE(settings.ReadString(QStringLiteral("Text"), back));
    EXPECT_EQ(back, QStringLiteral("ab"));

    // A DWORD read as a string: its four bytes as two UTF-16 units.
    settings.WriteDword(QStringLiteral("Number"), 0x00420041);
    // 0x00420041 is stored little-endian as the bytes 41 00 42 00, which as UTF-16 units are
    // 0x0041 and 0x0042, "AB".
    EXPECT_TRUE(settings.ReadString(QStringLiteral("Number"), back));
    EXPECT_EQ(back, QStringLiteral("AB"));
}

TEST_F(RegistryTest, ValueNamesAreCaseInsensitiveAndMayHoldSeparators)
{
    const CRegistry settings(kSettings);
    // The second write differs only in case, so it replaces the first entry: a read with a third
    // spelling gets "two", and the file holds one name containing "anguage".
    settings.WriteString(QStringLiteral("LanguageFile"), QStringLiteral("one"));
    settings.WriteString(QStringLiteral("LANGUAGEFILE"), QStringLiteral("two"));
    QString back;
    EXPECT_TRUE(settings.ReadString(QStringLiteral("languagefile"), back));
    EXPECT_EQ(back, QStringLiteral("two"));
    EXPECT_EQ(FileText(IniPath()).count("anguage"), 1);

    // Slash, backslash, percent and the empty name stay parts of one value name, not key
    // separators or escapes; the last a/b read shows the a\b write did not land on it.
    for (const QString &name : {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("100%"), QString()}) {
        settings.WriteString(name, QStringLiteral("v:") + name);
        EXPECT_TRUE(settings.ReadString(name, back)) << name.toStdString();
        EXPECT_EQ(back, QStringLiteral("v:") + name);
    }
    EXPECT_TRUE(settings.ReadString(QStringLiteral("a/b"), back));
    EXPECT_EQ(back, QStringLiteral("v:a/b"));
}

TEST_F(RegistryTest, ChangesByOtherWritersAreSeenAtOnce)
{
    const CRegistry settings(kSettings);
    settings.WriteDword(QStringLiteral("Pfad"), 1);
    std::uint32_t value = 0;
    ASSERT_TRUE(settings.ReadDword(QStringLiteral("Pfad"), value));

    // The upgrade tool rewrites the file behind our back.
    QFile file(IniPath());
    // Writes the file directly in the stored format (dword: and sz:); the reads that follow must
    // see the new contents, so CRegistry cannot be serving a copy taken at the first read.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Settings]\nPfad=dword:22\nNew=sz:x\n");
    file.close();
    EXPECT_TRUE(settings.ReadDword(QStringLiteral("Pfad"), value));
    EXPECT_EQ(value, 22u);
    QString text;
    EXPECT_TRUE(settings.ReadString(QStringLiteral("New"), text));
    EXPECT_EQ(text, QStringLiteral("x"));
}

TEST_F(RegistryTest, FailedWritesShowStringOneThousand)
{
    // A file where the organisation's folder should be makes every write fail.
    QFile blocker(m_config + QStringLiteral("/Zevrak"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Records message boxes instead of showing them, so their texts and flags can be checked.
    KvTest::MessageBoxRecorder boxes;
    const CRegistry settings(kSettings);
    // Each failing write shows one box; WriteDword and WriteBool still return true here, while
    // WriteString returns false.
    EXPECT_TRUE(settings.WriteDword(QStringLiteral("DTFormat"), 1));
    EXPECT_FALSE(settings.WriteString(QStringLiteral("LanguageFile"), QStringLiteral("x")));
    // From here on, failures show the replaced text, as the third box shows.
    CRegistry::SetWriteErrorText(QStringLiteral("Kein Eintrag."));
    // The local-machine write and the key outside Software both show a box as well, making four in
    // all.
    EXPECT_TRUE(
        CRegistry(QStringLiteral("SOFTWARE\\Machine"), HKEY_LOCAL_MACHINE).WriteBool(QStringLiteral("Flag"), true));
    EXPECT_FALSE(CRegistry(QStringLiteral("NotSoftware\\Zevrak\\App")).WriteString(QStringLiteral("V"), {}));

    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, QStringLiteral("The registry entry could not be written."));
    EXPECT_EQ(shown[0].flags, unsigned(MB_ICONERROR | MB_OK));
    EXPECT_EQ(shown[1].text, shown[0].text);
    EXPECT_EQ(shown[2].text, QStringLiteral("Kein Eintrag."));
}

TEST_F(RegistryTest, MachineValuesComeFromTheMachineSourceOnly)
{
    // A local-machine key with the 64-bit view flag; with no machine source installed, nothing can
    // be read from it.
    const CRegistry machine(QStringLiteral("SOFTWARE\\Microsoft\\Cryptography"), HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    QString text;
    EXPECT_FALSE(machine.ReadString(QStringLiteral("MachineGuid"), text));

    // The source gets the subkey and value name and returns a typed value or nullopt; the
    // fixture's kept guard removes it after the test.
    CRegistry::SetMachineSource([](const QString &subkey, const QString &name) -> std::optional<RegistryValue> {
        if (subkey == u"SOFTWARE\\Microsoft\\Cryptography" && name == u"MachineGuid") {
            return RegistryValue{RegistryValue::String, 0, QStringLiteral("0123-abcd")};
        }
        return std::nullopt;
    });
    EXPECT_TRUE(machine.ReadString(QStringLiteral("MachineGuid"), text));
    EXPECT_EQ(text, QStringLiteral("0123-abcd"));
    std::uint32_t number = 5;
    // ReadDword fails on this value and leaves number at 5.
    EXPECT_FALSE(machine.ReadDword(QStringLiteral("MachineGuid"), number));
    EXPECT_EQ(number, 5u);
}

TEST_F(RegistryTest, NumbersIgnoreTheUsersLocale)
{
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    const QLocale oldDefault;
    // Without the German locale the test can show nothing, so it is skipped before any state
    // changes.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    }
    // Both the C locale and Qt's default locale are switched, since either could format the number
    // with German digit grouping.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const CRegistry settings(kSettings);
    settings.WriteDword(QStringLiteral("Big"), 1234567);
    std::uint32_t value = 0;
    const bool read = settings.ReadDword(QStringLiteral("Big"), value);
    const QByteArray text = FileText(IniPath());

    // Both locales are put back before the checks, so later tests see the original ones.
    std::setlocale(LC_ALL, oldLocale.c_str());
    QLocale::setDefault(oldDefault);
    EXPECT_TRUE(read);
    EXPECT_EQ(value, 1234567u);
    EXPECT_TRUE(text.contains("dword:1234567")) << text.constData();
}
