/*
 * Implements the state-keeping half of the device context: setters swap values into m_state and
 * return the old ones, SaveDC and RestoreDC copy whole states onto and off a stack, and changes of
 * clip or origin are reported through StateChanged. Drawing calls check their arguments and the
 * selected pen, normalise rectangles and mask colours to 24 bits before handing off to the virtual
 * Do* operations. Text placement is worked out here (alignment offsets, DrawText line breaking and
 * positions, turned text boxes), so back ends only render lines already placed.
 */
#include "platform/draw/Dc.h"

#include <algorithm>
#include <climits>
#include <utility>

DcPen Dc::SelectPen(const DcPen &pen)
{
    return std::exchange(m_state.pen, pen);
}

DcBrush Dc::SelectBrush(const DcBrush &brush)
{
    return std::exchange(m_state.brush, brush);
}

DcFont Dc::SelectFont(const DcFont &font)
{
    return std::exchange(m_state.font, font);
}

COLORREF Dc::SetTextColor(COLORREF color)
{
    return std::exchange(m_state.textColor, color & 0xFFFFFFu);
}

COLORREF Dc::SetBkColor(COLORREF color)
{
    return std::exchange(m_state.bkColor, color & 0xFFFFFFu);
}

int Dc::SetBkMode(int mode)
{
    // Any mode other than TRANSPARENT is stored as OPAQUE, so the state holds one of the two.
    return std::exchange(m_state.bkMode, mode == TRANSPARENT ? TRANSPARENT : OPAQUE);
}

unsigned Dc::SetTextAlign(unsigned align)
{
    return std::exchange(m_state.textAlign, align);
}

int Dc::SaveDC()
{
    m_saved.push_back(m_state);
    // The level is the stack depth after the push, so the first save is level 1.
    return static_cast<int>(m_saved.size());
}

bool Dc::RestoreDC(int level)
{
    if (level < 0) {
        // Negative levels count back from the top: with three saved states, -1 becomes 3 and -3
        // becomes 1.
        level = static_cast<int>(m_saved.size()) + 1 + level;
    }
    if (level < 1 || level > static_cast<int>(m_saved.size())) {
        return false;
    }
    const DcState old = m_state;
    m_state = m_saved[static_cast<std::size_t>(level - 1)];
    // The restored entry and all later ones are dropped; restoring level 2 of 3 leaves one saved
    // state.
    m_saved.resize(static_cast<std::size_t>(level - 1));
    // StateChanged is called only when clip or origin differ, the two parts it reports.
    if (old.clip != m_state.clip || old.origin != m_state.origin) {
        StateChanged();
    }
    return true;
}

void Dc::SelectClipRect(const std::optional<CRect> &clip)
{
    m_state.clip = clip;
    if (m_state.clip) {
        // Swapped corners are normalised so later intersections and emptiness tests work.
        m_state.clip->NormalizeRect();
    }
    StateChanged();
}

void Dc::IntersectClipRect(const CRect &logical)
{
    // The clip is held in device coordinates, so the logical rectangle is shifted by the origin
    // first; with no clip yet, it becomes the clip.
    CRect r = LPtoDP(logical);
    r.NormalizeRect();
    m_state.clip = m_state.clip ? m_state.clip->Intersect(r) : r;
    StateChanged();
}

QPoint Dc::SetWindowOrg(int x, int y)
{
    const QPoint old = std::exchange(m_state.origin, QPoint(x, y));
    StateChanged();
    return old;
}

CRect Dc::LPtoDP(CRect r) const
{
    r.OffsetRect(-m_state.origin.x(), -m_state.origin.y());
    return r;
}

QPoint Dc::MoveTo(int x, int y)
{
    return std::exchange(m_state.position, QPoint(x, y));
}

void Dc::LineTo(int x, int y)
{
    // The position advances even when the null pen skips drawing, so the next LineTo continues
    // from here.
    const QPoint from = std::exchange(m_state.position, QPoint(x, y));
    if (!m_state.pen.IsNull()) {
        DoLine(from, QPoint(x, y));
    }
}

void Dc::Polyline(const QPoint *points, int count)
{
    // Fewer than two points make no segment; the null pen skips the whole polyline.
    if (points == nullptr || count < 2 || m_state.pen.IsNull()) {
        return;
    }
    DoPolyline(points, count);
}

void Dc::DoPolyline(const QPoint *points, int count)
{
    // Each DoLine leaves out its end point, so a shared vertex is drawn once, by the segment
    // starting there, and the last point not at all.
    for (int i = 1; i < count; ++i) {
        DoLine(points[i - 1], points[i]);
    }
}

void Dc::Polygon(const QPoint *points, int count)
{
    // The selected pen is not checked here; the back end draws with whatever pen and brush are
    // selected.
    if (points == nullptr || count < 2) {
        return;
    }
    DoPolygon(points, count);
}

