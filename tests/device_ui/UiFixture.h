#pragma once

#include "tests/device/ConnectionFixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs `script` on the modal dialog of type T as soon as it is shown (its
// exec() is then running), and closes the dialog afterwards if the script
// left it open, so a failing script cannot hang the test.
template <class T>
void RunWhenShown(std::function<void(T *dialog)> script)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, script] {
        T *dialog = dynamic_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        script(dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    timer->start();
}
