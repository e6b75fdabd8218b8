/*
 * Draws the logo picture and keeps a flat tool button showing it at the right end of the toolbar's
 * row, hidden whenever the toolbar's visible buttons would reach under it. The constructor makes
 * the button an event filter on both the toolbar and the frame. Resize, move, show and layout
 * events then queue one RecalcPosition call, which places the button and compares its left edge
 * with ToolBarReach.
 */
#include "app/Logo.h"

#include "platform/StringTable.h"

#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>

namespace {

// Size of the drawn picture in pixels, also used as the button's icon size so the picture is never
// scaled.
constexpr int LogoWidth = 112;
constexpr int LogoHeight = 37;

// The maker's mark: its name in white on a blue plate, a lighter plate
// while pressed.
QPixmap LogoPicture(bool pressed)
{
    QPixmap picture(LogoWidth, LogoHeight);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // The plate spans x 1 to 111 and y 4 to 33 (37 − 8 = 29 tall), leaving a transparent border
    // around it.
    plate.addRoundedRect(QRectF(1, 4, LogoWidth - 2, LogoHeight - 8), 6, 6);
    painter.fillPath(plate, pressed ? QColor(0x2f, 0x6f, 0xc0) : QColor(0x12, 0x3c, 0x7a));
    // A 2 px stripe at y 25 (37 − 12), running from x 10 to x 102.
    painter.fillRect(QRectF(10, LogoHeight - 12, LogoWidth - 20, 2), QColor(0xf2, 0xa9, 0x00));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(16);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 2, LogoWidth, LogoHeight - 10), Qt::AlignCenter, QStringLiteral("ZEVRAK"));
    return picture;
}

} // namespace

CLogo::CLogo(QWidget *frame, QToolBar *toolBar) : QToolButton(frame), m_toolBar(toolBar)
{
    setObjectName(QStringLiteral("Logo"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QIcon icon;
    icon.addPixmap(LogoPicture(false), QIcon::Normal, QIcon::Off);
    // The pressed picture is registered for the Active mode and On state, the plain one for Normal
    // and Off.
    icon.addPixmap(LogoPicture(true), QIcon::Active, QIcon::On);
    setIcon(icon);
    setIconSize(QSize(LogoWidth, LogoHeight));
    // Called after setIconSize so the size hint already accounts for the full picture.
    setFixedSize(sizeHint());
    ApplyTexts();
    m_toolBar->installEventFilter(this);
    frame->installEventFilter(this);
}

void CLogo::ApplyTexts()
{
    const QString text = LoadPlatformString(TextId);
    // For "Visit site\nSite" the status bar gets "Visit site" and the tooltip gets "Site"; text
    // without a newline goes to both.
    const qsizetype newline = text.indexOf(u'\n');
    setStatusTip(newline < 0 ? text : text.left(newline));
    setToolTip(newline < 0 ? text : text.mid(newline + 1));
}

int CLogo::ToolBarReach() const
{
    int reach = m_toolBar->geometry().left();
    for (const QWidget *child : m_toolBar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(m_toolBar) && !child->isWindow()) {
            // QRect::topRight is one pixel left of left + width, hence the + 1; mapTo converts the
            // point into the frame's coordinates, where the button's own position is measured.
            reach = std::max(reach, m_toolBar->mapTo(parentWidget(), child->geometry().topRight()).x() + 1);
        }
    }
    return reach;
}

void CLogo::RecalcPosition()
{
    QWidget *frame = parentWidget();
    if (frame == nullptr || !m_toolBar->isVisibleTo(frame)) {
        hide();
        return;
    }
    const QRect bar = m_toolBar->geometry();
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The button is centred on the bar's height: for a 50 px bar and a 40 px button it sits 5 px
    // below the bar's top, and a button taller than the bar is aligned to the bar's top.
    const QPoint place(frame->width() - width() - edge, bar.top() + std::max(0, (bar.height() - height()) / 2));
    if (pos() != place) {
        move(place);
    }
    // Keeps the button stacked above the toolbar, which shares the same parent.
    raise();
    const bool fits = ToolBarReach() < place.x();
    // setVisible is called only when the state actually changes.
    if (fits != isVisibleTo(frame)) {
        setVisible(fits);
    }
}

bool CLogo::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        // The bar lays out its buttons after these events: place the logo
        // once that is done, and once per burst of them.
        if (!m_placing) {
            m_placing = true;
            // Queued so the call runs after the current layout pass; m_placing makes a burst of
            // events produce a single call.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_placing = false;
                    RecalcPosition();
                },
                Qt::QueuedConnection);
        }
        break;
    default: break;
    }
    // The event is never consumed here, so the toolbar and the frame still handle it.
    return QToolButton::eventFilter(watched, event);
}
