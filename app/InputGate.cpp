/*
 * Blocks user input to every window but one for as long as the gate object lives. The constructor
 * installs the gate as an application-wide event filter and the destructor removes it. Events that
 * are not user input always pass. Input to a widget passes only when the widget's top-level window
 * is the given window or the current modal widget; any other input is swallowed.
 */
#include "app/InputGate.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

} // namespace

CInputGate::CInputGate(QWidget *window) : m_window(window)
{
    qApp->installEventFilter(this);
}

CInputGate::~CInputGate()
{
    qApp->removeEventFilter(this);
}

bool CInputGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!IsUserInput(event->type())) {
        return false;
    }
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (widget == nullptr) {
        // Input reaches widgets through their QWindow first; a shortcut
        // goes to its action, which would start a command.
        return event->type() == QEvent::Shortcut;
    }
    const QWidget *top = widget->window();
    // m_window is a QPointer, so after that window is destroyed data() is null and only input to a
    // modal widget still passes.
    return top != m_window.data() && top != QApplication::activeModalWidget();
}
