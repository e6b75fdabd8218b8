/*
 * Paints the export dialogs' tile page by hand and turns mouse and keyboard input into a choice
 * per group. SetGroups supplies the groups and resets every choice; each paint lays the groups out
 * from left to right and records every tile's rectangle in m_areas, which hit tests, hover and
 * TileRect read afterwards. Tile heights, label breaks and frame bottoms are worked out from the
 * font metrics on every paint rather than stored. Clicks, arrow keys and Space all set m_choice
 * for the group and call the click handler, while SetChoice sets the choice without calling it.
 */
#include "export/ui/ExportTilePage.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// Page layout in pixels: Left and Top are the page margins, TileMargin pads a tile above and below
// its content, and FrameTop is where the frames start, above the title boxes.
constexpr int Left = 10;
constexpr int Top = 10;
constexpr int GroupGap = 5; // between one group's right edge and the next
constexpr int TileGap = 4;
constexpr int TileMargin = 7;
constexpr int FrameTop = 7;
constexpr int ControlGap = 6; // between the frames and the controls below them

// Gradient top, gradient bottom and border colour of a tile in one state; PaintTile picks one of
// the three sets below by hover and choice.
struct TTileColours
{
    QRgb top, bottom, border;
};

constexpr TTileColours Hovered{qRgb(245, 250, 253), qRgb(232, 246, 253), qRgb(216, 240, 250)};
constexpr TTileColours Chosen{qRgb(240, 248, 253), qRgb(213, 239, 252), qRgb(153, 222, 253)};
constexpr TTileColours ChosenHovered{qRgb(232, 246, 253), qRgb(197, 232, 250), qRgb(182, 230, 251)};

int WidestCharacter(const QFontMetrics &metrics, const QString &text)
{
    // Starting at 1 keeps the division in LabelLines from ever being by zero, even for an empty
    // label.
    int widest = 1;
    for (const QChar c : text) {
        widest = std::max(widest, metrics.horizontalAdvance(c));
    }
    return widest;
}

} // namespace

