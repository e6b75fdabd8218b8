#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace KvTest {

// Counts the paint events a widget gets; with `repaintMs` it also asks for a
// repaint that often, as a busy screen would, so a window held up by a
// blocking call shows as paints that stop.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget, int repaintMs = 0)
    {
        widget->installEventFilter(this);
        if (repaintMs > 0) {
            QObject::connect(&m_repaint, &QTimer::timeout, widget, [widget] { widget->update(); });
            m_repaint.start(repaintMs);
        }
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;

private:
    QTimer m_repaint;
};

} // namespace KvTest
