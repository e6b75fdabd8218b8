/*
 * Draws a series cell's statistics or rebar-spacing box: a title line and up to seven labelled
 * rows, with values in one column or as an X and Y pair. Paint gathers its inputs into a Source
 * and recomputes the table through an IStatTextSource only when the panel has no valid table or
 * the Source, store revision included, differs from the cached one. It then lays out labels and
 * values in the same way for measuring and for drawing. The table holds two columns of seven
 * values each, in the order of the row labels.
 */
#include "grid/StatisticsPanel.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "grid/StatTextSource.h"
#include "platform/StringTable.h"
#include "platform/draw/Dc.h"
#include "resources/StringIds.h"

#include <algorithm>

namespace {

// The cover store's revision wins when both stores exist; a series with neither gives 0.
std::uint64_t StoreRevision(const TMeasSeries &series)
{
    if (const CCovermeterData *cover = series.Cover()) {
        return cover->Revision();
    }
    const CCorrosionData *corrosion = series.Corrosion();
    return corrosion != nullptr ? corrosion->Revision() : 0;
}

} // namespace

// The default factory reads the texts from the series itself through CSeriesStatTextSource.
CStatisticsPanel::CStatisticsPanel(Kind kind)
    : m_kind(kind), m_factory([](const TMeasSeries &series) { return std::make_unique<CSeriesStatTextSource>(series); })
{
}

CStatisticsPanel::~CStatisticsPanel() = default;

void CStatisticsPanel::Fill(const TMeasSeries &series, const Source &source, bool corrosion)
{
    ++m_computations;
    const std::unique_ptr<IStatTextSource> builder = m_factory(series);
    // Both columns are cleared first, so kinds that fill one column leave the other empty, and the
    // verdict colours start as the plain text colour.
    for (Column &column : m_table) {
        column = Column{};
        column.color5 = source.defaultColor;
        column.color10 = source.defaultColor;
    }
    const bool twoColumns = source.columns == 2;
    // Values follow the label rows: row 0 is left empty for the X/Y mark, then count, median,
    // mean, deviation, lowest and highest.
    auto normal = [](Column &column, const auto &texts, const QString &deviation, const QString &lowest,
                     const QString &highest) {
        column.unit = texts.unit;
        column.values = {QString(), texts.count, texts.median, texts.mean, deviation, lowest, highest};
    };
    // Spacing fills one column per selector, i.e. two in a cross-line view.
    if (m_kind == Kind::Spacing) {
        for (int c = 0; c < source.columns; ++c) {
            CSpacingStatText texts;
            builder->GetSpacingStats(source.unit, source.selectors[c], texts);
            normal(m_table[c], texts, texts.deviation, texts.smallest, texts.largest);
        }
    } else if (corrosion || source.snapshot) {
        // Corrosion and snapshot statistics fill only column 0 and return before the X/Y marks, so
        // they always show a single column.
        CCorrosionStatText texts;
        if (corrosion) {
            builder->GetCorrosionStats(source.unit, texts);
        } else {
            builder->GetSnapshotStats(source.unit, texts);
        }
        normal(m_table[0], texts, texts.deviation, texts.smallest, texts.largest);
        return;
    } else if (source.statMode == 1) {
        for (int c = 0; c < source.columns; ++c) {
            CCorrosionStatText texts;
            builder->GetCoverNormalStats(source.unit, source.selectors[c], texts);
            normal(m_table[c], texts, texts.deviation, texts.smallest, texts.largest);
        }
    } else {
        // Otherwise the DBV texts fill the rows: deviation takes the percentage below with its %
        // sign removed, lowest and highest take the two quantiles, and the builder may write the
        // column's verdict colours.
        for (int c = 0; c < source.columns; ++c) {
            CCoverStatText texts;
            Column &column = m_table[c];
            builder->GetCoverDbvStats(source.unit, source.selectors[c], texts, &column.color5, &column.color10);
            normal(column, texts, QString(texts.percentBelow).remove(QLatin1Char('%')), texts.quantile5,
                   texts.quantile10);
        }
    }
    // With two columns, row 0 is marked X and Y; Paint shows that row only where it lets row 0
    // through.
    if (twoColumns) {
        m_table[0].values[0] = QStringLiteral("X");
        m_table[1].values[0] = QStringLiteral("Y");
    }
}

