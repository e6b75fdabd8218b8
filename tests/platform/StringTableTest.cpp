#include "platform/LanguagePack.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

// The built-in English table as zero-terminated text, parsed here to check that it is well formed.
extern const char kvEnglishStringTable[];

namespace {

// A number cannot stand for a text: the look-ups take only a name.
template <typename T>
constexpr bool LooksUp = requires(T id, QString &text)
{
    LoadResString(id);
    LoadPlatformString(id);
    LoadPlatformString(id, text);
};
// Only StringId satisfies LooksUp, and no integer type converts to it implicitly.
static_assert(LooksUp<StringId>);
static_assert(!LooksUp<int> && !LooksUp<unsigned> && !LooksUp<std::uint16_t>);
static_assert(!std::is_convertible_v<int, StringId> && !std::is_convertible_v<unsigned, StringId>);
// If StringIdFromNumber kept only 16 bits, 65536 + 1000 would give IdsRegistryWriteError; it gives
// the default StringId instead.
static_assert(ToNumber(IdsRegistryWriteError) == 1000 && StringIdFromNumber(1000) == IdsRegistryWriteError);
static_assert(StringIdFromNumber(65536 + 1000) == StringId{}, "a number beyond 16 bits must not wrap onto a text");

// Each pack goes into a fresh temporary folder; EXPECT_TRUE is used because gtest's ASSERT macros
// need a void function and this one returns a path. The QFile closes and flushes at return, before
// the pack is loaded.
QString WritePack(const QByteArray &json, const QString &language = QStringLiteral("Deutsch"))
{
    const QString path =
        KvTest::NewTempFolder(QStringLiteral("lang")) + QStringLiteral("/Kardometer Vada %1.lang").arg(language);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return path;
}

// Builds a pack: a version object with ProductVersion, FileVersion and OriginalFileName, and a
// strings object mapping decimal ids to texts.
QByteArray PackJson(const char *productVersion, const char *strings)
{
    return QByteArray(R"({"version": {"ProductVersion": ")") + productVersion +
           R"(", "FileVersion": "1.0.0.0", "OriginalFileName": "Kardometer Vada Deutsch.lang"},)" + R"( "strings": )" +
           strings + "}";
}

class StringTableTest : public ::testing::Test
{
protected:
    // KeepActiveStrings returns a guard that restores the active table when the fixture ends, so a
    // pack loaded by one test does not reach the next.
    const CScopedRestore keptStrings = KeepActiveStrings();
};

} // namespace

TEST_F(StringTableTest, BuiltInTableIsWellFormedAndServesItsTexts)
{
    StringTableMap table;
    QStringList problems;
    // Parsing reports every bad line into problems, which must stay empty for the built-in table.
    ParseStringTable(QByteArrayView(kvEnglishStringTable, qstrlen(kvEnglishStringTable)), table, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    EXPECT_EQ(LoadResString(IdsRegistryWriteError), QStringLiteral("The registry entry could not be written."));
    EXPECT_EQ(CheckMarkText(true), QStringLiteral("☑"));
    EXPECT_EQ(CheckMarkText(false), QStringLiteral("☐"));
    EXPECT_TRUE(LoadResString(IdsSendLogFileRequest).startsWith(u"\r\n\r\nPlease send the log file"));

    // Missing ids: "???" from our loader, nothing from the platform's.
    // A number beyond the table's keys is no text at all, not another one.
    for (unsigned number : {0u, 1u, 65535u, 65536u, 65536u + 1000u, 0xFFFFFFFFu}) {
        // 0, 1 and 65535 have no entries; 65536 + 1000 would wrap to 1000 if cut to 16 bits, and
        // 0xFFFFFFFF checks the top of the range.
        const StringId id = StringIdFromNumber(number);
        EXPECT_EQ(LoadResString(id), QStringLiteral("???")) << number;
        EXPECT_TRUE(LoadPlatformString(id).isEmpty()) << number;
        QString kept = QStringLiteral("kept");
        // The two-argument form reports a miss by returning false and leaves the text as it was.
        EXPECT_FALSE(LoadPlatformString(id, kept));
        EXPECT_EQ(kept, QStringLiteral("kept"));
    }
}

TEST_F(StringTableTest, TableTextUnescapesAndReportsBadLines)
{
    StringTableMap table;
    QStringList problems;
    // Lines end in \n or \r\n, # starts a comment, blank lines are skipped, and each line is
    // number, tab, name, tab, text; only the first two tabs split, so id 5 keeps its tab. Six
    // lines are reported: the unknown escape, the one without a tab, 70000 above 16 bits, -4, the
    // one without a name column, and the repeated id 1, whose later text wins.
    ParseStringTable("# comment\r\n"
                     "\n"
                     "1\tIdsOne\tone\\ttab\\nline\\\\end\\r\r\n"
                     "2\tIdsTwo\t\n"
                     "3\tIdsThree\tunknown \\q escape\n"
                     "no tab here\n"
                     "70000\tIdsBig\ttoo big\n"
                     "-4\tIdsNegative\tnegative\n"
                     "6\tno name column\n"
                     "1\tIdsOneAgain\tagain\n"
                     "5\tIdsFive\tÄ€\u2611 with\ttab",
                     table, &problems);
    // An empty text is kept as an entry, unlike a line that fails.
    EXPECT_EQ(table.value(2), QString());
    EXPECT_TRUE(table.contains(2)); // kept as a zero-length entry
    // An unknown escape stays as written, backslash included, and is reported.
    EXPECT_EQ(table.value(3), QStringLiteral("unknown \\q escape"));
    EXPECT_EQ(table.value(5), QStringLiteral("Ä€☑ with\ttab"));
    EXPECT_EQ(table.value(1), QStringLiteral("again"));
    EXPECT_EQ(table.size(), 4);
    ASSERT_EQ(problems.size(), 6) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(u"line 5:")); // unknown escape

    StringTableMap first;
    ParseStringTable("1\tIdsOne\tone\\ttab\\nline\\\\end\\r\r\n", first);
    EXPECT_EQ(first.value(1), QStringLiteral("one\ttab\nline\\end\r"));
}

