#include "app/DeviceCall.h"

#include "app/InputGate.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <thread>

namespace {

constexpr int kCancelRepeatMs = 50;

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