void Dc::Rectangle(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    // Swapped corners are accepted; zero width or height draws nothing.
    r.NormalizeRect();
    if (r.IsRectEmpty()) {
        return;
    }
    DoRectangle(r);
}

void Dc::Ellipse(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    if (r.IsRectEmpty()) {
        return;
    }
    DoEllipse(r);
}

void Dc::FillRect(const CRect &r, const DcBrush &brush)
{
    // The brush argument is used, not the selected one; a null brush draws nothing.
    if (!brush.null && !r.IsRectEmpty()) {
        DoFill(r, brush.color);
    }
}

void Dc::FillSolidRect(const CRect &r, COLORREF color)
{
    // The background colour changes even when the rectangle is empty and nothing is filled.
    SetBkColor(color);
    if (!r.IsRectEmpty()) {
        DoFill(r, color & 0xFFFFFFu);
    }
}

void Dc::GradientFillH(const CRect &r, COLORREF left, COLORREF right)
{
    if (!r.IsRectEmpty()) {
        DoGradientH(r, left & 0xFFFFFFu, right & 0xFFFFFFu);
    }
}

void Dc::GradientFillTriangle(const DcVertex &a, const DcVertex &b, const DcVertex &c)
{
    DoGradientTriangle(a, b, c);
}

Dc::TextLine Dc::AlignedLine(const QString &text) const
{
    TextLine line;
    line.text = text;
    line.width = MeasureText(m_state.font, text).width();
    const DcTextMetrics m = FontMetrics(m_state.font);
    const unsigned align = m_state.textAlign;
    // TA_CENTER contains the TA_RIGHT bit, so it is tested as a whole mask first; TA_BASELINE
    // likewise contains TA_BOTTOM. A 40-pixel line centred gets offset x -20.
    if ((align & TA_CENTER) == TA_CENTER) {
        line.offset.setX(-line.width / 2);
    } else if (align & TA_RIGHT) {
        line.offset.setX(-line.width);
    }
    if ((align & TA_BASELINE) == TA_BASELINE) {
        // Lifting the cell by the ascent puts the baseline on y.
        line.offset.setY(-m.ascent);
    } else if (align & TA_BOTTOM) {
        line.offset.setY(-m.height);
    }
    return line;
}

void Dc::TextOut(int x, int y, const QString &text)
{
    DoTextOut(QPoint(x, y), AlignedLine(text));
}

CRect Dc::TextOutBox(int x, int y, const QString &text) const
{
    // Uses the same alignment and escapement as TextOut, so the box matches what TextOut draws.
    return TextCell(QPoint(x, y), AlignedLine(text), FontMetrics(m_state.font).height, m_state.font.escapement);
}

std::vector<QString> Dc::TextLines(const QString &text, unsigned format, int width) const
{
    QString plain;
    if (format & DT_NOPREFIX) {
        plain = text;
    } else {
        // "&&" shows one ampersand; a single one only marks a mnemonic.
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A trailing single '&' is kept as there is nothing after it; "&x" becomes "x" and
            // "&&" becomes "&".
            if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
                ++i;
            }
            plain += text[i];
        }
    }
    std::vector<QString> lines;
    if (format & DT_SINGLELINE) {
        // Single-line mode drops line breaks rather than turning them into spaces.
        plain.remove(QLatin1Char('\r'));
        plain.remove(QLatin1Char('\n'));
        lines.push_back(plain);
        return lines;
    }
    const QStringList raw = plain.split(QLatin1Char('\n'));
    for (QString line : raw) {
        // CR LF endings are handled by splitting on LF and chopping a trailing CR.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (!(format & DT_WORDBREAK) || MeasureText(m_state.font, line).width() <= width) {
            lines.push_back(line);
            continue;
        }
        // Breaks only between words; a word wider than the rectangle keeps
        // a line of its own.
        const QStringList words = line.split(QLatin1Char(' '));
        QString current;
        for (const QString &word : words) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // Words are split on single spaces, so doubled spaces yield empty words that are
            // joined back with their space.
            if (!current.isEmpty() && MeasureText(m_state.font, candidate).width() > width) {
                lines.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
        }
        // The last gathered line is always kept, even when empty.
        lines.push_back(current);
    }
    return lines;
}

