#pragma once

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

// A rectangle in screen pixels, right and bottom exclusive as on Windows.
struct WindowRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const WindowRect &, const WindowRect &) = default;
};

// What CWindowPos needs of a window; the application fills these from its
// widget and screen, tests with fixed values.
struct WindowPlacementHooks
{
    std::function<WindowRect()> screenRect;   // the window's frame on the screen
    std::function<bool()> isMinimised;        // unset: never minimised
    std::function<QSize()> primaryScreenSize; // resolution of the primary display
};

// The remembered rectangle of a window: four DWORD values named after the
// window ("MainFrmLeft", "MainFrmRight", "MainFrmTop", "MainFrmBottom")
// under a settings key of HKEY_CURRENT_USER.
class CWindowPos
{
public:
    CWindowPos(QString name, WindowPlacementHooks window);
    virtual ~CWindowPos();

    // Starts from left 2, top 2, half the screen's width and 90% of its
    // height, then takes each side that is stored; true when all four were.
    // The caller places its window with Rect() afterwards.
    bool Load(const QString &settingsSubkey);

    // Stores the window's rectangle, moved back onto the screen when its
    // left or top edge lies off it (its size kept); nothing while the window
    // is minimised.
    void Save(const QString &settingsSubkey);

    const WindowRect &Rect() const { return m_rect; }

private:
    QSize ScreenSize() const;

    QString m_name;
    WindowPlacementHooks m_window;
    WindowRect m_rect{2, 2, 100, 100};
};
