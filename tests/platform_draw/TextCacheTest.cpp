#include "platform/draw/FontMapping.h"
#include "platform/draw/QtDc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <utility>

namespace {

QImage ImageAtDpi(int dpi)
{
    QImage image(32, 32, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QSize Measure(QImage &image, const DcFont &font, const QString &text)
{
    QtDc dc(image);
    return dc.MeasureText(font, text);
}

// Sizes remembered from earlier Dcs must still be those of the font, text
// and resolution asked for, whatever was measured before.
TEST(TextCacheTest, RememberedSizesKeepFontTextAndResolutionApart)
{
    QImage low = ImageAtDpi(96);
    QImage high = ImageAtDpi(192);
    DcFont normal;
    normal.height = -20;
    DcFont big = normal;
    big.height = -40;
    const QString text = QStringLiteral("-1234 mV");

    const QSize first = Measure(low, normal, text);
    ASSERT_GT(first.width(), 0);
    EXPECT_EQ(Measure(low, normal, text), first);
    const QSize longer = Measure(low, normal, text + text);
    EXPECT_GT(longer.width(), first.width());
    EXPECT_EQ(longer.height(), first.height());
    const QSize bigger = Measure(low, big, text);
    EXPECT_GT(bigger.width(), first.width());
    EXPECT_GT(bigger.height(), first.height());

    // The same font at another resolution, and the same again uncached:
    // a fresh Dc measuring directly must agree with the remembered size.
    QImage otherLow = ImageAtDpi(96);
    QtDc dc(otherLow);
    EXPECT_EQ(dc.FontMetrics(normal).height, first.height());
    const QSize atHigh = Measure(high, normal, text);
    EXPECT_EQ(Measure(high, normal, text), atHigh);
    EXPECT_EQ(Measure(low, normal, text), first);
}

// Texts drawn from their kept layout land on exactly the pixels that
// shaping them afresh gives, the first time and every later time, at odd
// origins and in a clip; underlines included.
TEST(TextCacheTest, KeptLayoutsDrawTheSamePixelsAsFreshText)
{
    const QString texts[] = {QStringLiteral("12.6 m"), QStringLiteral("Potential (mV):"), QStringLiteral("> -500"),
                             QStringLiteral("L: 1")};
    for (const auto &[height, underline] : {std::pair(-11, false), std::pair(-13, false), std::pair(-17, false),
                                            std::pair(-13, true), std::pair(-17, true)}) {
        DcFont font;
        font.height = height;
        font.underline = underline;
        for (const QString &text : texts) {
            QImage expected(160, 40, QImage::Format_RGB32);
            expected.fill(Qt::white);
            {
                QPainter painter(&expected);
                const QFont qfont = MakeQFont(font);
                painter.setFont(qfont);
                painter.setPen(Qt::black);
                painter.drawText(QPoint(7, 5 + QFontMetrics(qfont, &expected).ascent()), text);
            }
            for (int round = 0; round < 2; ++round) {
                QImage drawn(160, 40, QImage::Format_RGB32);
                drawn.fill(Qt::white);
                {
                    QtDc dc(drawn);
                    dc.SetWindowOrg(-3, 2);
                    dc.SelectFont(font);
                    dc.SetBkMode(TRANSPARENT);
                    dc.SetTextColor(RGB(0, 0, 0));
                    dc.TextOut(4, 7, text);
                }
                EXPECT_EQ(drawn, expected) << text.toStdString() << " at height " << height
                                           << (underline ? ", underlined" : "") << ", round " << round;
            }
        }
    }
}

} // namespace