QSize CStatisticsPanel::Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int, bool measureOnly)
{
    CDeviceDoc *document = cell.Document();
    CDeviceData *folder = document != nullptr ? document->GetCurrentFolder() : nullptr;
    const int index = cell.SeriesIndex();
    const TMeasSeries *series = document != nullptr ? document->GetSeries(index) : nullptr;
    // Without a document, a current folder or the series, the panel takes no space.
    if (series == nullptr || folder == nullptr) {
        return QSize(0, 0);
    }
    const bool corrosion = series->IsCorrosion();
    // Corrosion series have no spacing box.
    if (m_kind == Kind::Spacing && corrosion) {
        return QSize(0, 0);
    }
    const CGridCellSeries::Fonts &fonts = cell.SharedFonts();
    const int margin = cell.Margin();
    const int xl = x + margin;
    const CViewInfo *entry = cell.CurrentEntry();
    // The statistics box shows snapshot figures when the current entry carries the snapshot title,
    // or when the series is in mode 0.
    const bool snapshot =
        m_kind == Kind::Statistics &&
        ((entry != nullptr && entry->title == LoadResString(IdsSnapshot)) || series->GetMeasurementMode() == 0);
    const COLORREF defaultColor = dc->GetTextColor();

    Source source;
    source.series = series;
    source.revision = StoreRevision(*series);
    source.unit = folder->GetUnit(index);
    source.statMode = folder->GetStatMode(index);
    source.snapshot = snapshot;
    // Cross-line views get X and Y columns.
    source.columns = cell.IsCrossLineView() ? 2 : 1;
    source.defaultColor = defaultColor;
    // A single-line cover view asks for its current line in both columns; every other case passes
    // -3 and -4 as they stand.
    if (cell.IsSingleLineView() && series->Cover() != nullptr) {
        source.selectors = {series->Cover()->GetCurrentLine(), series->Cover()->GetCurrentLine()};
    } else {
        source.selectors = {-3, -4};
    }
    // Recomputing only for a changed Source keeps repeated paints and measure passes from
    // rebuilding the texts.
    if (!m_valid || !(source == m_source)) {
        Fill(*series, source, corrosion);
        // Computing may leave a mark in the store (the DBV cut); that is
        // part of what was computed, not a change to compute again for.
        source.revision = StoreRevision(*series);
        m_source = source;
        m_valid = true;
    }
    const int n = source.columns;
    // DBV wording applies to cover statistics outside snapshots in stat mode 0, while coverLink
    // adds the mode link to the title.
    const bool dbv = m_kind == Kind::Statistics && !corrosion && !snapshot && source.statMode == 0;
    const bool coverLink = m_kind == Kind::Statistics && !corrosion && !snapshot;

    // Title line.
    const StringId titleId = m_kind == Kind::Spacing ? IdsStatisticsRebarSpacing
                             : corrosion             ? IdsStatisticsCaption
                             : snapshot              ? IdsStatisticsSnapshots
                                                     : IdsStatisticsCovers;
    const QString title = LoadResString(titleId) + QLatin1Char(' ');
    dc->SelectFont(fonts.bold);
    if (!measureOnly) {
        dc->TextOut(xl, y, title);
    }
    const QSize titleSize = dc->GetTextExtent(title);
    int titleLine = titleSize.width();
    // The bracketed link names the current mode and counts toward the title width even when only
    // measuring.
    if (coverLink) {
        const QString link = QStringLiteral("[%1]").arg(LoadResString(source.statMode == 1 ? IdsNormal : IdsDBV));
        titleLine += dc->GetTextExtent(link).width();
        if (!measureOnly) {
            const int linkX = xl + titleSize.width();
            dc->SetTextColor(cell.LinkColour());
            // Hovering code 8, the one this link registers, draws the link underlined.
            if (cell.HoveredCode() == 8) {
                dc->SelectFont(fonts.boldUnderlined);
            }
            dc->TextOut(linkX, y, link);
            cell.HotSpots().AddText(dc, linkX, y, link, 0, 0, 8, nullptr, true);
        }
    }
    const int firstRow = y + static_cast<int>(1.2 * titleSize.height());
    dc->SelectFont(fonts.normal);
    dc->SetTextColor(defaultColor);

    // Labels.
    static constexpr std::array<StringId, 7> kLabels = {IdsScanDirection,     IdsNoReadings, IdsMedian, IdsMean,
                                                        IdsStandardDeviation, IdsLowest,     IdsHighest};
    const bool hasUnit = !m_table[0].unit.isEmpty() || !m_table[1].unit.isEmpty();
    int rowY = firstRow;
    int labelWidth = 0;
    // Row 0 is the scan-direction label, drawn only with two columns.
    for (int r = 0; r < 7; ++r) {
        if (r == 0 && n < 2) {
            continue;
        }
        QString label = LoadResString(kLabels[static_cast<std::size_t>(r)]);
        QString unitPart;
        // Unit suffixes start at row 2, so the scan-direction and count rows have none, and the
        // unit shown is column 0's.
        if (hasUnit && r >= 2) {
            unitPart = QStringLiteral("(%1)").arg(m_table[0].unit);
        }
        // DBV relabels rows 4 to 6, e.g. row 4 becomes F(Cmin) with a (%) unit.
        if (dbv && r >= 4) {
            label = r == 4 ? QStringLiteral("F(Cmin)") : r == 5 ? QStringLiteral("C(5%)") : QStringLiteral("C(10%)");
            if (r == 4 && hasUnit) {
                unitPart = QStringLiteral("(%)");
            }
        }
        const QString text = unitPart.isEmpty() ? label : label + QLatin1Char(' ') + unitPart;
        if (!measureOnly) {
            dc->TextOut(xl, rowY, text);
        }
        const QSize size = dc->GetTextExtent(text);
        rowY += size.height();
        labelWidth = std::max(labelWidth, size.width());
    }

    // Values.
    const int valueX = xl + labelWidth + margin;
    // Only rows 5 and 6 take a column's verdict colours; every other row uses the plain colour.
    auto colorOf = [&](int column, int r) {
        const Column &c = m_table[static_cast<std::size_t>(column)];
        return r == 5 ? c.color5 : r == 6 ? c.color10 : defaultColor;
    };
    int valueY = firstRow;
    int valueWidth = 0;
    for (int r = 0; r < 7; ++r) {
        const QString &first = m_table[0].values[static_cast<std::size_t>(r)];
        const QString &second = m_table[1].values[static_cast<std::size_t>(r)];
        // The statistics box shows the X/Y row only with the mode link and two columns; the
        // spacing box shows it whenever it is filled.
        if (r == 0 && m_kind == Kind::Statistics && !(coverLink && n == 2)) {
            continue;
        }
        // Rows with no value in either column are left out and take no height.
        if (first.isEmpty() && second.isEmpty()) {
            continue;
        }
        QString text;
        if (second.isEmpty()) {
            text = first;
            if (!measureOnly) {
                dc->SetTextColor(colorOf(0, r));
                dc->TextOut(valueX, valueY, first);
            }
        } else {
            // A pair reads e.g. "[12.3, 14.1]", drawn piece by piece so each number keeps its own
            // colour.
            text = QStringLiteral("[%1, %2]").arg(first, second);
            if (!measureOnly) {
                int px = valueX;
                // Each piece is drawn and x moves on by its width, so the pieces join into the
                // measured string.
                auto piece = [&](const QString &s, COLORREF color) {
                    dc->SetTextColor(color);
                    dc->TextOut(px, valueY, s);
                    px += dc->GetTextExtent(s).width();
                };
                piece(QStringLiteral("["), defaultColor);
                piece(first, colorOf(0, r));
                piece(QStringLiteral(", "), colorOf(0, r));
                piece(second, colorOf(1, r));
                piece(QStringLiteral("]"), defaultColor);
            }
        }
        const QSize size = dc->GetTextExtent(text);
        valueWidth = std::max(valueWidth, size.width());
        valueY += size.height();
    }
    dc->SetTextColor(defaultColor);
    // The width is the larger of the label-and-value block and the title line with both margins;
    // the height runs past the last value row plus the margin.
    return QSize(std::max(valueX + valueWidth + margin - x, titleLine + 2 * margin), valueY + margin - y);
}
