/*
 * Carries window-style messages, an id with two parameters, as one custom Qt event type that is
 * either posted for queued delivery or sent for an immediate result. It also registers named
 * message ids. Posted messages and queued calls get ThreadSanitizer release and acquire marks on
 * the event or callable, so that sanitizer sees the poster's writes as ordered before the handler;
 * in other builds the marks compile to nothing. Version numbers are split across the two
 * parameters and joined again.
 */
#include "platform/AppMessages.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>

#include <memory>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Set only in ThreadSanitizer builds, detected through clang's feature test or GCC's macro.
#define KV_HAND_OVER_VISIBLE 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(KV_HAND_OVER_VISIBLE)
#define KV_HAND_OVER_VISIBLE 1
#endif

#ifdef KV_HAND_OVER_VISIBLE
#include <sanitizer/tsan_interface.h>

namespace {

// Every event for an object of the UI thread passes the application's event
// filters on its way in: the acquire of each posted message happens there,
// before any handler reads what the poster wrote.
class CHandOverFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == AppMessageEvent::EventType()) {
            // Pairs with the release on the same event pointer in PostAppMessage.
            __tsan_acquire(event);
        }
        // Returning false lets every message go on to its receiver.
        return false;
    }
};

void InstallHandOverFilter()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new CHandOverFilter(app));
}

} // namespace

// Runs as each application object is built, on the UI thread.
Q_COREAPP_STARTUP_FUNCTION(InstallHandOverFilter)
#endif

void HandOverRelease([[maybe_unused]] const void *token)
{
#ifdef KV_HAND_OVER_VISIBLE
    __tsan_release(const_cast<void *>(token));
#endif
}

void HandOverAcquire([[maybe_unused]] const void *token)
{
#ifdef KV_HAND_OVER_VISIBLE
    __tsan_acquire(const_cast<void *>(token));
#endif
}

TVersionMessage PackVersionMessage(std::uint64_t version)
{
    // part(0) is bits 48-63 and part(3) bits 0-15, so version 0x0001000200030004 gives wParam
    // MakeLong(1, 2) and lParam MakeLong(3, 4).
    const auto part = [version](int index) { return static_cast<std::uint16_t>(version >> (48 - 16 * index)); };
    return {MakeLong(part(0), part(1)), static_cast<LParam>(MakeLong(part(2), part(3)))};
}

std::uint64_t UnpackVersionMessage(WParam wParam, LParam lParam)
{
    const auto l = static_cast<std::uint64_t>(lParam);
    return (std::uint64_t(LoWord(wParam)) << 48) | (std::uint64_t(HiWord(wParam)) << 32) |
           (std::uint64_t(LoWord(l)) << 16) | HiWord(l);
}

unsigned RegisterWindowMessage(const QString &name)
{
    // This is the range Windows uses for registered messages; 0 is never handed out, so it marks
    // failure.
    constexpr unsigned First = 0xC000;
    constexpr unsigned Last = 0xFFFF;
    if (name.isEmpty()) {
        return 0;
    }
    // Function-local, so that registrations from static initialisers of any
    // unit find the table built.
    static std::mutex mutex;
    static QHash<QString, unsigned> ids;
    const QString key = name.toCaseFolded();
    const std::lock_guard lock(mutex);
    if (const auto found = ids.constFind(key); found != ids.constEnd()) {
        return found.value();
    }
    // The nth distinct name gets First + n, so ids are dense; once 0x4000 names are stored, the
    // next name gets 0 and is not added.
    const unsigned id = First + static_cast<unsigned>(ids.size());
    if (id > Last) {
        return 0;
    }
    ids.insert(key, id);
    return id;
}

AppMessageEvent::AppMessageEvent(unsigned id, WParam wParam, LParam lParam)
    : QEvent(EventType()), m_id(id), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type AppMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostAppMessage(QObject *receiver, unsigned id, WParam wParam, LParam lParam)
{
    if (receiver == nullptr) {
        return false;
    }
    auto *event = new AppMessageEvent(id, wParam, lParam);
    HandOverRelease(event);
    QCoreApplication::postEvent(receiver, event);
    return true;
}

void PostCall(QObject *context, std::function<void()> call)
{
    if (context == nullptr) {
        return;
    }
    // Shared so that the lambda's copies point at one callable, whose address is the hand-over
    // token.
    auto handOver = std::make_shared<const std::function<void()>>(std::move(call));
    HandOverRelease(handOver.get());
    QMetaObject::invokeMethod(
        context,
        [handOver] {
            HandOverAcquire(handOver.get());
            (*handOver)();
        },
        Qt::QueuedConnection);
}

std::int64_t SendAppMessage(QObject *receiver, unsigned id, WParam wParam, LParam lParam)
{
    if (receiver == nullptr) {
        return 0;
    }
    // Delivered synchronously on this thread, so the event can live on the stack and its result is
    // whatever the handler set.
    AppMessageEvent event(id, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result();
}
