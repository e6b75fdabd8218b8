/*
 * Checks CKardoDataFileText, which writes a measured object as a semicolon-separated text and
 * reads such texts back, both its own output and texts in the instrument's layout. The fixture
 * pins the process time zone to UTC so that dates convert the same way on every machine. Regional
 * codes 0 to 3 pick the units and tables; other values make the export empty. Import fails,
 * without throwing, on any wrong version line, key, date or missing separator.
 */
#include "KardoSampleObject.h"

#include "drivers/KardoDataFileText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace Device;

namespace {

class KardoDataFileText : public ::testing::Test
{
protected:
    // The existing TZ is saved before being overwritten, and tzset makes the C library read the
    // variable again so the code under test converts times in UTC.
    void SetUp() override
    {
        const char *old = std::getenv("TZ");
        m_hadZone = old != nullptr;
        if (m_hadZone)
            m_oldZone = old;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Restores the saved zone, or removes TZ if there was none, and rereads it so later tests see
    // the original zone.
    void TearDown() override
    {
        if (m_hadZone)
            setenv("TZ", m_oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_oldZone;
};

// Three readings; the second has cover 255 and diameter 0, which the export writes as n/a.
TKardoObject Sample(std::uint8_t regional)
{
    TKardoObject object = KardoSample::Object(regional, 7);
    object.readings = {{1, 35, 12}, {2, 255, 0}, {3, 60, 60}};
    return object;
}

// The last column's 18 dashes plus CRLF are 20 characters, so start lands on the first character
// of the single reading line.
QString Reading(std::uint8_t regional, TKardoMeas meas)
{
    TKardoObject object = Sample(regional);
    object.readings = {meas};
    const QString text = CKardoDataFileText::ExportMeasurements(object);
    const qsizetype start = text.lastIndexOf(QStringLiteral("------------------\r\n")) + 20;
    return text.mid(start);
}

// A hand-written text as the instrument sends it; the readings follow the
// column header.
QString InstrumentText(const char *regional, const char *correction, const QString &rows)
{
    // %1 and %2 fill the regional and correction fields, and rows goes after the separator line;
    // the text states one measurement whatever rows holds.
    return QStringLiteral("Derorarovu+ Data File Version       ;;;'1.0\r\n\r\n"
                          "Instrument Data\r\n"
                          "    Name                            ;;;Derorarovu+\r\n"
                          "    Serial Number                   ;;;DR01\r\n"
                          "    Software Version                ;;;'1.0.7\r\n"
                          "    Hardware Index                  ;;;2\r\n"
                          "    Signature                       ;;;'FF\r\n\r\n"
                          "Settings\r\n"
                          "    Regional                        ;;;%1\r\n"
                          "    Data Storage Mode               ;;;M\r\n"
                          "    Raw Default Bar Diameter [mm]   ;;;'16\r\n"
                          "    Default Bar Diameter            ;;;'#5\r\n"
                          "    Neighboring Bar Correction [in] ;;;'%2\r\n\r\n"
                          "Comment\r\n    \"\"\r\n\r\n\r\n"
                          "Data\r\n"
                          "    Object Number                   ;;;3\r\n"
                          "    Object Name                     ;;;\"A\"\r\n"
                          "    Date                            ;;;'2.3.2021  4:5:6\r\n"
                          "    # of Measurements               ;;;1\r\n\r\n\r\n"
                          "Number            ;Cover [in]        ;Diameter          ;Raw Diameter [mm] \r\n"
                          "------------------;------------------;------------------;------------------\r\n")
               .arg(QString::fromLatin1(regional), QString::fromLatin1(correction)) +
           rows;
}

} // namespace

// Regional 1 writes the default diameter as a # size, the correction as 3.2 and cover in inches;
// regional 0 writes the raw 16 mm diameter and the correction as 80 mm.
TEST_F(KardoDataFileText, SettingsAreWrittenInTheUnitsOfTheRegionalSetting)
{
    const QString inch = CKardoDataFileText::ExportMeasurements(Sample(1));
    EXPECT_TRUE(inch.contains(QStringLiteral("    Default Bar Diameter            ;;;'#5\r\n")));
    EXPECT_TRUE(inch.contains(QStringLiteral("    Neighboring Bar Correction [in] ;;;'3.2\r\n")));
    EXPECT_TRUE(inch.contains(QStringLiteral("Cover [in]")));

    const QString metric = CKardoDataFileText::ExportMeasurements(Sample(0));
    EXPECT_TRUE(metric.contains(QStringLiteral("    Default Bar Diameter [mm]       ;;;'16\r\n")));
    EXPECT_TRUE(metric.contains(QStringLiteral("    Neighboring Bar Correction [mm] ;;;'80\r\n")));
    EXPECT_TRUE(metric.startsWith(QStringLiteral("Derorarovu+ Data File Version       ;;;'1.0\r\n\r\n")));
}

// Each field is padded to 18 characters, with numbers right-aligned in two. Regional 1 writes
// cover 35 mm as 1.38 in (35 / 25.4 = 1.378) and diameter 12 as #4. Regional 2 writes 50 as #16,
// and cover 255 turns all three values into n/a.
TEST_F(KardoDataFileText, ReadingLinesHaveFixedWidthFields)
{
    const struct
    {
        std::uint8_t regional;
        TKardoMeas meas;
        const char *line;
    } cases[] = {
        {0, {1, 35, 12}, " 1                ; 35               ;12                ;12\r\n"},
        {1, {1, 35, 12}, " 1                ;1.38              ;#4                ;12\r\n"},
        {2, {12, 35, 50}, "12                ; 35               ;#16               ;50\r\n"},
        {3, {1, 35, 9}, " 1                ; 35               ; 9                ; 9\r\n"},
        {0, {1, 255, 0}, " 1                ;n/a               ;n/a               ;n/a\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Reading(c.regional, c.meas), QString::fromLatin1(c.line)) << int(c.regional);
}

// Storage mode 255 prints Auto, and time 0 prints the epoch in UTC without leading zeros. The
// instrument name starts the first line, and storage mode 2 or regional 4 makes the export empty.
TEST_F(KardoDataFileText, HeaderStorageModeAndDateFollowTheObject)
{
    TKardoObject object = Sample(0);
    object.info.storageMode = 255;
    object.info.time = 0;
    EXPECT_TRUE(CKardoDataFileText::ExportMeasurements(object).contains(
        QStringLiteral("    Data Storage Mode               ;;;Auto\r\n")));
    EXPECT_TRUE(CKardoDataFileText::ExportMeasurements(object).contains(
        QStringLiteral("    Date                            ;;;'1.1.1970  0:0:0\r\n")));

    object.info.instrumentName = QStringLiteral("KR3000");
    EXPECT_TRUE(CKardoDataFileText::ExportMeasurements(object).startsWith(
        QStringLiteral("KR3000 Data File Version       ;;;'1.0\r\n")));

    object.info.storageMode = 2;
    EXPECT_TRUE(CKardoDataFileText::ExportMeasurements(object).isEmpty());
    object.info.storageMode = 0;
    object.info.regional = 4;
    EXPECT_TRUE(CKardoDataFileText::ExportMeasurements(object).isEmpty());
}

// The tables map raw values to listed sizes: 13 becomes 12 and 48 becomes 50 for regional 0, 7
// becomes 6 and 55 becomes 57 for regional 3, and 61 or regional 4 gives 0. A correction of 0
// prints "-", 49 and 140 print 0.0, and regional 2 prints the raw millimetres.
TEST_F(KardoDataFileText, BarSizesAndCorrectionsComeFromTheTables)
{
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(0, 5), QStringLiteral("5"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(0, 13), QStringLiteral("12"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(0, 48), QStringLiteral("50"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(1, 8), QStringLiteral("2"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(2, 60), QStringLiteral("18"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(3, 7), QStringLiteral("6"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(3, 55), QStringLiteral("57"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(0, 61), QStringLiteral("0"));
    EXPECT_EQ(CKardoDataFileText::FormatDefaultDiameter(4, 16), QStringLiteral("0"));

    EXPECT_EQ(CKardoDataFileText::FormatNeighbourCorrection(1, 0), QStringLiteral("-"));
    EXPECT_EQ(CKardoDataFileText::FormatNeighbourCorrection(1, 49), QStringLiteral("0.0"));
    EXPECT_EQ(CKardoDataFileText::FormatNeighbourCorrection(1, 130), QStringLiteral("5.2"));
    EXPECT_EQ(CKardoDataFileText::FormatNeighbourCorrection(1, 140), QStringLiteral("0.0"));
    EXPECT_EQ(CKardoDataFileText::FormatNeighbourCorrection(2, 80), QStringLiteral("80"));
}

TEST_F(KardoDataFileText, EscapedTextsComeBack)
{
    // With true, & and " become entities without semicolons, a tab becomes &#9, and each line end,
    // CRLF or lone LF, becomes &#13. Unescaping turns &#13 into CRLF, so the lone LF comes back as
    // CRLF.
    const QString text = QStringLiteral("a&b \"q\"\tx\r\ny\nz");
    const QString escaped = CKardoDataFileText::EscapeXml(text, true);
    EXPECT_EQ(escaped, QStringLiteral("a&ampb &quotq&quot&#9x&#13y&#13z"));
    EXPECT_EQ(CKardoDataFileText::EscapeXml(escaped, false), QStringLiteral("a&b \"q\"\tx\r\ny\r\nz"));
}

TEST_F(KardoDataFileText, AWrittenObjectReadsBack)
{
    // Regional codes 0 to 3 must each survive export and import with the object unchanged.
    for (std::uint8_t regional : {0, 1, 2, 3}) {
        TKardoObject object = Sample(regional);
        if (regional == 1)
            object.readings = {{1, 254, 12}, {2, 255, 0}, {3, 60, 60}}; // whole inches in hundredths
        TKardoObject back;
        ASSERT_TRUE(CKardoDataFileText::ImportMeasurements(back, CKardoDataFileText::ExportMeasurements(object)))
            << int(regional);
        EXPECT_EQ(back, object) << int(regional);
    }
}

// A double semicolon in the comment comes back as one, and the object name loses everything from
// its semicolon on. An object without a version still exports but will not import.
TEST_F(KardoDataFileText, TextsLoseWhatTheSeparatorTakes)
{
    TKardoObject object = Sample(0);
    object.info.comment = QStringLiteral("a;;b");
    object.info.objectName = QStringLiteral("left;right");
    TKardoObject back;
    ASSERT_TRUE(CKardoDataFileText::ImportMeasurements(back, CKardoDataFileText::ExportMeasurements(object)));
    EXPECT_EQ(back.info.comment, QStringLiteral("a;b"));
    EXPECT_EQ(back.info.objectName, QStringLiteral("left"));

    object.version = CVersion();
    const QString unversioned = CKardoDataFileText::ExportMeasurements(object);
    EXPECT_FALSE(unversioned.isEmpty());
    EXPECT_FALSE(CKardoDataFileText::ImportMeasurements(back, unversioned));
}

TEST_F(KardoDataFileText, InstrumentTextsAreReadWithTheirSettings)
{
    const QString row = QStringLiteral(" 1                ;1.38              ;#4                ;12\r\n");
    const struct
    {
        const char *regional;
        const char *correction;
        bool ok;
        int regionalValue;
        int correctionValue;
    } cases[] = {
        {"ASTM in", "3.2", true, 1, 80},    {"ASTM INCH", "80", true, 255, 80}, {"ASTM inch", "1.9", true, 1, 0},
        {"ASTM inch", "5.2", true, 1, 130}, {"ASTM inch", "5.3", false, 1, 0},  {"Metric", "150", true, 0, 150},
        {"Metric", "151", false, 0, 0},     {"Metric", "-", true, 0, 0},
    };
    for (const auto &c : cases) {
        TKardoObject object;
        const QString text = InstrumentText(c.regional, c.correction, c.regionalValue == 1 ? row : QString());
        EXPECT_EQ(CKardoDataFileText::ImportMeasurements(object, text), c.ok) << c.regional << " " << c.correction;
        EXPECT_EQ(object.info.regional, c.regionalValue) << c.regional;
        if (c.ok) {
            EXPECT_EQ(object.info.neighbourCorrection, c.correctionValue) << c.correction;
            EXPECT_EQ(object.info.storageMode, 0);
            EXPECT_EQ(object.info.objectNumber, 3);
            EXPECT_EQ(object.info.objectName, QStringLiteral("A"));
        }
    }

    TKardoObject object;
    // The row reads back as cover 35 mm (1.38 in) and diameter 12, and the day-first date 2.3.2021
    // 4:5:6 becomes 1614657906 in UTC.
    ASSERT_TRUE(CKardoDataFileText::ImportMeasurements(object, InstrumentText("ASTM inch", "-", row)));
    EXPECT_EQ(object.readings, (QList<TKardoMeas>{{1, 35, 12}}));
    EXPECT_EQ(object.info.time, 1614657906); // 2 March 2021 04:05:06 UTC
}

TEST_F(KardoDataFileText, ReadingsAreReadUpToTheirLimits)
{
    QString rows;
    // Row numbers use i % 100, so row 100 is numbered 0. Only 99 readings are kept, the last being
    // number 99 with cover 25 mm, rounded from 1.00 in = 25.4 mm.
    for (int i = 1; i <= 120; ++i)
        rows += QStringLiteral("%1                ;1.00              ;#4                ;12\r\n").arg(i % 100, 2);
    TKardoObject object;
    ASSERT_TRUE(CKardoDataFileText::ImportMeasurements(object, InstrumentText("ASTM inch", "-", rows)));
    ASSERT_EQ(object.readings.size(), 99);
    EXPECT_EQ(object.readings.back(), (TKardoMeas{99, 25, 12}));

    // 10.04 in is past what the instrument measures: no value.
    ASSERT_TRUE(CKardoDataFileText::ImportMeasurements(
        object, InstrumentText("ASTM inch", "-", QStringLiteral(" 1 ;10.04 ;#4 ;n/a\r\n"))));
    EXPECT_EQ(object.readings, (QList<TKardoMeas>{{1, 255, 0}}));

    // A cover that is not a number fails the whole import.
    EXPECT_FALSE(CKardoDataFileText::ImportMeasurements(
        object, InstrumentText("ASTM inch", "-", QStringLiteral(" 1 ;x ;#4 ;12\r\n"))));

    // Below zero in inches: what rounds to 0 mm is 0, anything less is
    // unreadable, however far below.
    EXPECT_EQ(CKardoDataFileText::ParseCoverText(1, QStringLiteral("-0.01")), 0);
    EXPECT_EQ(CKardoDataFileText::ParseCoverText(1, QStringLiteral("-1")), -1);
    EXPECT_EQ(CKardoDataFileText::ParseCoverText(1, QStringLiteral("-1e20")), -1);
}

TEST_F(KardoDataFileText, BrokenTextsFailWithoutThrowing)
{
    // Each case changes one thing in an otherwise valid metric text: the instrument name in the
    // version line, version 2.0, a renamed Signature or Object Number key, an impossible date, a
    // negative time, text cut before the column separator, or an empty text.
    const QString good = InstrumentText("Metric", "-", QString());
    const struct
    {
        QString text;
    } cases[] = {
        {QString(good).replace(QStringLiteral("Derorarovu+ Data File Version"),
                               QStringLiteral("KR3000 Data File Version"))},
        {QString(good).replace(QStringLiteral(";;;'1.0\r\n"), QStringLiteral(";;;'2.0\r\n"))},
        {QString(good).replace(QStringLiteral("Signature"), QStringLiteral("Sig"))},
        {QString(good).replace(QStringLiteral("Object Number"), QStringLiteral("Object"))},
        {QString(good).replace(QStringLiteral("2.3.2021  4:5:6"), QStringLiteral("32.13.2020  1:0:0"))},
        {QString(good).replace(QStringLiteral("2.3.2021  4:5:6"), QStringLiteral("0.0.0  -1:-1:-1"))},
        {good.left(good.indexOf(QStringLiteral("-----")))},
        {QString()},
    };
    for (const auto &c : cases) {
        TKardoObject object;
        EXPECT_FALSE(CKardoDataFileText::ImportMeasurements(object, c.text)) << c.text.left(60).toStdString();
    }
}
