/*
 * Draws two parts of a series cell in the grid. CCommentPanel word-wraps the series comment under
 * a bold title as a link, and registers each drawn word as a hot spot. CDeviceInfoPanel draws a
 * right-aligned link whose hover text lists the device's details. Both find their data through
 * FolderOf, and both take a measureOnly pass that only sizes the result without drawing.
 */
#include "grid/CommentPanel.h"

#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "grid/GridCellSeries.h"
#include "platform/StringTable.h"
#include "platform/draw/Dc.h"
#include "resources/StringIds.h"

namespace {

CDeviceData *FolderOf(const CGridCellSeries &cell)
{
    // Gives null when there is no document, no current folder, or the cell's series index is
    // outside 0 to the series count.
    CDeviceDoc *document = cell.Document();
    CDeviceData *folder = document != nullptr ? document->GetCurrentFolder() : nullptr;
    return folder != nullptr && cell.SeriesIndex() >= 0 && cell.SeriesIndex() < folder->GetSeriesCount() ? folder
                                                                                                         : nullptr;
}

// Space, full stop and line feed end a word and are returned as words of their own.
bool IsDelimiter(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('\n');
}

} // namespace

// Returns the run up to a delimiter; the delimiter comes back alone on the next call, and '\r' is
// dropped. For "ab. c" the words are "ab", ".", " ", "c", then an empty word that ends the
// caller's loop.
QString CCommentPanel::NextWord(const QString &text, int &position)
{
    QString word;
    while (position < text.size()) {
        const QChar c = text[position];
        ++position;
        if (c == QLatin1Char('\r')) {
            continue;
        }
        word += c;
        if (IsDelimiter(c)) {
            if (word.size() > 1) {
                // The delimiter is taken back off the word and re-read, so the next call returns
                // it by itself.
                word.chop(1);
                --position;
            }
            break;
        }
    }
    return word;
}

QSize CCommentPanel::Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int width, bool measureOnly)
{
    CDeviceData *folder = FolderOf(cell);
    QString text = folder != nullptr ? folder->GetComment(cell.SeriesIndex()) : QString();
    qsizetype start = 0;
    // Leading blanks are skipped; an empty or blank comment shows the IdsAdd text in its place.
    while (start < text.size() && text[start].isSpace()) {
        ++start;
    }
    text = text.mid(start);
    if (text.isEmpty()) {
        text = LoadResString(IdsAdd);
    }
    const CGridCellSeries::Fonts &fonts = cell.SharedFonts();
    const int margin = cell.Margin();
    const int left = x + margin;
    const int available = width - 2 * margin;
    const int top = y + margin;
    const QString title = LoadResString(IdsComment);
    dc->SelectFont(fonts.bold);
    if (!measureOnly) {
        dc->TextOut(left, top, title);
    }
    // The words start 1.2 title heights below the title.
    const int y0 = top + static_cast<int>(1.2 * dc->GetTextExtent(title).height());
    dc->SelectFont(cell.HoveredCode() == 1 ? fonts.underlined : fonts.normal);
    const COLORREF previous = dc->SetTextColor(cell.LinkColour());
    int dy = 0;
    int dx = 0;
    // In the measure pass nothing is drawn or registered, so only dx and dy advance.
    auto put = [&](const QString &word, int px) {
        if (!measureOnly) {
            dc->TextOut(left + px, y0 + dy, word);
            const QString none;
            cell.HotSpots().AddText(dc, left + px, y0 + dy, word, 0, 0, 1, &none, true);
        }
    };
    int position = 0;
    for (QString word = NextWord(text, position); !word.isEmpty(); word = NextWord(text, position)) {
        const QSize size = dc->GetTextExtent(word);
        const int w = size.width();
        const int h = size.height();
        if (word == QStringLiteral("\n")) {
            dy += h;
            dx = 0;
        } else if (dx + w < available) {
            put(word, dx);
            dx += w;
        } else if (w < available) {
            dy += h;
            put(word, 0);
            dx = w;
        } else {
            // Wider than the panel: broken where the characters overflow.
            int pieceStart = 0;
            // Example: with 100 available, dx at 0 and a five-character word of 30 per character,
            // dx reaches 120 at i = 3, so three characters are put, the line breaks, and the last
            // two go at 0; `i > pieceStart` keeps at least one character per piece.
            int pieceX = dx;
            for (int i = 0; i < word.size(); ++i) {
                const int cw = dc->GetTextExtent(QString(word[i])).width();
                dx += cw;
                if (dx > available && i > pieceStart) {
                    put(word.mid(pieceStart, i - pieceStart), pieceX);
                    dy += h;
                    dx = cw;
                    pieceStart = i;
                    pieceX = 0;
                }
            }
            put(word.mid(pieceStart), pieceX);
        }
    }
    dc->SelectFont(fonts.normal);
    dc->SetTextColor(previous);
    // The height runs from `y` down to the last line, plus one more line and the margin.
    return QSize(width, y0 + dy + dc->GetTextExtent(QStringLiteral("A")).height() + margin - y);
}

QSize CDeviceInfoPanel::Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int width, bool measureOnly)
{
    CDeviceData *folder = FolderOf(cell);
    if (folder == nullptr) {
        return QSize(0, 0);
    }
    const CGridCellSeries::Fonts &fonts = cell.SharedFonts();
    const QString link = LoadResString(IdsDeviceInfo);
    // The measure pass gives the link's width, and a height only when the link must take its own
    // line.
    if (measureOnly) {
        dc->SelectFont(fonts.bold);
        const int title = dc->GetTextExtent(LoadResString(IdsComment)).width();
        dc->SelectFont(fonts.large);
        const QSize size = dc->GetTextExtent(link);
        // Where the title and the link do not both fit on the line, with a
        // margin between them, the link takes the line and the comment goes
        // under it.
        return QSize(size.width(), title + cell.Margin() + size.width() <= width ? 0 : size.height());
    }
    const int i = cell.SeriesIndex();
    const std::pair<StringId, QString> rows[] = {
        {IdsSerialNumber, folder->GetSerialNumber(i)},
        {IdsHardwareRevision, folder->GetHardwareRevision(i)},
        {IdsSoftwareVersion, folder->GetSoftwareVersion(i)},
        {IdsOSVersion, folder->GetOsVersion(i)},
        {IdsProbeType, folder->GetProbeType(i)},
        {IdsProbeSerialNumber, folder->GetProbeSerialNumber(i)},
    };
    QString body;
    for (const auto &[id, value] : rows) {
        // Each row becomes "label:  value" and a line end, to be shown as the link's hover text.
        body += QStringLiteral("%1:  %2\n").arg(LoadResString(id), value);
    }
    // With right alignment the link ends at `x`, so its hot rectangle spans from x minus its width
    // to x.
    const unsigned align = dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->SelectFont(cell.HoveredCode() == 7 ? fonts.largeUnderlined : fonts.large);
    const COLORREF previous = dc->SetTextColor(cell.LinkColour());
    const int top = y + cell.Margin();
    dc->TextOut(x, top, link);
    const QSize size = dc->GetTextExtent(link);
    const CRect area(x - size.width(), top, x, top + size.height());
    cell.SetHotRect(&area, folder->GetProductName(i), body);
    cell.HotSpots().Add(area, 0, 7, 7, nullptr, true);
    dc->SetTextAlign(align);
    dc->SetTextColor(previous);
    // The draw pass adds no size of its own.
    return QSize(0, 0);
}
