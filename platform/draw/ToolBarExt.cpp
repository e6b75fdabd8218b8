/*
 * Makes the bar swallow presses that miss its buttons, and filters the mouse events of every tool
 * button. A quick second click on the same button is dropped together with its release.
 */
#include "platform/draw/ToolBarExt.h"

#include <QActionEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QToolButton>

CToolBarExt::CToolBarExt(QWidget *parent) : QToolBar(parent) {}

void CToolBarExt::mousePressEvent(QMouseEvent *event)
{
    // Buttons take their own presses; what arrives here missed them.
    event->accept();
}

void CToolBarExt::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void CToolBarExt::actionEvent(QActionEvent *event)
{
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded) {
        if (auto *button = qobject_cast<QToolButton *>(widgetForAction(event->action()))) {
            button->installEventFilter(this);
        }
    }
}

bool CToolBarExt::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: return true;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const quint64 interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        // Example with a 400 ms interval: after a release at 1000, a press at 1250 is dropped and
        // one at 1400 is not. The >= test keeps an earlier timestamp from wrapping the unsigned
        // subtraction.
        if (watched == m_lastReleased && mouse->timestamp() >= m_lastReleaseTime &&
            mouse->timestamp() - m_lastReleaseTime < interval) {
            m_dropping = true; // the second click of a double click
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A dropped release leaves m_lastReleaseTime as it was, so a quick third click is also
        // measured from the first release.
        if (m_dropping) {
            m_dropping = false;
            return true;
        }
        m_lastReleased = watched;
        m_lastReleaseTime = static_cast<QMouseEvent *>(event)->timestamp();
        break;
    default: break;
    }
    return QToolBar::eventFilter(watched, event);
}
