#pragma once

#include "device/DeviceSearch.h"
#include "device/DeviceThread.h"
#include "device/ZvCommands.h"
#include "tools/instrument-sim/Simulator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The device worker running, and a simulated instrument on the test's own
// loopback address at the instrument's port.
class DeviceUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Device::ClearDeviceThreadAbort();
        ASSERT_TRUE(Device::StartDeviceThread());
    }

    void TearDown() override
    {
        if (sim) {
            sim->Stop();
        }
        Device::StopDeviceThread();
        EXPECT_TRUE(Device::WaitForStaleDeviceThreads(10000));
        Device::ClearDeviceThreadAbort();
    }

    void StartInstrument(const QString &address, const InstrumentSim::Config &config = {})
    {
        sim = std::make_unique<InstrumentSim::Simulator>(config);
        ASSERT_TRUE(sim->Start(address, Device::InstrumentTcpPort)) << sim->ErrorString().toStdString();
    }

    std::unique_ptr<InstrumentSim::Simulator> sim;
};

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