TEST_F(StringTableTest, PackOfSameMajorMinorReplacesTextsWithoutFallback)
{
    // A text only the pack has, by a number the English table lacks.
    constexpr StringId packOnlyId = StringIdFromNumber(7);
    const QString path =
        WritePack(PackJson("2.3.0.5", R"({"1000": "Der Registry-Eintrag konnte nicht geschrieben werden.",
                                                         "4090": "", "7": "sieben"})"));
    QString error;
    ASSERT_TRUE(LoadLanguagePack(path, 2, 3, &error)) << error.toStdString();

    EXPECT_EQ(LoadResString(IdsRegistryWriteError),
              QStringLiteral("Der Registry-Eintrag konnte nicht geschrieben werden."));
    EXPECT_EQ(LoadPlatformString(packOnlyId), QStringLiteral("sieben"));
    // English has 28501, the pack does not: no fallback.
    EXPECT_EQ(LoadResString(IdsErrorCaption), QStringLiteral("???"));
    EXPECT_TRUE(LoadPlatformString(IdsErrorCaption).isEmpty());
    // A zero-length entry counts as missing.
    EXPECT_EQ(CheckMarkText(true), QStringLiteral("???"));
    EXPECT_TRUE(LoadPlatformString(IdsCheckBoxChecked).isEmpty());

    // The loaded pack stays reachable for its version fields until UseBuiltInStrings drops it and
    // English comes back.
    ASSERT_TRUE(ActiveLanguagePack());
    EXPECT_EQ(ActiveLanguagePack()->VersionText(QStringLiteral("OriginalFileName")),
              QStringLiteral("Kardometer Vada Deutsch.lang"));

    UseBuiltInStrings();
    EXPECT_FALSE(ActiveLanguagePack());
    EXPECT_EQ(LoadResString(IdsErrorCaption), QStringLiteral("Error"));
}

