/*
 * Checks the CSV helpers one at a time: splitting a value from its unit, appending and writing
 * label/value/unit rows, the placeholders of a fresh cover statistics record, and the CsvFields
 * escaping and number formatting. Each test compares exact text, so tab separators, CR LF endings
 * and rounding are pinned down as well.
 */
#include "CsvTestSupport.h"
#include "data/StatTexts.h"
#include "export/ColData.h"
#include "export/CsvFields.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(CsvRecords, SplitValueUnit)
{
    struct Case
    {
        const char *text, *value, *unit;
    };
    // Only the first space splits: "1 2 3" gives value "1" and unit "2 3", a leading space gives
    // an empty value, and "-" without a space leaves the unit as it was.
    for (const Case &c :
         {Case{"12 mm", "12", "mm"}, Case{"-", "-", "kept"}, Case{" mm", "", "mm"}, Case{"1 2 3", "1", "2 3"}}) {
        SCOPED_TRACE(c.text);
        // The row starts as "old" and "kept" so that each case shows which fields the call
        // overwrites.
        CColData row{QStringLiteral("L"), QStringLiteral("old"), QStringLiteral("kept")};
        SplitValueUnit(row, QString::fromUtf8(c.text));
        EXPECT_EQ(row.value, QString::fromUtf8(c.value));
        EXPECT_EQ(row.unit, QString::fromUtf8(c.unit));
    }
}

TEST(CsvRecords, AppendColDataReturnsTheNewIndex)
{
    CColDataArray rows;
    // An empty array takes index 0; after five appends the sixth returns 5.
    EXPECT_EQ(AppendColData(rows, {}), 0);
    for (int i = 1; i < 5; ++i) {
        AppendColData(rows, {});
    }
    EXPECT_EQ(AppendColData(rows, {QStringLiteral("sixth"), {}, {}}), 5);
    EXPECT_EQ(rows.back().label, QStringLiteral("sixth"));
}

TEST(CsvRecords, SettingsRowsWithAndWithoutUnit)
{
    CColDataArray rows;
    AppendColData(rows, {QStringLiteral("Grid X Spacing"), QStringLiteral("150"), QStringLiteral("mm")});
    AppendColData(rows, {QStringLiteral("Probe Type"), QStringLiteral("Rod"), {}});
    AppendColData(rows, {QStringLiteral("Empty"), {}, {}});
    QString out;
    WriteColData(out, rows);
    // A unit joins the label as " (mm)", a missing unit leaves a trailing space, a tab precedes
    // the value, each row ends CR LF and one more CR LF closes the block.
    EXPECT_EQ(out, QStringLiteral("Grid X Spacing (mm)\t150\r\nProbe Type \tRod\r\nEmpty \t\r\n\r\n"));
}

TEST(CsvRecords, NewStatisticsRecords)
{
    const CCoverStatText dbv;
    // A default-built record holds "-" in every field except the unit, which is empty.
    EXPECT_EQ(
        QStringList({dbv.count, dbv.unit, dbv.mean, dbv.median, dbv.percentBelow, dbv.quantile5, dbv.quantile10,
                     dbv.verdict5, dbv.verdict10}),
        QStringList({QStringLiteral("-"), QString(), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
                     QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));
}

TEST(CsvFields, OutsideTextKeepsRowsWhole)
{
    using CsvFields::OutsideText;
    // Tab becomes "&#9"; CR LF, a lone CR and a lone LF each become a single "&#13", so a field
    // can never break its row.
    EXPECT_EQ(OutsideText(QStringLiteral("a\tb\r\nc\rd\ne")), QStringLiteral("a&#9b&#13c&#13d&#13e"));
    EXPECT_EQ(OutsideText(QStringLiteral("plain; text")), QStringLiteral("plain; text"));
}

TEST(CsvFields, FormulaSafe)
{
    struct Case
    {
        const char *text, *written;
    };
    // A leading =, + or @, or a "-" followed by a non-digit, gets an apostrophe; a lone "-", a
    // negative number, empty text and a later "=" stay unchanged.
    for (const Case &c :
         {Case{"=HYPERLINK(1)", "'=HYPERLINK(1)"}, Case{"+1", "'+1"}, Case{"@SUM(A1)", "'@SUM(A1)"},
          Case{"-cmd", "'-cmd"}, Case{"-", "-"}, Case{"-12", "-12"}, Case{"", ""}, Case{"a=b", "a=b"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CsvFields::FormulaSafe(QString::fromUtf8(c.text)), QString::fromUtf8(c.written));
    }
}

TEST(CsvFields, NumbersIgnoreTheLocaleAndRoundLikePrintf)
{
    QString out;
    CsvFields::AppendFixed(out, 0.125, 2); // exact tie: to even
    out += u' ';
    CsvFields::AppendFixed(out, -0.021992, 3);
    out += u' ';
    CsvFields::AppendInt(out, -1);
    // -0.021992 at three places rounds to "-0.022"; the decimal mark is a dot whatever the locale.
    EXPECT_EQ(out, QStringLiteral("0.12 -0.022 -1"));
    EXPECT_DOUBLE_EQ(CsvFields::ReadNumber(QStringLiteral("29.53")), 29.53);
    EXPECT_EQ(CsvFields::ReadNumber(QStringLiteral("-")), 0.0);
}
