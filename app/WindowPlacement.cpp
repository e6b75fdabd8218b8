/*
 * Restores and saves a window's geometry through CWindowPos, which stores four sides under the
 * window's name, plus a separate flag for the maximised state. The constructor gives CWindowPos
 * hooks that read the live window. Restore checks the loaded rectangle against the screens'
 * available areas, primary first, before applying it.
 */
#include "app/WindowPlacement.h"

#include "platform/Registry.h"
#include "platform/WindowPos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString kMaximised = QStringLiteral("Maximized");

// The primary screen goes first because OntoScreens and Restore take the list's front as the
// primary.
QList<QRect> AvailableScreens()
{
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        areas << primary->availableGeometry();
    }
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen()) {
            areas << screen->availableGeometry();
        }
    }
    return areas;
}

} // namespace

CWindowPlacement::CWindowPlacement(QWidget *window, const QString &name, QString settingsKey)
    : m_window(window), m_name(name), m_settingsKey(std::move(settingsKey))
{
    WindowPlacementHooks hooks;
    hooks.screenRect = [this] {
        // The rectangle setGeometry takes back: without the frame, and the
        // one the window returns to when it is maximised now.
        const QRect r =
            m_window->isMaximized() || m_window->isFullScreen() ? m_window->normalGeometry() : m_window->geometry();
        // right and bottom are left plus width and top plus height, one past QRect's own right();
        // Restore subtracts them back, so left 100 with width 800 stores right 900 and returns
        // width 800.
        return WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    hooks.isMinimised = [this] { return m_window->isMinimized(); };
    hooks.primaryScreenSize = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->size() : QSize(1024, 768);
    };
    m_position = std::make_unique<CWindowPos>(name, hooks);
}

CWindowPlacement::~CWindowPlacement() = default;

QRect CWindowPlacement::OntoScreens(const QRect &rect, const QList<QRect> &screens)
{
    if (screens.isEmpty() || rect.isEmpty()) {
        return rect;
    }
    for (const QRect &screen : screens) {
        if (screen.intersects(rect)) {
            return rect;
        }
    }
    const QRect &primary = screens.front();
    // Example: (3000, 100, 800, 600) against a primary of (0, 0, 1920, 1040) meets no screen and
    // becomes (0, 0, 800, 600).
    return {primary.topLeft(), rect.size().boundedTo(primary.size())};
}

QRect CWindowPlacement::FrameInside(const QRect &frame, const QRect &area)
{
    if (area.isEmpty()) {
        return frame;
    }
    // Cutting the size first keeps each clamp's upper bound at or above its lower one. Example:
    // frame (1500, 900, 800, 600) in area (0, 0, 1920, 1040) gives x clamp(1500, 0, 1120) = 1120
    // and y clamp(900, 0, 440) = 440.
    const QSize size = frame.size().boundedTo(area.size());
    const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

void CWindowPlacement::Restore()
{
    const bool stored = m_position->Load(m_settingsKey);
    const WindowRect &r = m_position->Rect();
    const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const QList<QRect> screens = AvailableScreens();
    const QRect onScreen = OntoScreens(rect, screens);
    if (stored && onScreen == rect) {
        m_window->setGeometry(rect);
    } else {
        // The defaults and a rectangle brought back from a screen that is
        // gone place the frame, so that its title bar can be reached: a
        // move before the window exists positions the frame, whose size
        // the window manager only tells once it is shown.
        const QRect frame = screens.isEmpty() ? onScreen : FrameInside(onScreen, screens.front());
        m_window->resize(frame.size());
        m_window->move(frame.topLeft());
    }
    bool maximised = false;
    // The flag starts false, so the window is maximised only when true was read.
    CRegistry(m_settingsKey, HKEY_CURRENT_USER).ReadBool(m_name + kMaximised, maximised);
    if (maximised) {
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    }
}

void CWindowPlacement::Save()
{
    // Skipping a minimised window keeps its geometry and state from overwriting the stored
    // rectangle and flag.
    if (m_window->isMinimized()) {
        return;
    }
    m_position->Save(m_settingsKey);
    CRegistry(m_settingsKey, HKEY_CURRENT_USER).WriteBool(m_name + kMaximised, m_window->isMaximized());
}
