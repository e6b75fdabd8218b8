#pragma once

// Stand-ins for the windows and dialogs above the document.

#include "data/DocumentHooks.h"
#include "platform/AppMessages.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// A window that logs every application message it is sent or posted as
// "<name> <id> <wParam as signed>", then runs onMessage.
class RecordingWindow : public QObject
{
public:
    RecordingWindow(QString name, std::vector<QString> *log) : m_name(std::move(name)), m_log(log) {}

    std::function<void(const AppMessageEvent &)> onAppMessage;
    std::function<void()> onMessage;

    bool event(QEvent *e) override
    {
        if (e->type() != AppMessageEvent::EventType()) {
            return QObject::event(e);
        }
        const auto &m = static_cast<const AppMessageEvent &>(*e);
        if (m_log != nullptr) {
            m_log->push_back(
                QStringLiteral("%1 %2 %3").arg(m_name).arg(m.id()).arg(static_cast<std::int64_t>(m.wParam())));
        }
        if (onAppMessage) {
            onAppMessage(m);
        }
        if (onMessage) {
            onMessage();
        }
        return true;
    }

private:
    QString m_name;
    std::vector<QString> *m_log;
};

// Installs hooks for one test and puts the previous ones back.
class ScopedDocumentHooks
{
public:
    explicit ScopedDocumentHooks(DocumentHooks hooks) : m_installed(DocumentHooksSlot().Override(std::move(hooks))) {}

private:
    HookSlot<DocumentHooks>::Scoped m_installed;
};
