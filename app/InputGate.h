#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, user input (mouse, keys, shortcuts, drops) reaches only
// `window` and a modal box on top of everything (one asked for meanwhile);
// input to any other window is dropped, so that no other command starts.
// A window manager's close request is no input: it still reaches its window.
class CInputGate : public QObject
{
public:
    explicit CInputGate(QWidget *window);
    ~CInputGate() override;
    CInputGate(const CInputGate &) = delete;
    CInputGate &operator=(const CInputGate &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};
