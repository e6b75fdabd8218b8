// Every graphic view drawn at the default application font and at a larger
// one: its texts grow with the font, and whatever it writes (axes, legends,
// notes, labels of bars and cells) stays inside the view without one text
// running into another.

#include "CorrosionFixture.h"
#include "TextBoxes.h"

#include "platform/draw/FontScale.h"
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "tests/views/CoverViewSupport.h"
#include "views/AreaScanView.h"
#include "views/CorrCumulativeDistView.h"
#include "views/CorrDistributionView.h"
#include "views/CorrosionAreaScan.h"
#include "views/CovermeterStore.h"
#include "views/CrossScanView.h"
#include "views/Kardo6Scheme.h"
#include "views/LineScanView.h"
#include "views/PanZoom.h"
#include "views/SignalView.h"
#include "views/SnapshotStatView.h"
#include "views/SnapshotView.h"
#include "views/StatisticalView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace CoverViewTest;

// Data for every view: four X lines and two Y lines of readings with bars,
// snapshots with diameters, and a corrosion grid.
struct ViewData
{
    ViewData()
    {
        SetLimits(cover, 20, 31, 100, 100);
        for (int line : {0, 1, 2, 3, CoverXLineCount, CoverXLineCount + 1}) {
            for (int p = 0; p <= 360; ++p) {
                TCoverReading r = CoverTest::Reading(1.0f + static_cast<float>(p % 9));
                r.cover = static_cast<std::uint16_t>(150 + p % 200);
                cover.InsertReading(line, p, r);
            }
            // Every 80th position from 20 is overwritten with a bar. For example, p = 20 gives 120
            // + 5 * 20 / 4 = 145, and p = 340 gives 545.
            for (int p = 20; p <= 340; p += 80) {
                *cover.GetReading(line, p) = CoverTest::Bar(static_cast<std::uint16_t>(120 + 5 * p / 4));
            }
        }
        // p += 40 steps before each insert, so the six snapshots sit at positions 40 to 240.
        // Covers are stored times ten, so 18 goes in as 180. largestSnapshotCover is set to the
        // largest of them, 40.
        int p = 0;
        for (const int c : {18, 25, 31, 40, 22, 35}) {
            TSnapshotReading s;
            s.cover = static_cast<std::uint16_t>(c * 10);
            s.diameter = 16;
            cover.InsertSnapshot(0, p += 40, s);
        }
        cover.LiveState().largestSnapshotCover = 40;
        // An 8 by 12 corrosion grid whose values rise with both indices, from -450 at (0, 0) to
        // -450 + 35 * 7 + 12 * 11 = -73 at (7, 11).
        for (int line = 0; line < 8; ++line) {
            for (int x = 0; x < 12; ++x) {
                corrosion.Add(line, x, -450 + 35 * line + 12 * x);
            }
        }
    }

    // coverStore keeps the address of cover. Declaring it after cover means it is built after the
    // data it points at and destroyed before it.
    CCovermeterData cover;
    CCovermeterStore coverStore{&cover};
    CorrosionFixture corrosion;
};

// name labels the trace, keys the default heights and names the saved image. make builds a fresh
// view on the ViewData it is given.
struct ViewCase
{
    const char *name;
    std::function<std::unique_ptr<CBaseView>(ViewData &)> make;
};

// Every case draws limited to its data. A mode of -1 keeps the view's own display mode.
template <typename View, typename Store>
std::unique_ptr<CBaseView> Make(Store *store, int mode = -1)
{
    auto view = std::make_unique<View>(store);
    view->SetLimitToData(true);
    if (mode >= 0) {
        view->SetDisplayMode(mode);
    }
    view->Invalidate();
    return view;
}

