/*
 * Checks the header written before each series. It covers the version line taken from the version
 * source, the device rows, and the file data: path, local date and time, and comment. It also
 * checks that tabs, line breaks, quotes and ampersands in outside texts are escaped, and that a
 * leading formula character is disarmed. The fixture sets TZ to Europe/Berlin so that timestamps
 * print in that local time, and sets it to UTC again afterwards.
 */
#include "CsvTestSupport.h"

#include "export/CsvExportCovermeter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace CsvTest;

namespace {

class CsvHeader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        folder.folder.SetPath(QStringLiteral("\\Bridge\\"));
    }
    void TearDown() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    QString Header(int index)
    {
        QString text;
        CCsvExportCovermeter(folder.folder.GetSeries(index), false, false).WriteHeader(text, folder.folder, index);
        return text;
    }

    Folder folder;
    // For the fixture's lifetime the version source yields a fixed name and version, so the first
    // header line does not depend on the build.
    const HookSlot<CCsvExportBase::TVersionSource>::Scoped m_version =
        CCsvExportBase::VersionSourceSlot().Override([](QString &name, QString &version) {
            name = QStringLiteral("Kardometer Vada");
            version = QStringLiteral("2, 3, 0, 0");
        });
};

} // namespace

TEST_F(CsvHeader, VersionFileDataAndEscapedComment)
{
    TMeasSeries &series = folder.Add(TMeasSeries::KindCover, QStringLiteral("Deck"));
    // 1457165047 is 2016-03-05 08:04:07 UTC, which is 9:04:07 in Berlin during winter time.
    series.timeStamp = 1457165047;
    series.SetFileComment(QStringLiteral("a\tb\r\nc\"&"));
    const QString text = Header(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Kardometer Vada Version\t2. 3. 0. 0\r\n\r\n"))) << text.toStdString();
    const QStringList lines = Lines(text);
    EXPECT_EQ(lines[2], QStringLiteral("Device Information"));
    EXPECT_EQ(lines[10], QString());
    EXPECT_EQ(lines[11], QStringLiteral("File Data"));
    EXPECT_EQ(lines[12], QStringLiteral("File Name\t\\Bridge\\Deck"));
    EXPECT_EQ(lines[13], QStringLiteral("Date & Time\t2016.3.5\t9:4:7"));
    // A tab becomes &#9 and a CR becomes &#13, while the LF after it is dropped. A quote becomes
    // &quot and an ampersand &amp.
    EXPECT_EQ(lines[14], QStringLiteral("Comment\ta&#9b&#13c&quot&amp"));
    EXPECT_EQ(lines.size(), 17);
}

TEST_F(CsvHeader, OutsideTextsStayOnTheirLineAndAreNoFormulas)
{
    TMeasSeries &series = folder.Add(TMeasSeries::KindCover, QStringLiteral("De\tck\r"));
    series.SetFileComment(QStringLiteral("=cmd|'/c calc'!A1\rnext"));
    series.Cover()->InstrumentInfo().Text(4) = QStringLiteral("+Probe\tType");
    const QStringList lines = Lines(Header(0));
    ASSERT_EQ(lines.size(), 17);
    // Texts starting with + or = get a leading apostrophe, so a spreadsheet does not read them as
    // formulas.
    EXPECT_TRUE(lines.contains(QStringLiteral("Product Name\t'+Probe&#9Type"))) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[12], QStringLiteral("File Name\t\\Bridge\\De&#9ck&#13"));
    EXPECT_EQ(lines[14], QStringLiteral("Comment\t'=cmd|'/c calc'!A1&#13next"));
}

TEST_F(CsvHeader, IndexBeyondTheFolderGivesEmptyInstrumentTexts)
{
    folder.Add(TMeasSeries::KindCover);
    QString text;
    // With index 5 past the folder, the product name stays empty and the time is 0, which prints
    // as 1970.1.1 1:0:0 in Berlin.
    CCsvExportCovermeter(folder.folder.GetSeries(0), false, false).WriteHeader(text, folder.folder, 5);
    const QStringList lines = Lines(text);
    EXPECT_EQ(lines[3], QStringLiteral("Product Name\t"));
    EXPECT_EQ(lines[13], QStringLiteral("Date & Time\t1970.1.1\t1:0:0"));
}
