/*
 * Checks how CVersion turns version texts into one 64-bit number, and how it orders and prints
 * that number. Also checks how CFileVersionInfo fills its fixed record and its texts, both from
 * the running executable and from JSON language packs. Each pack is written to a fresh temporary
 * file by WritePack and read back with ReadFile or ReadModule. A failing read is checked after a
 * successful ReadModule, so it must clear what was read before.
 */
#include "streams/FileVersionInfo.h"
#include "streams/Version.h"

#include "streams/BuildVersion.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(Version, ParsesTextsAsTheStoredNumbersExpect)
{
    // Two fields fill the high and low 32 bits, three or four fields fill 16-bit words from the
    // top, and a single field is the whole value; a field out of range, a sign or no leading digit
    // gives 0. For "1.70000", 70000 is 0x11170, so the value is 0x0000000100011170; "1.2.3.4.5"
    // keeps its first four fields.
    const struct
    {
        const char16_t *text;
        std::uint64_t value;
    } cases[] = {
        {u"2.2", 0x0000000200000002},
        {u"1.70000", 0x0000000100011170},
        {u"4294967295.4294967295", 0xFFFFFFFFFFFFFFFF},
        {u"4294967296.1", 0},
        {u"-1.2", 0},
        {u"2.2.0.0", 0x0002000200000000},
        {u"2,2,0,0", 0x0002000200000000},
        {u"2. 2. 0. 0", 0x0002000200000000},
        {u"1.2.3", 0x0001000200030000},
        {u"1.2.3.4.5", 0x0001000200030004},
        {u"1.2.3.65536", 0},
        {u"1.-2.3.4", 0},
        {u"", 0},
        {u"abc", 0},
        {u"7", 7},
        {u"7abc", 7},
        {u"1234567890123456789", 1234567890123456789},
        {u"12345678901234567890", 0},   // longer than 19 characters
        {u"1.99999999999999999999", 0}, // a field beyond 64 bits is no number
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(CVersion(text).Value(), c.value) << text.toStdString();
    }
}

TEST(Version, ComparesAsUnsignedNumbersHighHalfFirst)
{
    EXPECT_LT(CVersion(QStringLiteral("2.2")), CVersion(QStringLiteral("2.2.0.0")));
    EXPECT_GT(CVersion(QStringLiteral("1.0.0.0")), CVersion(QStringLiteral("0.65535.65535.65535")));
    // "65535.0.0.0" is 0xFFFF000000000000, which is negative when read as signed, so this holds
    // only under an unsigned comparison.
    EXPECT_GT(CVersion(QStringLiteral("65535.0.0.0")), CVersion(QStringLiteral("1.0.0.0")));
    EXPECT_EQ(CVersion(QStringLiteral("2.3")), CVersion::FromValue(0x0000000200000003));
    EXPECT_NE(CVersion(QStringLiteral("2.3")), CVersion(QStringLiteral("2.3.0.0")));
}

TEST(Version, PrintsEachKindAndExtractsParts)
{
    const CVersion v(QStringLiteral("1.2.3"));
    EXPECT_EQ(v.ToString(4), QStringLiteral("1.2.3.0"));
    EXPECT_EQ(v.ToString(3), QStringLiteral("1.2.3"));
    // In two-field form 0x0001000200030000 splits into 0x00010002 = 65538 and 0x00030000 = 196608.
    EXPECT_EQ(v.ToString(2), QStringLiteral("65538.196608"));
    EXPECT_EQ(CVersion(QStringLiteral("2.2")).ToString(2), QStringLiteral("2.2"));
    // The one-field form prints the value as signed: 0xFFFF000000000000 is -2^48.
    EXPECT_EQ(CVersion(QStringLiteral("65535.0.0.0")).ToString(1), QStringLiteral("-281474976710656"));

    // FromParts takes its fields from the most significant down, and GetPart(0) is that first
    // field; an index outside 0..3 gives 0.
    const CVersion parts = CVersion::FromParts(4, 3, 2, 1);
    EXPECT_EQ(parts, CVersion(QStringLiteral("4.3.2.1")));
    const std::uint16_t expected[] = {4, 3, 2, 1, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(parts.GetPart(i), expected[i]) << i;
    }
    EXPECT_EQ(parts.GetPart(-1), 0);
}