const ViewCase Cases[] = {
    {"line scan, cover", [](ViewData &d) { return Make<CLineScanView>(&d.coverStore, 0); }},
    {"line scan, diameter", [](ViewData &d) { return Make<CLineScanView>(&d.coverStore, 1); }},
    {"line scan, signal", [](ViewData &d) { return Make<CLineScanView>(&d.coverStore, 2); }},
    {"cross scan", [](ViewData &d) { return Make<CCrossScanView>(&d.coverStore, 0); }},
    {"area scan", [](ViewData &d) { return Make<CAreaScanView>(&d.coverStore); }},
    {"signal", [](ViewData &d) { return Make<CSignalView>(&d.coverStore); }},
    {"snapshots", [](ViewData &d) { return Make<CSnapshotView>(&d.coverStore); }},
    {"snapshot statistics", [](ViewData &d) { return Make<CSnapshotStatView>(&d.coverStore); }},
    {"statistics", [](ViewData &d) { return Make<CStatisticalView>(&d.coverStore); }},
    {"potential map", [](ViewData &d) { return Make<CorrosionAreaScan>(d.corrosion.store.get()); }},
    {"potential distribution", [](ViewData &d) { return Make<CCorrDistributionView>(d.corrosion.store.get()); }},
    {"cumulative distribution", [](ViewData &d) { return Make<CCorrCumulativeDistView>(d.corrosion.store.get()); }},
    {"empty snapshots",
     [](ViewData &) {
         // These are static because the empty case takes nothing from ViewData, yet the store must
         // outlive the view it returns. Both font passes share this one empty data set.
         static CCovermeterData none;
         static CCovermeterStore noneStore{&none};
         return Make<CSnapshotView>(&noneStore);
     }},
};

