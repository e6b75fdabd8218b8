#include "data/HeapRelease.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapRelease {

namespace {

// Long enough for a user to close one project and choose the next.
std::chrono::milliseconds s_delay{30000};
QPointer<QTimer> s_timer;

bool OnApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

void KeepFreedMemory()
{
#ifdef __GLIBC__
    // A top of the heap this large is still given back by glibc itself; below
    // it, only GiveBackNow does. Arrays up to the larger threshold (a line
    // of the largest scan, an archive's buffer) come from the heap rather
    // than from mappings of their own, which every free would unmap.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void GiveBackLater()
{
    if (!OnApplicationThread()) {
        GiveBackNow();
        return;
    }
    if (s_timer == nullptr) {
        s_timer = new QTimer(QCoreApplication::instance());
        s_timer->setSingleShot(true);
        QObject::connect(s_timer, &QTimer::timeout, [] { GiveBackNow(); });
    }
    s_timer->start(s_delay);
}

void Cancel()
{
    if (s_timer != nullptr && OnApplicationThread()) {
        s_timer->stop();
    }
}

void GiveBackNow()
{
    if (s_timer != nullptr && OnApplicationThread()) {
        s_timer->stop();
    }
#ifdef __GLIBC__
    // Freed blocks lie scattered over the heap after a large project; glibc
    // keeps them for the process until told.
    malloc_trim(0);
#endif
}

bool Pending()
{
    return s_timer != nullptr && s_timer->isActive();
}

std::chrono::milliseconds Delay()
{
    return s_delay;
}

void SetDelay(std::chrono::milliseconds delay)
{
    s_delay = delay;
}

} // namespace HeapRelease
