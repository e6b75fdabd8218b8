#pragma once

#include "device/Callback.h"
#include "device/DeviceSearch.h"
#include "device/DeviceThread.h"
#include "device/ZvCommands.h"
#include "device/ZvDevice.h"
#include "tests/support/TestEnv.h"
#include "tools/instrument-sim/Simulator.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Records what a search reports, on the worker thread, and lets the test
// wait for it.
class SearchRecorder : public Device::CCallback
{
public:
    void OnDeviceFound(Device::CZvDevice *device) override
    {
        Record(device ? "found" : "end", [&] {
            if (device) {
                m_devices.emplace_back(device);
            }
        });
    }
    void OnMessage(const QString &text) override
    {
        Record("message", [&] { m_messages << text; });
    }
    void OnFinished(const QString &, int) override
    {
        Record("finished", [] {});
    }
    void OnProgress(int, int, int) override
    {
        Record("progress", [] {});
    }

    bool WaitForEnd(int ms = 20000)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return m_events.contains(QLatin1String("end")); });
    }
    QStringList Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    QStringList Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // The drivers handed over so far; the recorder keeps owning them.
    std::vector<Device::CZvDevice *> Devices() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Device::CZvDevice *> out;
        for (const auto &device : m_devices) {
            out.push_back(device.get());
        }
        return out;
    }
    std::unique_ptr<Device::CZvDevice> TakeDevice(std::size_t index = 0)
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_devices.at(index));
    }

private:
    // Notifies under the lock: a test woken by the end may destroy the
    // recorder as soon as it has the lock, so the worker must be done with
    // the condition variable by then.
    template <class Change>
    void Record(const char *event, Change change)
    {
        std::lock_guard lock(m_mutex);
        change();
        m_events << QLatin1String(event);
        m_cv.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    QStringList m_events;
    QStringList m_messages;
    std::vector<std::unique_ptr<Device::CZvDevice>> m_devices;
};

// A list of ASCII texts, for comparing event and message lists.
inline QStringList Texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items) {
        out << QString::fromUtf8(item);
    }
    return out;
}

// Polls until the condition holds or the time is up.
using KvTest::WaitUntil;

inline Device::SSearchParams EthernetSearch(const QString &address)
{
    Device::SSearchParams params;
    params.deviceType = Device::DevPlatform;
    params.portKind = Device::PortEthernet;
    params.ipAddress = address;
    return params;
}

// A running worker for each test, and the simulated instrument on the
// test's own loopback address at the instrument's port, where an Ethernet
// search looks for it.
class WorkerTest : public ::testing::Test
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
        timeoutScale.reset(); // once no thread waits with it
        Device::ClearDeviceThreadAbort();
    }

    // Scales the protocol time-outs until the next call or the end of the
    // test.
    void ScaleTimeouts(double factor)
    {
        // Undone first, or the new one would put this one back when it goes.
        timeoutScale.reset();
        timeoutScale.emplace(Device::CZvCommands::ScaleTimeoutsForTesting(factor));
    }

    void StartInstrument(const QString &address, const InstrumentSim::Config &config = {})
    {
        sim = std::make_unique<InstrumentSim::Simulator>(config);
        ASSERT_TRUE(sim->Start(address, Device::InstrumentTcpPort)) << sim->ErrorString().toStdString();
    }

    std::unique_ptr<InstrumentSim::Simulator> sim;
    std::optional<CScopedRestore> timeoutScale;
};
