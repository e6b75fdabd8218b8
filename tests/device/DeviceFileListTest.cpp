/*
 * Tests the parser that turns an instrument's semicolon-separated directory listing into a flat
 * entry list below one folder pair, and two helpers for backslash-separated paths. Listing builds
 * the listing text from rows. Parse runs ParseDeviceFileList with a fixed folder pair and
 * extension list. ExpectEntries checks each parsed entry against an expected table, field by
 * field. The tests cover the kept subtree and its kinds, a missing folder, malformed trailing
 * entries, and the path helpers.
 */
#include "device/DeviceFileList.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// One listing entry: flags and depth are inserted verbatim, and Listing wraps the name in double
// quotes.
struct Row
{
    const char *flags;
    const char *depth;
    const char *name;
};

// A listing as "DIRS" hands it over: entries joined by ';', the last one
// without its ';'.
QString Listing(std::initializer_list<Row> rows)
{
    QStringList parts;
    for (const Row &row : rows) {
        // Each row becomes flags;depth;"name", so {"0000","03","A.krd"} gives 0000;03;"A.krd".
        // Entries are joined with the same ';' that separates fields, so the parser has to count
        // fields rather than split on entries.
        parts << QStringLiteral("%1;%2;\"%3\"")
                     .arg(QLatin1String(row.flags), QLatin1String(row.depth), QString::fromUtf8(row.name));
    }
    return parts.join(u';');
}

// level counts from the measurement folder: a file directly inside it is level 1, and one inside
// Site.DIR is level 2.
struct Expected
{
    const char *fullPath;
    int level;
    bool folder;
    bool corrosion;
};

// complete holds the parser's return value, which is false when a malformed entry stopped the
// parse.
struct Parsed
{
    bool complete = false;
    QString root;
    TDevFileList entries;
};

Parsed Parse(const QString &listing)
{
    Parsed parsed;
    // The first folder is "0D020100" and the second is "measurements". Only .krd and .kcd names
    // are kept, in any case, as B_1_1.KRD and D.Kcd show, and .kcd files are the ones expected as
    // corrosion files.
    parsed.complete =
        ParseDeviceFileList(listing, QStringLiteral("0D020100"), QStringLiteral("measurements"),
                            {QStringLiteral(".krd"), QStringLiteral(".kcd")}, {0, 1}, 1, parsed.entries, parsed.root);
    return parsed;
}

void ExpectEntries(const Parsed &parsed, const std::vector<Expected> &expected)
{
    // ASSERT_EQ ends the check when the counts differ, so the loop never indexes past the parsed
    // entries.
    ASSERT_EQ(parsed.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TDevFile &entry = *parsed.entries[i];
        // Each failure inside the loop is labelled with the parsed path, which shows which entry
        // went wrong.
        SCOPED_TRACE(entry.fullPath.toStdString());
        EXPECT_EQ(entry.fullPath, QString::fromUtf8(expected[i].fullPath));
        EXPECT_EQ(entry.level, expected[i].level);
        EXPECT_EQ(entry.folder, expected[i].folder ? 1 : 0);
        EXPECT_EQ(entry.corrosionFile, expected[i].corrosion ? 1 : 0);
        // id and marked are expected at -1 and 0 for every entry, folders included.
        EXPECT_EQ(entry.id, -1);
        EXPECT_EQ(entry.marked, 0);
        // Accepted files carry the caller's flag bit; folders keep the listing's.
        EXPECT_EQ(entry.flags, expected[i].folder ? 0x1000u : 0x0001u);
    }
}

// The reported root has no trailing backslash, while the folder entries in the expected tables end
// with one.
const QString kRoot = QStringLiteral("\\SD Card\\0D020100\\measurements");

} // namespace

