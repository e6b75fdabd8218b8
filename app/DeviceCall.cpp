#include "app/DeviceCall.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <thread>

namespace {

constexpr int kCancelRepeatMs = 50;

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
    case QEvent::TabletMove: return true;
    default: return false;
    }
}

// While a cancellable call runs: input reaches the cancel window and a
// modal box on top of everything (one the call asked); nothing else, so no
// other command starts meanwhile.
class CInputGate : public QObject
{
public:
    explicit CInputGate(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~CInputGate() override { qApp->removeEventFilter(this); }
    CInputGate(const CInputGate &) = delete;
    CInputGate &operator=(const CInputGate &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override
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
        return top != m_window.data() && top != QApplication::activeModalWidget();
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void RunDeviceCall(const std::function<void()> &call, const SDeviceCallCancel &cancel)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        call();
        return;
    }
    QEventLoop loop;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        // Queued: delivered by the loop below even when posted before it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    const bool cancellable = cancel.window != nullptr && cancel.requested && cancel.cancel &&
                             qobject_cast<const QApplication *>(app) != nullptr;
    if (cancellable) {
        CInputGate gate(cancel.window);
        // A cancelled transfer may be followed by another inside the same
        // call: cancel again until the call returns.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancel.requested()) {
                cancel.cancel();
            }
        });
        poll.start(kCancelRepeatMs);
        loop.exec(QEventLoop::AllEvents);
    } else {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    if (error) {
        std::rethrow_exception(error);
    }
}