TEST_F(StringTableTest, UnfitPacksAreRefusedAndChangeNothing)
{
    // An accepted pack whose text must survive each refused load below.
    ASSERT_TRUE(LoadLanguagePack(WritePack(PackJson("2.3.9.9", R"({"1000": "active"})")), 2, 3));

    const struct
    {
        const char *what;
        QByteArray json;
    } cases[] = {
        {"other minor", PackJson("2.4.0.0", R"({"1000": "x"})")},
        {"other major", PackJson("3.3.0.0", R"({"1000": "x"})")},
        {"not JSON", "{\"version\": "},
        {"not an object", "[1, 2]"},
        {"no version", R"({"strings": {"1000": "x"}})"},
        {"no strings", R"({"version": {"ProductVersion": "2.3.0.0"}})"},
        {"unreadable version", PackJson("2.x.0.0", R"({"1000": "x"})")},
        {"version part too big", PackJson("2.3.65536.0", R"({"1000": "x"})")},
        {"version not a text", R"({"version": {"ProductVersion": 2.3}, "strings": {}})"},
        {"id not numeric", PackJson("2.3.0.0", R"({"1000": "x", "abc": "y"})")},
        {"negative id", PackJson("2.3.0.0", R"({"-1": "y"})")},
        {"id out of range", PackJson("2.3.0.0", R"({"65536": "y"})")},
        {"id with blank", PackJson("2.3.0.0", R"({" 12": "y"})")},
        {"text not a text", PackJson("2.3.0.0", R"({"1000": 5})")},
        {"text too long", PackJson("2.3.0.0", "{\"1000\": \"" + QByteArray(65536, 'a') + "\"}")},
    };
    // Each case fails at a different check: version mismatch, JSON syntax, missing parts, version
    // parsing, id form and range, text type, and a text of 65536 characters.
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(LoadLanguagePack(WritePack(c.json), 2, 3, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // The active pack still answers, so a refused load replaces nothing.
        EXPECT_EQ(LoadResString(IdsRegistryWriteError), QStringLiteral("active")) << c.what;
    }
    QString error;
    // A missing file fails with an error saying it cannot be opened.
    EXPECT_FALSE(LoadLanguagePack(QStringLiteral("/nonexistent/Kardometer Vada X.lang"), 2, 3, &error));
    EXPECT_TRUE(error.contains(u"cannot open"));
    EXPECT_EQ(LoadResString(IdsRegistryWriteError), QStringLiteral("active"));
}

TEST_F(StringTableTest, VersionPartsAcceptTheUsualSpellingsOnly)
{
    using Parts = std::array<std::uint16_t, 4>;
    // Parts may be separated by dots or by comma and blank; with two parts the last two become
    // zero.
    EXPECT_EQ(LanguagePack::ParseVersionParts(QStringLiteral("2.3.0.5")), (Parts{2, 3, 0, 5}));
    EXPECT_EQ(LanguagePack::ParseVersionParts(QStringLiteral("2, 3, 1, 0")), (Parts{2, 3, 1, 0}));
    EXPECT_EQ(LanguagePack::ParseVersionParts(QStringLiteral("2.3")), (Parts{2, 3, 0, 0}));
    // Fewer than two or more than four parts, empty parts, signs and any part above 65535 are all
    // refused.
    for (const char *bad : {"", "2", "2.3.0.0.1", "2..3", "+2.3", "2.3.0.-1", "65536.0"}) {
        EXPECT_FALSE(LanguagePack::ParseVersionParts(QString::fromLatin1(bad))) << bad;
    }
}

TEST_F(StringTableTest, ReadersKeepWorkingWhileTheLanguageSwitches)
{
    // Pack version 1.0 matches the major and minor passed to LoadLanguagePack below.
    const QString pack = WritePack(PackJson("1.0.0.0", R"({"1000": "Eintrag"})"));
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString text = LoadResString(IdsRegistryWriteError);
                if (text != u"Eintrag" && text != u"The registry entry could not be written.") {
                    ++odd;
                }
            }
        });
    }
    // Twenty switches between the pack and the built-in table while the readers run; each read
    // must see one whole table.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(LoadLanguagePack(pack, 1, 0));
        UseBuiltInStrings();
    }
    stop = true;
    for (auto &t : readers) {
        t.join();
    }
    EXPECT_EQ(odd, 0);
}

TEST(FormatTableText, FillsEachPlaceholderOnceInOrderWhateverTheArgumentsHold)
{
    const struct
    {
        const char *format;
        std::vector<const char *> args;
        const char *expected;
    } cases[] = {
        // An argument holding a placeholder stays as it is: the text is
        // read once, never the arguments put into it.
        {"Failed to save the project file %s:\n%s",
         {"/m/no%sfolder/x.zvm", "No such file"},
         "Failed to save the project file /m/no%sfolder/x.zvm:\nNo such file"},
        {"%s and %s", {"%d", "%%"}, "%d and %%"},
        {"page %d of %d", {"1", "6"}, "page 1 of 6"},
        {"%.0sSerial: %s", {"hidden", "42"}, "Serial: 42"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"%s, %s and %s", {"one"}, "one,  and "},
        {"no fields", {"spare"}, "no fields"},
        {"ends in %", {}, "ends in %"},
    };
    // %s and %d take the next argument as text, %.0s takes one and shows nothing, %% gives %,
    // missing arguments give nothing, spare ones are dropped, and a final lone % stays.
    for (const auto &c : cases) {
        QStringList args;
        for (const char *arg : c.args) {
            args << QString::fromUtf8(arg);
        }
        EXPECT_EQ(FormatTableText(QString::fromUtf8(c.format), args), QString::fromUtf8(c.expected)) << c.format;
    }
    // The StringId form looks up the format text first and fills it the same way.
    EXPECT_EQ(FormatTableText(IdsFolderNotProject, {QStringLiteral("/a%s")}),
              QStringLiteral("/a%s is a folder, not a project file."));
}
