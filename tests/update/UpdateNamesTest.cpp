/*
 * Tests parsing helpers for update files: versions from installer and package names, the range
 * file with its minimum and maximum, the checks for plain names and patterns, and the MLSD and
 * NLST listings. Each test runs a table of inputs against expected outputs. In these tables a null
 * version marks a name that must give the default CVersion.
 */
#include "update/FtpListing.h"
#include "update/UpdateNames.h"

#include <gtest/gtest.h>

namespace {

CVersion V(const char *text)
{
    return CVersion(QLatin1String(text));
}

TEST(UpdateNamesTest, InstallerNamesGiveTheirVersionAndDecoysNone)
{
    // Only the exact prefix Setup_V_, digits separated by underscores and a lowercase .exe give a
    // version; three parts get a fourth part of 0.
    const struct
    {
        const char *name;
        const char *version;
    } cases[] = {
        {"Setup_V_2_3_1.exe", "2.3.1.0"},
        {"Setup_V_2_3_1_7.exe", "2.3.1.7"},
        {"Setup_V_2_3_1.EXE", nullptr},
        {"Setup_2_3_1.exe", nullptr},
        {"Setup.v2_V_2_3_1.exe", nullptr},
        {"Setup_V_.exe", nullptr},
        {"_V_9_9_9", nullptr},
    };
    for (const auto &c : cases) {
        // The expected value for a refused name is a default CVersion.
        const CVersion expected = c.version ? V(c.version) : CVersion();
        EXPECT_EQ(VersionFromInstallerName(QLatin1String(c.name)), expected) << c.name;
    }
}

TEST(UpdateNamesTest, PackageNamesFitTheirKindsOnly)
{
    // Kind 1 takes FW and APP, 2 takes OS, 12 takes MFW and 13 takes M2FW, while the underscore
    // form X-V1_4_2.lod fits every kind tried. Tags and extension are case-sensitive, and the V
    // after X- is required.
    const struct
    {
        const char *name;
        int kind;
        const char *version;
    } cases[] = {
        {"X-V1.4.2.FW.lod", 1, "1.4.2.0"},    {"X-V1.4.2.APP.lod", 1, "1.4.2.0"},
        {"X-V1.4.2.FW.lod", 2, nullptr},      {"X-V1_4_2.lod", 1, "1.4.2.0"},
        {"X-V1_4_2.lod", 2, "1.4.2.0"},       {"X-V1_4_2.lod", 12, "1.4.2.0"},
        {"X-V1_4_2.lod", 13, "1.4.2.0"},      {"X-V2.4.0.OS.lod", 1, nullptr},
        {"X-V2.4.0.OS.lod", 2, "2.4.0.0"},    {"X-V3.0.0.MFW.lod", 12, "3.0.0.0"},
        {"X-V3.0.0.M2FW.lod", 13, "3.0.0.0"}, {"X-V3.0.0.M2FW.lod", 12, nullptr},
        {"X-V2.4.0.fw.lod", 1, nullptr},      {"X-V2.4.0.FW.LOD", 1, nullptr},
        {"X-2.4.0.FW.lod", 1, nullptr},       {"lod", 1, nullptr},
        {"X-V2.4.0.FW.lod", 8, nullptr},
    };
    for (const auto &c : cases) {
        const CVersion expected = c.version ? V(c.version) : CVersion();
        EXPECT_EQ(ParseFirmwareFileVersion(QLatin1String(c.name), c.kind), expected) << c.name << " " << c.kind;
    }
}

TEST(UpdateNamesTest, RangeFileKeysInAnyCaseAndOrder)
{
    // Keys match in any case and order, with LF or CRLF lines, a blank after the colon and other
    // lines around them.
    for (const char *text : {"MinVersion: 2.2.0\r\nMAXVERSION:2.4.1", "MAXVERSION:2.4.1\r\nMinVersion: 2.2.0\r\n",
                             "intro\nminversion:2.2.0\nother\nmaxversion:2.4.1\n"}) {
        const SVersionRange range = ParseVersionRange(QByteArrayView(text));
        EXPECT_TRUE(range.valid) << text;
        EXPECT_EQ(range.minimum, V("2.2.0.0")) << text;
        EXPECT_EQ(range.maximum, V("2.4.1.0")) << text;
    }
    // Both bounds must be present and readable.
    EXPECT_FALSE(ParseVersionRange("minversion:2.2.0\r\n").valid);
    EXPECT_FALSE(ParseVersionRange("maxversion:2.2.0").valid);
    EXPECT_FALSE(ParseVersionRange("minversion:junk\nmaxversion:2.4.0").valid);

    // Bounds given the wrong way round are swapped, not refused.
    const SVersionRange swapped = ParseVersionRange("minversion:2.5.0\nmaxversion:2.3.0");
    EXPECT_TRUE(swapped.valid);
    EXPECT_EQ(swapped.minimum, V("2.3.0.0"));
    EXPECT_EQ(swapped.maximum, V("2.5.0.0"));
    // Bytes above 127 are Latin-1 characters, never a broken reading.
    EXPECT_TRUE(ParseVersionRange("\xE4\xFF minversion:1.0.0\nmaxversion:1.0.0").valid);
}

TEST(UpdateNamesTest, OnlyPlainNamesAreUsed)
{
    // Empty names, . and .., either kind of path separator and control characters including DEL
    // are refused; names that only start with dots or hold blanks are accepted.
    for (const char *bad : {"", ".", "..", "a/b", "..\\x.exe", "a\nb", "tab\there", "del\x7f"}) {
        EXPECT_FALSE(IsPlainFileName(QLatin1String(bad))) << bad;
    }
    for (const char *good : {"Setup_V_2_3_1.exe", "..x", "name with blanks.lod"}) {
        EXPECT_TRUE(IsPlainFileName(QLatin1String(good))) << good;
    }
}

TEST(UpdateNamesTest, PatternsMatchInExactCase)
{
    // Matching covers the whole name and is case-sensitive; * takes any run, including none, and ?
    // takes one character. A * in the name itself counts as an ordinary character.
    const struct
    {
        const char *name;
        const char *pattern;
        bool match;
    } cases[] = {
        {"a.lod", "*.lod", true},
        {"a.LOD", "*.lod", false},
        {".lod", "*.lod", true},
        {"a.lod.x", "*.lod", false},
        {"x", "*", true},
        {"Kardometer Vada.txt", "Kardometer Vada.txt", true},
        {"kardometer vada.txt", "Kardometer Vada.txt", false},
        {"ab", "a?", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"*x", "*", true},
        {"*x.lod", "*.lod", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MatchesPattern(QLatin1String(c.name), QLatin1String(c.pattern)), c.match)
            << c.name << " " << c.pattern;
    }
}

TEST(FtpListingTest, MlsdGivesFilesWithTheirSizes)
{
    // Only lines whose type is file, in any case, with a size of digits that fits 64 bits are
    // kept. The name is everything after the first blank, so double blanks stay. Lines without a
    // blank, folders, symlinks and sizes above 18446744073709551615 are dropped.
    const QByteArray answer = "type=cdir;perm=el; .\r\n"
                              "type=pdir;perm=el; ..\r\n"
                              "type=dir;size=4096; sub\r\n"
                              "type=file;size=1000003;modify=20240101000000; Setup_V_2_5_0.exe\r\n"
                              "Type=File;Size=5; with  two blanks.txt\n"
                              "type=file; nosize\r\n"
                              "type=file;size=12x; badsize\r\n"
                              "type=file;size=99999999999999999999999; huge\r\n"
                              "noblank\r\n"
                              "type=OS.unix=symlink;size=3; link\r\n"
                              "type=file;size=18446744073709551615; max\r\n";
    const std::vector<SFtpEntry> expected{
        {QStringLiteral("Setup_V_2_5_0.exe"), 1000003},
        {QStringLiteral("with  two blanks.txt"), 5},
        {QStringLiteral("max"), 18446744073709551615ull},
    };
    // Entries keep the order of the answer.
    EXPECT_EQ(ParseMlsdListing(answer), expected);
}

TEST(FtpListingTest, NlstGivesBaseNames)
{
    // Each name is cut to the part after its last slash, and empty lines are dropped.
    EXPECT_EQ(ParseNlstListing("a.lod\r\nsub/b.lod\n\r\n/c.exe"),
              (QStringList{QStringLiteral("a.lod"), QStringLiteral("b.lod"), QStringLiteral("c.exe")}));
    EXPECT_TRUE(ParseNlstListing("").isEmpty());
}

} // namespace
