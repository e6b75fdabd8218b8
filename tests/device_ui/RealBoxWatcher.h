#pragma once

#include "device/ui/MessageBoxHook.h"
#include "platform/UiHooks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// The application's real message boxes (QMessageBox on the UI thread, a
// worker's box marshalled there) while it lives; each box shown is counted
// and closed as a user would, by its first button. The default hook comes
// back when it goes.
class RealBoxWatcher
{
public:
    RealBoxWatcher() : m_kept(MessageBoxSlot().Keep())
    {
        InstallMessageBoxHook();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box == nullptr || !box->isVisible() || box->property("kvSeen").toBool()) {
                    continue;
                }
                box->setProperty("kvSeen", true);
                texts << box->text();
                if (!box->buttons().isEmpty()) {
                    box->buttons().first()->click();
                }
            }
        });
        m_timer.start(20);
    }
    RealBoxWatcher(const RealBoxWatcher &) = delete;
    RealBoxWatcher &operator=(const RealBoxWatcher &) = delete;

    QStringList texts;

private:
    HookSlot<MessageBoxHook>::Scoped m_kept;
    QTimer m_timer;
};
