#include "export/ui/ExportTilePage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>

namespace {

// A dialog's page with a check box below it, at the default font and at a
// large one: every label line lies inside its tile, tiles do not overlap,
// and the frames end just above the check box whatever the font.
TEST(ExportTilePageTest, TilesFollowTheirLabelsAndFramesReachTheControlsBelow)
{
    for (const int pixels : {0, 26}) {
        SCOPED_TRACE(pixels);
        QWidget dialog;
        QFont font = dialog.font();
        if (pixels > 0) {
            font.setPixelSize(pixels);
            dialog.setFont(font);
        }
        const QFontMetrics metrics(font);
        dialog.resize(900, 40 * metrics.height());
        auto *page = new CExportTilePage(&dialog);
        page->setGeometry(dialog.rect());
        page->SetFrameBottom(200);
        QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        const QString two = QStringLiteral("a separate file for each measurement");
        page->SetGroups({{QStringLiteral("2. Select target"),
                          90,
                          {{5, QStringLiteral("One file only"), picture},
                           {6, two, picture},
                           {7, QStringLiteral("Clipboard"), picture}},
                          {}},
                         {QStringLiteral("Preview"), 60, {}, picture}});
        QRect previewGroup;
        page->SetPreviewPainter([&](QPainter &, const QRect &group) { previewGroup = group; });
        auto *box = new QCheckBox(QStringLiteral("Open file(s) after export"), &dialog);
        const int boxTop = 30 * metrics.height();
        box->setGeometry(10, boxTop, 300, metrics.height() + 4);
        dialog.show();
        const QImage image = page->grab().toImage();

        QRect previous;
        for (const int id : {5, 6, 7}) {
            const QRect tile = page->TileRect(id);
            ASSERT_FALSE(tile.isEmpty());
            EXPECT_GE(tile.height(), std::max(32, metrics.height())) << id;
            EXPECT_FALSE(tile.intersects(previous)) << id;
            previous = tile;
        }
        // The long label takes two lines, and its tile holds both.
        EXPECT_GE(page->TileRect(6).height(), 2 * metrics.height());
        // Only the tiles' white and the label's black inside the tile: no
        // text of a neighbour runs into it, and its own text ends inside.
        const QRect tile = page->TileRect(6);
        int inked = 0;
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            for (int x = tile.left() + 36; x < tile.right(); ++x) {
                inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 0);
        for (int x = tile.left() + 36; x < tile.right(); ++x) {
            EXPECT_GT(qGray(image.pixel(x, tile.bottom() + 1)), 200) << x;
        }

        // The frames end a few pixels above the check box: the frame's
        // border there, the page's face below.
        const int frameX = tile.left() + 10;
        int frameBottom = -1;
        for (int y = tile.bottom(); y < boxTop; ++y) {
            if (image.pixelColor(frameX, y) == QColor(CExportTilePage::BorderColor)) {
                frameBottom = y;
            }
        }
        EXPECT_GE(frameBottom, boxTop - 10);
        EXPECT_LT(frameBottom, boxTop);
        EXPECT_GE(previewGroup.bottom(), boxTop - 12);
    }
}

} // namespace
