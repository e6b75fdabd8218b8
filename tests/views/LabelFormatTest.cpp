/*
 * Checks that LabelFormat::Double fills a printf-style label format with a value just as printf
 * would, and leaves a format it cannot take as given. It also checks that
 * LabelFormat::SetPrecision rewrites only the precision of the numeric specifier.
 */
#include "views/LabelFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(LabelFormatTest, DoubleFormsAsPrintfWritesThem)
{
    struct Case
    {
        const char *format;
        double value;
        const char *text;
    };
    // Halves round as printf rounds them, so 2.5 gives 2 and 3.5 gives 4. A %d takes the value cut
    // to an integer, and only the first specifier is filled. A %s, a lone %, a missing conversion
    // or a 999-digit precision leaves the format unchanged.
    const Case cases[] = {
        {"%0.0lf", 2.5, "2"},
        {"%0.0lf", 3.5, "4"},
        {"%0.1lf", 0.5, "0.5"},
        {"%5.1lf", -1.25, " -1.2"},
        {"%05.1lf", -1.5, "-01.5"},
        {"%-6.2f|", 1, "1.00  |"},
        {"%0.3lf m", 0.005, "0.005 m"},
        {"%+.1lf", 2, "+2.0"},
        {"%0.11lf", 1e-11, "0.00000000001"},
        {"%d%%", 42.9, "42%"},
        {"%5d", -7, "   -7"},
        {"x%sy", 1, "x%sy"},
        {"%0.1lf %0.1lf", 1, "1.0 %0.1lf"},
        {"%0.1lf", std::numeric_limits<double>::infinity(), "inf"},
        {"%", 1, "%"},
        {"%0.1", 1, "%0.1"},
        {"%0.999lf", 1, "%0.999lf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LabelFormat::Double(QString::fromLatin1(c.format), c.value), QString::fromUtf8(c.text)) << c.format;
    }
    EXPECT_EQ(LabelFormat::Int(QStringLiteral("%d*"), -263), QStringLiteral("-263*"));
}

TEST(LabelFormatTest, PrecisionIsReplacedAsANumber)
{
    struct Case
    {
        const char *format;
        int precision;
        const char *result;
    };
    // A format without a precision gains one, so %lf with 2 becomes %.2lf. A literal %% before the
    // specifier is left alone.
    const Case cases[] = {
        {"%0.0lf", 3, "%0.3lf"},  {"%5.0lf", 1, "%5.1lf"}, {"%0.0lf", 11, "%0.11lf"},
        {"%0.10lf", 2, "%0.2lf"}, {"%lf", 2, "%.2lf"},     {"100%% %0.0f", 1, "100%% %0.1f"},
    };
    for (const Case &c : cases) {
        QString format = QString::fromLatin1(c.format);
        LabelFormat::SetPrecision(format, c.precision);
        EXPECT_EQ(format, QString::fromLatin1(c.result)) << c.format;
    }
}

} // namespace
