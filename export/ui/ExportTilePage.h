#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QPainter;

// The owner-drawn page of the export option dialogs: groups of option
// tiles side by side, each group in a white frame under a title box, and a
// last group that only shows a preview. A tile is a picture with a label of
// at most two lines; hovering and the group's choice fill it with a light
// blue gradient. A click on a tile makes it its group's choice. The page
// takes the keyboard focus with Tab: Tab and Shift+Tab go from group to
// group before they leave the page, the arrow keys choose within a group
// (as a click would) and a dotted frame marks the group's choice while the
// page has the focus.
class CExportTilePage : public QWidget
{
public:
    struct TTile
    {
        int id = 0;
        QString text;
        QImage picture;
    };
    struct TGroup
    {
        QString title;
        int textWidth = 90; // room for the labels, in pixels
        std::vector<TTile> tiles;
        // Sets the group's width when it has no tiles (the preview group).
        QImage widthPicture;
    };
    // Paints the preview into the last group's frame.
    using TPreviewPainter = std::function<void(QPainter &painter, const QRect &group)>;
    // (group level, tile id) after a click changed or confirmed a choice.
    using TClickHandler = std::function<void(int level, int id)>;

    explicit CExportTilePage(QWidget *parent = nullptr);

    void SetGroups(std::vector<TGroup> groups);
    // Frames run from y = 7 down to this when no control of the dialog lies
    // below the tiles; otherwise they end just above the highest such
    // control. They never end above the tiles.
    void SetFrameBottom(int y);
    void SetPreviewPainter(TPreviewPainter painter);
    void SetClickHandler(TClickHandler handler);
    // Gives a group its choice (a tile id) and repaints.
    void SetChoice(int level, int id);
    int Choice(int level) const;
    int HoveredId() const { return m_hovered; }
    // The rectangle of a tile as last painted; empty when it was not.
    QRect TileRect(int id) const;

    // The two lines of a label with `perLine` characters per line: a label
    // not longer stays whole; else the first line runs up to and including
    // the first space at which it reaches `perLine` characters, and a label
    // without such a space breaks at `perLine`.
    static std::pair<QString, QString> WrapLabel(const QString &label, int perLine);

    // Colours of the page.
    static constexpr QRgb BorderColor = qRgb(155, 175, 202);
    static constexpr QRgb TitleFill = qRgb(221, 231, 238);
    static constexpr QRgb TitleLine = qRgb(197, 197, 197);
    static constexpr QRgb TitleText = qRgb(0, 21, 110);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct TArea
    {
        QRect rect;
        int level;
        int id;
    };
    int TextWidth(const TGroup &group) const;
    static const QImage &GroupPicture(const TGroup &group);
    int GroupWidth(const TGroup &group) const;
    int HitTest(const QPoint &point, int *level) const;
    void PaintTile(QPainter &painter, const TTile &tile, const QRect &rect, bool chosen, bool hovered) const;
    // The label's one or two lines in a tile of that width beside its picture.
    QStringList LabelLines(const TTile &tile, int widthBesidePicture) const;
    // Padding around the taller of picture and label.
    int TileHeight(const TTile &tile, int textWidth) const;
    int TilesTop() const;
    int FrameBottom() const;
    // The next group with tiles from `level` in direction `step`; -1 none.
    int NextTileGroup(int level, int step) const;
    void Choose(int level, int id);

    std::vector<TGroup> m_groups;
    std::vector<int> m_choice;
    std::vector<TArea> m_areas;
    int m_hovered = -1;
    int m_focusLevel = -1;
    int m_frameBottom = 300;
    TPreviewPainter m_preview;
    TClickHandler m_onClick;
};