CExportTilePage::CExportTilePage(QWidget *parent) : QWidget(parent)
{
    // Mouse tracking delivers moves with no button pressed, which the hover highlight needs;
    // StrongFocus lets both Tab and a click give the page the focus.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CExportTilePage::SetGroups(std::vector<TGroup> groups)
{
    m_groups = std::move(groups);
    // Every group starts with no choice (-1), and m_choice stays exactly as long as m_groups,
    // which the indexing by level elsewhere relies on.
    m_choice.assign(m_groups.size(), -1);
    update();
}

void CExportTilePage::SetFrameBottom(int y)
{
    m_frameBottom = y;
    update();
}

void CExportTilePage::SetPreviewPainter(TPreviewPainter painter)
{
    m_preview = std::move(painter);
    update();
}

void CExportTilePage::SetClickHandler(TClickHandler handler)
{
    m_onClick = std::move(handler);
}

void CExportTilePage::SetChoice(int level, int id)
{
    // A level out of range is ignored; unlike a click, this never calls the click handler.
    if (level >= 0 && static_cast<std::size_t>(level) < m_choice.size()) {
        m_choice[static_cast<std::size_t>(level)] = id;
        update();
    }
}

int CExportTilePage::Choice(int level) const
{
    return level >= 0 && static_cast<std::size_t>(level) < m_choice.size() ? m_choice[static_cast<std::size_t>(level)]
                                                                           : -1;
}

QRect CExportTilePage::TileRect(int id) const
{
    // m_areas is filled during painting, so before the first paint no tile is found.
    for (const TArea &area : m_areas) {
        if (area.id == id) {
            return area.rect;
        }
    }
    return {};
}

std::pair<QString, QString> CExportTilePage::WrapLabel(const QString &label, int perLine)
{
    // A perLine below 1, or a label no longer than it, gives one line and an empty second part.
    if (perLine < 1 || label.size() <= perLine) {
        return {label, {}};
    }
    // The search starts at index perLine - 1, so the first line, its blank included, has at least
    // perLine characters; with perLine 9, "Separate files per series" gives "Separate " and "files
    // per series".
    for (qsizetype i = perLine - 1; i < label.size(); ++i) {
        if (label[i] == u' ') {
            return {label.left(i + 1), label.mid(i + 1)};
        }
    }
    // No blank at or after the count: the line ends at the last blank before
    // it rather than inside a word; only a label of one word breaks hard.
    const qsizetype blank = label.lastIndexOf(u' ', perLine - 1);
    if (blank > 0) {
        return {label.left(blank + 1), label.mid(blank + 1)};
    }
    return {label.left(perLine), label.mid(perLine)};
}

int CExportTilePage::TextWidth(const TGroup &group) const
{
    // Wide enough for the group's title in the bold face too: the widths are
    // set for one font, and a wider one would cut the title.
    QFont bold = font();
    bold.setWeight(QFont::ExtraBold);
    const int title = QFontMetrics(bold).horizontalAdvance(group.title) + 8;
    // For a title 120 pixels wide, title is 128; with a 32-pixel picture the label room is at
    // least 128 - 4 - 32 - 1 = 91, so the group is at least 128 wide.
    return std::max(group.textWidth, title - 4 - GroupPicture(group).width() - 1);
}

const QImage &CExportTilePage::GroupPicture(const TGroup &group)
{
    // A group with tiles takes its width from its first tile's picture only; the preview group
    // takes it from widthPicture.
    return group.tiles.empty() ? group.widthPicture : group.tiles.front().picture;
}

int CExportTilePage::GroupWidth(const TGroup &group) const
{
    // Label room, a 4-pixel gap, the picture and one pixel: one pixel wider than each tile box
    // laid out in paintEvent.
    return TextWidth(group) + 4 + GroupPicture(group).width() + 1;
}

void CExportTilePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = rect();
    // The whole client area is filled first, because WA_OpaquePaintEvent leaves nothing erased
    // beforehand.
    painter.fillRect(client, palette().color(QPalette::Button));
    painter.setPen(QColor(BorderColor));
    painter.drawRect(client.adjusted(0, 0, -1, -1));

    QFont bold = font();
    bold.setWeight(QFont::ExtraBold);
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    const int frameBottom = FrameBottom();
    // The hit areas are rebuilt here, in paint order, and stay as they are until the next paint.
    m_areas.clear();

    int x = Left;
    for (std::size_t level = 0; level < m_groups.size(); ++level) {
        const TGroup &group = m_groups[level];
        const int textWidth = TextWidth(group);
        int width = GroupWidth(group);
        // The preview, last, takes the rest of the page, so that the frames
        // end where the dialog's buttons do.
        if (group.tiles.empty() && level + 1 == m_groups.size()) {
            // With a client 600 wide and the preview starting at x 300, the preview gets at least
            // 600 - 300 - 10 = 290, leaving the same margin on the right as on the left.
            width = std::max(width, client.width() - x - Left);
        }
        // The frame: white inside a one-pixel border, under the title and
        // tiles drawn after it.
        const QRect frame(x - 3, FrameTop, width + 6, frameBottom - FrameTop);
        // The frame reaches 3 pixels beyond the group on each side; with GroupGap 5, neighbouring
        // frames draw their borders on the same column.
        painter.fillRect(frame, Qt::white);
        painter.setPen(QColor(BorderColor));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));

        // The title box is the font height plus 8 high and its text is inset 4; the bold face is
        // set only for the title, and the normal font is restored afterwards because the label
        // metrics use font().
        const QRect title(x, Top, width, textHeight + 8);
        painter.fillRect(title, QColor(TitleFill));
        painter.setPen(QColor(TitleLine));
        painter.drawLine(title.bottomLeft(), title.bottomRight());
        painter.setFont(bold);
        painter.setPen(QColor(TitleText));
        painter.drawText(title.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, group.title);
        painter.setFont(font());

        int y = TilesTop();
        for (const TTile &tile : group.tiles) {
            const QRect box(x, y, textWidth + 4 + tile.picture.width(), TileHeight(tile, textWidth));
            // Each area keeps its group level so that a click knows which group's choice to set.
            m_areas.push_back({box, static_cast<int>(level), tile.id});
            PaintTile(painter, tile, box, m_choice[level] == tile.id, m_hovered == tile.id);
            // The dotted frame goes on the focused group's choice, or on its first tile while the
            // group has no choice, and only while the page has the focus.
            const bool focused = hasFocus() && static_cast<int>(level) == m_focusLevel &&
                                 (m_choice[level] == tile.id || (m_choice[level] < 0 && &tile == &group.tiles.front()));
            if (focused) {
                QStyleOptionFocusRect option;
                option.initFrom(this);
                option.rect = box.adjusted(2, 2, -2, -2);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
            }
            y += TileGap + box.height();
        }
        if (group.tiles.empty() && m_preview) {
            painter.save();
            // The preview gets its group from Top down to the frame bottom, title band included;
            // save and restore keep its pen, font or clip from affecting later painting.
            m_preview(painter, QRect(x, Top, width, frameBottom - Top));
            painter.restore();
        }
        x += width + GroupGap;
    }
}