int Dc::DrawText(const QString &text, CRect *rect, unsigned format)
{
    if (rect == nullptr) {
        return 0;
    }
    const DcTextMetrics m = FontMetrics(m_state.font);
    // Computed in 64 bits and clamped, so a reversed rectangle gives width 0 and a huge one
    // INT_MAX instead of overflowing.
    const int width = static_cast<int>(std::clamp<long long>(0LL + rect->right - rect->left, 0, INT_MAX));
    const std::vector<QString> texts = TextLines(text, format, width);
    std::vector<TextLine> lines;
    int widest = 0;
    for (const QString &t : texts) {
        TextLine line;
        line.text = t;
        line.width = MeasureText(m_state.font, t).width();
        widest = std::max(widest, line.width);
        lines.push_back(line);
    }
    // Each line takes the full font height: three lines of height 14 give 42.
    const int total = m.height * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        // Left and top stay; the rectangle is fitted to the widest line, shrinking or growing.
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            // Top 0, bottom 20, font height 12 gives y 4; the 64-bit sum cannot overflow.
            y = static_cast<int>((0LL + rect->top + rect->bottom - m.height) / 2);
        } else if (format & DT_BOTTOM) {
            y = rect->bottom - m.height;
        }
    }
    for (TextLine &line : lines) {
        int x = rect->left;
        if (format & DT_CENTER) {
            // Centring uses each line's own width, so lines of different widths are centred
            // separately.
            x = static_cast<int>((0LL + rect->left + rect->right - line.width) / 2);
        } else if (format & DT_RIGHT) {
            x = rect->right - line.width;
        }
        line.offset = QPoint(x, y);
        y += m.height;
    }
    // A turned font turns the text around the rectangle's top-left corner,
    // as for TextOut.
    QPoint ref(0, 0);
    // For turned fonts the offsets become relative to the top-left corner, the rotation reference;
    // unturned text keeps absolute offsets with ref (0, 0).
    if (m_state.font.escapement % 3600 != 0) {
        ref = QPoint(rect->left, rect->top);
        for (TextLine &line : lines) {
            line.offset -= ref;
        }
    }
    // Clipping to the rectangle is on unless DT_NOCLIP; the unprocessed text is passed along with
    // the placed lines.
    DoDrawText(text, *rect, format, ref, lines, !(format & DT_NOCLIP));
    return total;
}

QSize Dc::GetTextExtent(const QString &text) const
{
    return MeasureText(m_state.font, text);
}

DcTextMetrics Dc::GetTextMetrics() const
{
    return FontMetrics(m_state.font);
}

void Dc::DrawImage(int x, int y, const QImage &image)
{
    if (!image.isNull()) {
        DoImage(CRect(x, y, x + image.width(), y + image.height()), image);
    }
}

void Dc::StretchImage(const CRect &target, const QImage &image, const CRect &source)
{
    CRect t = target;
    t.NormalizeRect();
    // The source is cut to the image's bounds first, so one running past the edge uses only the
    // overlap.
    const CRect s = source.Intersect(CRect(0, 0, image.width(), image.height()));
    if (image.isNull() || t.IsRectEmpty() || s.IsRectEmpty()) {
        return;
    }
    // A 32-bit picture's part is a view on its own pixels, not a copy.
    const QImage part = image.depth() == 32 ? QImage(image.constBits() + s.top * image.bytesPerLine() + s.left * 4,
                                                     s.Width(), s.Height(), image.bytesPerLine(), image.format())
                                            : image.copy(s.left, s.top, s.Width(), s.Height());
    // Equal sizes skip scaling; the borrowed view stays valid because the caller's image outlives
    // this call.
    if (t.Width() == s.Width() && t.Height() == s.Height()) {
        DoImage(t, part);
        return;
    }
    DoStretchedImage(t, part);
}

void Dc::DoStretchedImage(const CRect &target, const QImage &part)
{
    // Fast transformation picks whole source pixels, never blends them.
    DoImage(target, part.scaled(target.Width(), target.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

CRect Dc::TextCell(QPoint ref, const TextLine &line, int height, int escapement)
{
    const int ox = line.offset.x();
    const int oy = line.offset.y();
    // The escapement is brought into 0..3599 even when negative (-900 becomes 2700), and right
    // angles get exact integer boxes. At 900, ref (100, 100), zero offset, width 40, height 12
    // give (100, 60, 112, 100).
    switch (((escapement % 3600) + 3600) % 3600) {
    case 0: return CRect(ref.x() + ox, ref.y() + oy, ref.x() + ox + line.width, ref.y() + oy + height);
    case 900: // text space (u, v) lands on (x + v, y - u)
        return CRect(ref.x() + oy, ref.y() - ox - line.width, ref.x() + oy + height, ref.y() - ox);
    case 1800: return CRect(ref.x() - ox - line.width, ref.y() - oy - height, ref.x() - ox, ref.y() - oy);
    case 2700: return CRect(ref.x() - oy - height, ref.y() + ox, ref.x() - oy, ref.y() + ox + line.width);
    default: break;
    }
    // Other angles rotate the unturned cell around ref by the negated angle, as y points down, and
    // take the enclosing integer rectangle.
    const QTransform turn = QTransform().translate(ref.x(), ref.y()).rotate(-escapement / 10.0);
    const QRect box = turn.mapRect(QRectF(ox, oy, line.width, height)).toAlignedRect();
    return CRect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
}

QImage Dc::CopyImage(const CRect &) const
{
    // The base version keeps no pixels and returns a null image.
    return QImage();
}