TEST(DeviceFileList, KeepsTheMeasurementFolderWithPathsLevelsAndKinds)
{
    // Windows sits outside the first folder, and firmware is a sibling of measurements, so
    // outside.krd and fw.krd are skipped. notes.txt fails the extension check. The depth-2 folder
    // logs ends the subtree, so after.krd is not kept. Site.DIR at depth 3 becomes a level-1
    // folder entry, while $Fail_3 and its Sub get no entries of their own.
    const Parsed parsed = Parse(Listing({
        {"1000", "00", "SD Card"},      {"1000", "01", "Windows"},   {"0000", "02", "outside.krd"},
        {"1000", "01", "0D020100"},     {"1000", "02", "firmware"},  {"0000", "03", "fw.krd"},
        {"1000", "02", "measurements"}, {"0000", "03", "A_1_1.krd"}, {"0000", "03", "B_1_1.KRD"},
        {"0000", "03", "C_2_1.kcd"},    {"0000", "03", "notes.txt"}, {"1000", "03", "Site.DIR"},
        {"0000", "04", "A_1_1.krd"},    {"1000", "04", "Deep.DIR"},  {"0000", "05", "D.Kcd"},
        {"1000", "03", "$Fail_3"},      {"0000", "04", "F.krd"},     {"1000", "04", "Sub"},
        {"0000", "05", "G.kcd"},        {"0000", "03", "Z.krd"},     {"1000", "02", "logs"},
        {"0000", "03", "after.krd"},
    }));
    EXPECT_TRUE(parsed.complete);
    EXPECT_EQ(parsed.root, kRoot);
    ExpectEntries(parsed, {
                              {"\\SD Card\\0D020100\\measurements\\A_1_1.krd", 1, false, false},
                              {"\\SD Card\\0D020100\\measurements\\B_1_1.KRD", 1, false, false},
                              {"\\SD Card\\0D020100\\measurements\\C_2_1.kcd", 1, false, true},
                              {"\\SD Card\\0D020100\\measurements\\Site.DIR\\", 1, true, false},
                              {"\\SD Card\\0D020100\\measurements\\Site.DIR\\A_1_1.krd", 2, false, false},
                              {"\\SD Card\\0D020100\\measurements\\Site.DIR\\Deep.DIR\\", 2, true, false},
                              {"\\SD Card\\0D020100\\measurements\\Site.DIR\\Deep.DIR\\D.Kcd", 3, false, true},
                              // "$Fail" folders and their subfolders go, their files stay.
                              {"\\SD Card\\0D020100\\measurements\\$Fail_3\\F.krd", 2, false, false},
                              {"\\SD Card\\0D020100\\measurements\\$Fail_3\\Sub\\G.kcd", 3, false, true},
                              {"\\SD Card\\0D020100\\measurements\\Z.krd", 1, false, false},
                          });
}

TEST(DeviceFileList, FindsNothingWithoutEitherFolder)
{
    // 0D020200 does not equal the wanted first folder, so nothing below it is taken, and the root
    // stays empty.
    const Parsed noFirst = Parse(Listing({
        {"1000", "00", "SD Card"},
        {"1000", "01", "0D020200"},
        {"1000", "02", "measurements"},
        {"0000", "03", "A.krd"},
    }));
    EXPECT_TRUE(noFirst.entries.empty());
    EXPECT_TRUE(noFirst.root.isEmpty());

    // The first folder must be a folder at depth 1; the second, one at depth 2.
    const Parsed noSecond = Parse(Listing({
        {"1000", "00", "SD Card"},
        {"1000", "01", "0d020100"},
        {"0000", "02", "measurements"},
        {"1000", "03", "measurements"},
        {"0000", "04", "A.krd"},
    }));
    // Here measurements is a file at depth 2 and a folder only at depth 3, so it does not count as
    // the second folder.
    EXPECT_TRUE(noSecond.entries.empty());
    EXPECT_TRUE(noSecond.root.isEmpty());
}

TEST(DeviceFileList, ABrokenEntryEndsTheParseKeepingWhatCameBefore)
{
    const QString good = Listing({
        {"1000", "00", "SD Card"},
        {"1000", "01", "0D020100"},
        {"1000", "02", "measurements"},
        {"0000", "03", "A.krd"},
    });
    // Each tail follows A.krd: an unterminated quote, a name without an opening quote, a stray
    // character after the closing quote, and an entry cut off before its name.
    for (const char *tail : {";0000;03;\"B.krd", ";0000;03;B.krd\";0000;03;\"C.krd\"",
                             ";0000;03;\"B\"x.krd\";0000;03;\"C.krd\"", ";0000;03"}) {
        SCOPED_TRACE(tail);
        const Parsed parsed = Parse(good + QString::fromUtf8(tail));
        // The parse reports itself incomplete, but the root and the entry read before the bad one
        // survive.
        EXPECT_FALSE(parsed.complete);
        EXPECT_EQ(parsed.root, kRoot);
        ExpectEntries(parsed, {{"\\SD Card\\0D020100\\measurements\\A.krd", 1, false, false}});
    }
    // The trailing ';' that "DIRS" normally removes does no harm.
    EXPECT_TRUE(Parse(good + u';').complete);
    // An empty final field after the last entry is accepted and adds no entry.
    EXPECT_EQ(Parse(good + u';').entries.size(), 1u);
}

TEST(DeviceFileList, PathHelpers)
{
    // The count is one less than the number of backslashes. "\A.DIR\B.DIR\" has three backslashes
    // and gives 2; a lone backslash gives 0; a null string gives -1.
    EXPECT_EQ(CountPathSeparators(QString()), -1);
    EXPECT_EQ(CountPathSeparators(QStringLiteral("\\")), 0);
    EXPECT_EQ(CountPathSeparators(QStringLiteral("\\A.DIR\\B.DIR\\")), 2);

    struct Case
    {
        const char *path;
        int n;
        const char *result;
    };
    for (const Case &c : {Case{"\\A\\B\\C\\", 0, "\\"}, Case{"\\A\\B\\C\\", 1, "\\A\\"},
                          Case{"\\A\\B\\C\\", 3, "\\A\\B\\C\\"}, Case{"\\A\\B", 5, "\\A\\B"}}) {
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(TruncatePath(path, c.n), QString::fromUtf8(c.result));
        // The argument itself is shortened too, not just the returned copy.
        EXPECT_EQ(path, QString::fromUtf8(c.result));
    }
}