// Restores the previous application font when it leaves scope. This also happens when an ASSERT
// ends the test early, so later tests start from the original font.
class ScopedAppFont
{
public:
    explicit ScopedAppFont(double points) : m_old(QApplication::font())
    {
        QFont font = m_old;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~ScopedAppFont() { QApplication::setFont(m_old); }

private:
    QFont m_old;
};

// The view as the series cell shows it: the panel grows with the font.
CRect ViewRect()
{
    // Only the height follows the font. The width stays 860, so larger text has to fit by layout
    // rather than by a wider panel.
    return CRect(20, 30, 20 + 860, 30 + ScaledPixels(250));
}

// Draws the view twice (the first draw lays it out, as in the list) and
// returns the texts of the second.
std::vector<DcCall> Texts(CBaseView &view, RecordingDc &dc)
{
    // Both draws use the same rectangle, and Clear between them leaves only the second draw's
    // calls. Empty strings are skipped, so they take part in neither the inside check nor the
    // overlap check.
    const CRect r = ViewRect();
    view.Draw(&dc, r.left, r.top, r.right, r.bottom);
    dc.Clear();
    view.Draw(&dc, r.left, r.top, r.right, r.bottom);
    std::vector<DcCall> texts;
    for (const DcCall &c : dc.Calls()) {
        if ((c.op == QStringLiteral("TextOut") || c.op == QStringLiteral("DrawText")) && !c.text.isEmpty()) {
            texts.push_back(c);
        }
    }
    return texts;
}

// The view drawn on an image, kept where KV_VIEW_PNG names a folder.
void SaveForALook(const ViewCase &c, double points)
{
    // Without the variable, nothing is drawn or written. With it, 14 pt and "line scan, cover"
    // give font14-line-scan-cover.png. The image is 20 pixels larger than the view rectangle's
    // right and bottom, so any text drawn past the view shows on the dark grey margin.
    if (std::getenv("KV_VIEW_PNG") == nullptr) {
        return;
    }
    ViewData data;
    const std::unique_ptr<CBaseView> view = c.make(data);
    const CRect r = ViewRect();
    QImage image(r.right + 20, r.bottom + 20, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    QtDc dc(image);
    view->Draw(&dc, r.left, r.top, r.right, r.bottom);
    view->Draw(&dc, r.left, r.top, r.right, r.bottom);
    QString name = QStringLiteral("font%1-%2.png").arg(points).arg(QString::fromUtf8(c.name));
    name.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
    SaveForViewing(image, name.toUtf8().constData());
}

// Uses the same argument slots as TextBoxes: 2 to 5 for TextOut and 4 to 7 for DrawText.
CRect Cell(const DcCall &c)
{
    return c.op == QStringLiteral("TextOut") ? CRect(c.args[2], c.args[3], c.args[4], c.args[5])
                                             : CRect(c.args[4], c.args[5], c.args[6], c.args[7]);
}

TEST(ViewFontScale, TextsGrowWithTheApplicationFontAndStayInsideTheView)
{
    GetColorScheme()->SetDark(true);
    BuildColorSchemeBrushes();
    constexpr double Large = 14.0;
    std::map<std::string, std::set<int>> defaultHeights;
    // The 9 pt pass runs first and fills defaultHeights, which the 14 pt pass reads. In the other
    // order, the growth check would compare against empty sets.
    for (const double points : {9.0, Large}) {
        const ScopedAppFont font(points);
        for (const ViewCase &c : Cases) {
            SCOPED_TRACE(std::string(c.name) + (points == Large ? " at 14 pt" : " at 9 pt"));
            ViewData data;
            const std::unique_ptr<CBaseView> view = c.make(data);
            // With the Font metric, the recorded text cells and pixel heights follow the
            // application font set above.
            RecordingDc dc(RecordingDc::Metric::Font);
            const std::vector<DcCall> texts = Texts(*view, dc);
            // Every case must write some text. A failing ASSERT ends the whole test here, and
            // ScopedAppFont still restores the font.
            ASSERT_FALSE(texts.empty());
            const CRect inside = ViewRect();
            std::set<int> heights;
            std::vector<TextBox> boxes;
            for (const DcCall &t : texts) {
                heights.insert(t.state.font.PixelHeight());
                const CRect cell = Cell(t);
                EXPECT_TRUE(cell.left >= inside.left && cell.top >= inside.top && cell.right <= inside.right &&
                            cell.bottom <= inside.bottom)
                    << t.text.toStdString() << " at " << cell.left << "," << cell.top << " " << cell.right << ","
                    << cell.bottom;
                boxes.push_back({t.text, cell});
            }
            // Compared as a string so that a failure prints the two overlapping texts.
            EXPECT_EQ(FirstOverlap(boxes).toStdString(), "");
            SaveForALook(c, points);
            if (points != Large) {
                defaultHeights[c.name] = heights;
                continue;
            }
            // Each font the view wrote in, grown by the ratio of the fonts.
            std::set<int> expected;
            // Each default height is scaled by 14 / 9 and rounded: 12 pixels gives 18.67, so 19.
            // The sets must match exactly, so every size the view uses has to grow and no new size
            // may appear.
            for (const int h : defaultHeights[c.name]) {
                expected.insert(static_cast<int>(std::lround(h * Large / 9.0)));
            }
            EXPECT_EQ(heights, expected);
        }
    }
}

// The legend title of the scans answers a press where it is drawn, at
// either font: it is handled and starts no pan.
TEST(ViewFontScale, TheLegendTitleAnswersWhereItIsDrawn)
{
    // At both fonts the press lands on the centre of the "Cover (mm):" cell from the second draw.
    // A 100-pixel drag to the left must leave the view's left X unchanged, so the title's hit area
    // has to move with the place where it is drawn.
    for (const double points : {9.0, 14.0}) {
        SCOPED_TRACE(points);
        const ScopedAppFont font(points);
        ViewData data;
        CLineScanView view(&data.coverStore);
        view.SetLimitToData(false);
        RecordingDc dc(RecordingDc::Metric::Font);
        const std::vector<DcCall> texts = Texts(view, dc);
        const QString title = QStringLiteral("Cover (mm):");
        const auto it = std::find_if(texts.begin(), texts.end(), [&](const DcCall &c) { return c.text == title; });
        ASSERT_NE(it, texts.end());
        const CRect cell = Cell(*it);
        const int x = (cell.left + cell.right) / 2;
        const int y = (cell.top + cell.bottom) / 2;
        double from = 0, to = 0;
        view.PanZoom()->GetViewX(&from, &to);
        EXPECT_TRUE(view.OnMouseDown(x, y));
        view.OnMouseMove(x - 100, y);
        view.OnMouseUp(0, 0, x - 100, y);
        double after = 0, afterTo = 0;
        view.PanZoom()->GetViewX(&after, &afterTo);
        EXPECT_EQ(after, from);
    }
}

} // namespace
