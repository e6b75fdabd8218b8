#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <memory>

class CWindowPos;
class QWidget;

// Where a top-level window comes back at the next start: the rectangle of
// its client area as it is when neither maximised nor minimised (the four
// sides CWindowPos stores), and apart from it whether it was maximised.
// Saving and restoring the same rectangle keeps the window manager's frame
// out of it, so the window does not grow by its frame at every start. The
// first start, with nothing stored, and a rectangle on no screen place the
// frame instead, inside the primary screen's available area.
class CWindowPlacement
{
public:
    // `name` prefixes the stored values ("MainFrm": "MainFrmLeft", ...).
    CWindowPlacement(QWidget *window, const QString &name, QString settingsKey);
    ~CWindowPlacement();
    CWindowPlacement(const CWindowPlacement &) = delete;
    CWindowPlacement &operator=(const CWindowPlacement &) = delete;

    // Before the window is shown: its geometry and maximised state.
    void Restore();
    // Stores the rectangle and state; nothing while minimised.
    void Save();

    // `rect` itself when one of `screens` (available areas, the primary
    // first) shows part of it, else moved onto the primary with its size
    // cut to fit.
    static QRect OntoScreens(const QRect &rect, const QList<QRect> &screens);
    // `frame` moved into `area` (an available area), its size cut to fit.
    static QRect FrameInside(const QRect &frame, const QRect &area);

private:
    QWidget *m_window;
    QString m_name;
    QString m_settingsKey;
    std::unique_ptr<CWindowPos> m_position;
};