namespace {

// A failed open is reported as a test failure, but the path is still returned.
QString WritePack(const QString &name, const QByteArray &json)
{
    const QString path = QDir(KvTest::NewTempFolder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    return path;
}

} // namespace

TEST(FileVersionInfo, ExecutableRecordComesFromTheBuild)
{
    CFileVersionInfo info;
    // With no path, ReadModule reads the test binary's own record, so the expected values come
    // from the build.
    ASSERT_TRUE(info.ReadModule());
    EXPECT_EQ(info.GetProductName(), QStringLiteral("Kardometer Vada"));
    EXPECT_EQ(info.GetCompanyName(), QStringLiteral("Zevrak"));
    EXPECT_EQ(info.FixedInfo().signature, TFixedFileInfo::Signature);
    // Word 3 is the most significant part of the product version and word 0 the least; word 4 lies
    // outside and gives 0.
    EXPECT_EQ(info.GetProductVersionWord(3), BuildVersion::Major);
    EXPECT_EQ(info.GetProductVersionWord(2), BuildVersion::Minor);
    EXPECT_EQ(info.GetProductVersionWord(1), BuildVersion::Patch);
    EXPECT_EQ(info.GetProductVersionWord(0), BuildVersion::Tweak);
    EXPECT_EQ(info.GetProductVersionWord(4), 0);
    // The text and the fixed words tell the same version.
    const CVersion text(info.GetProductVersion());
    EXPECT_EQ(text, CVersion::FromParts(info.GetProductVersionWord(3), info.GetProductVersionWord(2),
                                        info.GetProductVersionWord(1), info.GetProductVersionWord(0)));
}

TEST(FileVersionInfo, ReadsTheVersionRecordOfALanguagePack)
{
    // OriginalFileName is a number and CompanyName is absent, so both must read back as empty
    // texts.
    const QString path = WritePack(QStringLiteral("Kardometer Vada Deutsch.lang"), R"({
        "version": {"FileVersion": "1.0.0.7", "ProductVersion": "2, 3, 4, 5",
                    "ProductName": "Kardometer Vada", "FileDescription": "Deutsch",
                    "LegalCopyright": "(c) Zevrak", "Comments": "Schweiz", "OriginalFileName": 17},
        "strings": {"1000": "Der Registry-Eintrag konnte nicht geschrieben werden."}})");
    CFileVersionInfo info;
    ASSERT_TRUE(info.ReadFile(path));
    EXPECT_EQ(info.GetFileDescription(), QStringLiteral("Deutsch"));
    EXPECT_EQ(info.GetLegalCopyright(), QStringLiteral("(c) Zevrak"));
    EXPECT_EQ(info.GetComments(), QStringLiteral("Schweiz"));
    EXPECT_EQ(info.GetFileVersion(), QStringLiteral("1.0.0.7"));
    EXPECT_TRUE(info.GetOriginalFileName().isEmpty()); // not a text
    EXPECT_TRUE(info.GetCompanyName().isEmpty());      // missing
    EXPECT_EQ(info.FixedInfo().fileVersionLS, 7u);
    const int words[] = {info.GetProductVersionWord(3), info.GetProductVersionWord(2), info.GetProductVersionWord(1),
                         info.GetProductVersionWord(0)};
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], 3);
    EXPECT_EQ(words[2], 4);
    EXPECT_EQ(words[3], 5);
    // Through the module path too.
    CFileVersionInfo module;
    ASSERT_TRUE(module.ReadModule(path));
    EXPECT_EQ(module.FixedInfo(), info.FixedInfo());
}

TEST(FileVersionInfo, FileWithoutRecordLeavesEverythingEmpty)
{
    const QString noRecord = WritePack(QStringLiteral("a.lang"), R"({"strings": {"1000": "x"}})");
    const QString notJson = WritePack(QStringLiteral("b.lang"), "MZ\x90\x00");
    const QString recordNotObject = WritePack(QStringLiteral("c.lang"), R"({"version": "1.0.0.0"})");
    for (const QString &path : {noRecord, notJson, recordNotObject, noRecord + QStringLiteral(".missing")}) {
        CFileVersionInfo info;
        // Filling the record first shows that a failed ReadFile clears the earlier contents
        // instead of keeping them.
        ASSERT_TRUE(info.ReadModule());
        EXPECT_FALSE(info.ReadFile(path)) << path.toStdString();
        EXPECT_EQ(info.FixedInfo(), TFixedFileInfo{});
        for (int i = 0; i < CFileVersionInfo::TextCount; ++i) {
            EXPECT_TRUE(info.GetText(i).isEmpty()) << CFileVersionInfo::TextName(i).toStdString();
        }
    }
}

TEST(FileVersionInfo, UnparsableVersionTextMatchesNoExecutable)
{
    const QString path = WritePack(QStringLiteral("x.lang"),
                                   R"({"version": {"ProductVersion": "1.0.beta", "FileVersion": "1.2.3.4.5"}})");
    CFileVersionInfo info;
    // ReadFile still succeeds: the texts stay as written while the fixed version words stay 0,
    // even for "1.2.3.4.5", whose first four fields CVersion alone accepts.
    ASSERT_TRUE(info.ReadFile(path));
    EXPECT_EQ(info.GetProductVersion(), QStringLiteral("1.0.beta"));
    EXPECT_EQ(info.GetProductVersionWord(3), 0);
    EXPECT_EQ(info.GetProductVersionWord(2), 0);
    EXPECT_EQ(info.FixedInfo().fileVersionMS, 0u);
}