void CExportTilePage::PaintTile(QPainter &painter, const TTile &tile, const QRect &box, bool chosen, bool hovered) const
{
    painter.fillRect(box, Qt::white);
    if (chosen || hovered) {
        // Chosen and hovered at once gives ChosenHovered; otherwise the one state that applies.
        const TTileColours &c = chosen && hovered ? ChosenHovered : chosen ? Chosen : Hovered;
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, QColor(c.top));
        gradient.setColorAt(1, QColor(c.bottom));
        painter.fillRect(box, gradient);
        painter.setPen(QColor(c.border));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    // Picture and label are centred in the tile, which is as high as the
    // taller of the two.
    const QPoint pictureAt(box.left(), box.top() + (box.height() - tile.picture.height()) / 2);
    painter.drawImage(pictureAt, tile.picture);

    const QFontMetrics metrics(font());
    // The box width minus the picture is textWidth + 4, the same width that TileHeight passes, so
    // the painted lines match the height the tile was given.
    const QStringList lines = LabelLines(tile, box.width() - tile.picture.width());
    const int textLeft = pictureAt.x() + tile.picture.width() + 4;
    // For example, two lines of 16 pixels in a 46-pixel box start 7 below its top.
    int textTop = box.top() + (box.height() - static_cast<int>(lines.size()) * metrics.height()) / 2;
    painter.setPen(Qt::black);
    for (const QString &text : lines) {
        const QRect line(textLeft, textTop, box.right() - textLeft, metrics.height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        textTop += metrics.height();
    }
}

QStringList CExportTilePage::LabelLines(const TTile &tile, int widthBesidePicture) const
{
    const QFontMetrics metrics(font());
    // A label that fits stays on one line; the count of characters per line
    // (by the widest one) only decides where a longer one breaks.
    if (metrics.horizontalAdvance(tile.text) <= widthBesidePicture - 2 * 4) {
        return {tile.text};
    }
    // With 86 pixels free and the widest character 9 wide, a line holds 9 characters.
    const int perLine = (widthBesidePicture - 2 * 4) / WidestCharacter(metrics, tile.text);
    const auto [first, second] = WrapLabel(tile.text, perLine);
    return second.isEmpty() ? QStringList{first} : QStringList{first, second};
}

int CExportTilePage::TileHeight(const TTile &tile, int textWidth) const
{
    // A 32-pixel picture beside two 16-pixel lines gives max(32, 32) + 14 = 46.
    const int text = static_cast<int>(LabelLines(tile, textWidth + 4).size()) * QFontMetrics(font()).height();
    return std::max(tile.picture.height(), text) + 2 * TileMargin;
}

int CExportTilePage::TilesTop() const
{
    // The title box runs from Top to Top + height + 8, so the tiles start 4 pixels below it.
    return Top + 3 * TileGap + QFontMetrics(font()).height();
}

int CExportTilePage::FrameBottom() const
{
    // The tiles' own bottom first: a large font makes them taller than the
    // frames were meant for.
    int content = 0;
    // For each group, the last tile's bottom plus TileGap and TileMargin; a group without tiles
    // contributes TilesTop + TileMargin.
    for (const TGroup &group : m_groups) {
        int y = TilesTop();
        for (const TTile &tile : group.tiles) {
            y += TileHeight(tile, TextWidth(group)) + TileGap;
        }
        content = std::max(content, y + TileMargin);
    }
    // The frames reach down to the dialog's controls below them (their
    // places grow with the font as well), leaving no empty band between.
    int below = 0;
    if (const QWidget *dialog = parentWidget()) {
        // Only visible direct children of the parent count, not the page itself; each one's top is
        // mapped into the page's coordinates.
        for (const QWidget *control : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (control == this || !control->isVisibleTo(dialog)) {
                continue;
            }
            const int top = mapFromParent(control->geometry().topLeft()).y();
            // Keeps the nearest control that starts at or below the tiles' bottom.
            if (top >= content && (below == 0 || top < below)) {
                below = top;
            }
        }
    }
    // A control at y 260 ends the frames at 254; with no such control, the frames end at the
    // larger of the SetFrameBottom value (300 unless set) and the tiles' bottom.
    return below > 0 ? below - ControlGap : std::max(m_frameBottom, content);
}

int CExportTilePage::HitTest(const QPoint &point, int *level) const
{
    // Points in gaps, titles or the preview group hit no area and give -1.
    for (const TArea &area : m_areas) {
        if (area.rect.contains(point)) {
            if (level != nullptr) {
                *level = area.level;
            }
            return area.id;
        }
    }
    return -1;
}

void CExportTilePage::mouseMoveEvent(QMouseEvent *event)
{
    const int hovered = HitTest(event->position().toPoint(), nullptr);
    // Repaints only when the tile under the pointer changes, not on every move.
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void CExportTilePage::leaveEvent(QEvent *)
{
    if (m_hovered != -1) {
        m_hovered = -1;
        update();
    }
}

void CExportTilePage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Clearing the hover shows the chosen tile in the plain chosen colours until the pointer moves
    // again.
    m_hovered = -1;
    int level = -1;
    const int id = HitTest(event->position().toPoint(), &level);
    if (id < 0) {
        return;
    }
    // Clicking the tile that is already chosen still calls the handler, as a confirmation.
    m_choice[static_cast<std::size_t>(level)] = id;
    update();
    if (m_onClick) {
        m_onClick(level, id);
    }
}

int CExportTilePage::NextTileGroup(int level, int step) const
{
    // The search begins one step past `level`, so -1 with step 1 starts at the first group and the
    // group count with step -1 starts at the last; groups without tiles, such as the preview, are
    // skipped.
    for (int i = level + step; i >= 0 && i < static_cast<int>(m_groups.size()); i += step) {
        if (!m_groups[static_cast<std::size_t>(i)].tiles.empty()) {
            return i;
        }
    }
    return -1;
}

void CExportTilePage::Choose(int level, int id)
{
    // The same steps as a click, so a keyboard choice reaches the handler too.
    m_choice[static_cast<std::size_t>(level)] = id;
    update();
    if (m_onClick) {
        m_onClick(level, id);
    }
}

void CExportTilePage::focusInEvent(QFocusEvent *event)
{
    // Tab enters at the first group, Shift+Tab at the last.
    if (event->reason() == Qt::BacktabFocusReason) {
        m_focusLevel = NextTileGroup(static_cast<int>(m_groups.size()), -1);
    } else if (event->reason() == Qt::TabFocusReason || m_focusLevel < 0) {
        m_focusLevel = NextTileGroup(-1, 1);
    }
    update();
    QWidget::focusInEvent(event);
}

void CExportTilePage::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

bool CExportTilePage::focusNextPrevChild(bool next)
{
    if (hasFocus()) {
        // Tab moves to the next group with tiles inside the page; past the last one, Qt's normal
        // focus chain takes the focus out of the page.
        const int level = NextTileGroup(m_focusLevel, next ? 1 : -1);
        if (level >= 0) {
            m_focusLevel = level;
            update();
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void CExportTilePage::keyPressEvent(QKeyEvent *event)
{
    // m_focusLevel stays -1 when no group has tiles; the keys then go to QWidget.
    if (m_focusLevel < 0 || m_focusLevel >= static_cast<int>(m_groups.size())) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::vector<TTile> &tiles = m_groups[static_cast<std::size_t>(m_focusLevel)].tiles;
    const int chosen = m_choice[static_cast<std::size_t>(m_focusLevel)];
    int index = -1;
    // The index of the chosen tile, or -1 while the group has no choice.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].id == chosen) {
            index = static_cast<int>(i);
        }
    }
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: step = 1; break;
    // Space confirms the current choice, or chooses the first tile when there is none, and calls
    // the handler either way.
    case Qt::Key_Space:
        if (!tiles.empty()) {
            Choose(m_focusLevel, index >= 0 ? chosen : tiles.front().id);
        }
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    // With 3 tiles, the third chosen and Right pressed, the target is clamp(3, 0, 2) = 2, the same
    // index, so nothing happens; with no choice, any arrow chooses the first tile.
    const int target = std::clamp(index < 0 ? 0 : index + step, 0, static_cast<int>(tiles.size()) - 1);
    if (!tiles.empty() && target != index) {
        Choose(m_focusLevel, tiles[static_cast<std::size_t>(target)].id);
    }
}
