#pragma once

#include <QToolBar>

// The main window's toolbar: a press only reaches a button; one on a
// separator or on the bar's empty part is dropped, so the bar cannot be
// dragged by its background. The second click of a double click is dropped
// too, so a double click triggers a button once.
class CToolBarExt : public QToolBar
{
public:
    explicit CToolBarExt(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QObject *m_lastReleased = nullptr;
    quint64 m_lastReleaseTime = 0;
    bool m_dropping = false;
};
