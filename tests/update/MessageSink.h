#pragma once

#include "platform/AppMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <vector>

// A window that keeps every application message it is sent or posted.
class MessageSink : public QObject
{
public:
    struct Message
    {
        unsigned id = 0;
        WParam wParam = 0;
        LParam lParam = 0;
        bool operator==(const Message &) const = default;
    };

    bool event(QEvent *e) override
    {
        if (e->type() == AppMessageEvent::EventType()) {
            const auto *m = static_cast<AppMessageEvent *>(e);
            messages.push_back({m->id(), m->wParam(), m->lParam()});
            return true;
        }
        return QObject::event(e);
    }

    // Runs the event loop until `count` messages arrived or the time is up.
    bool WaitFor(std::size_t count, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (messages.size() < count && timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return messages.size() >= count;
    }

    // Lets posted events arrive without waiting for any.
    void Drain()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::vector<Message> messages;
};
