#pragma once

#include "drivers/BleModuleDevice.h"
#include "drivers/RegisterDrivers.h"

#include "device/Callback.h"
#include "device/DeviceJob.h"
#include "device/UpdateJob.h"
#include "device/ZvCommands.h"
#include "streams/IoStream.h"
#include "streams/Rs232Stream.h"
#include "tests/device/MemoryStream.h"
#include "tests/support/LoggingStream.h"
#include "tests/support/PackageBuilder.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/VirtualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// What the update steps report: the status texts, the progress stages and
// the job's result.
class StepRecorder : public Device::CCallback
{
public:
    void OnDeviceFound(Device::CZvDevice *) override {}
    void OnMessage(const QString &text) override { messages << text; }
    void OnFinished(const QString &, int result) override { code = result; }
    void OnProgress(int percent, int stage, int) override
    {
        percents.push_back(percent);
        stages.push_back(stage);
    }

    QStringList messages;
    std::vector<int> percents;
    std::vector<int> stages;
    int code = -1;
};

// A driver of the radio-module family attached over a pty to a scripted
// instrument, with the device clock virtual and the stream time-outs scaled.
class DriverLink : public ::testing::Test
{
protected:
    static constexpr unsigned Port = 41;

    void SetUp() override
    {
        Device::RegisterModuleDrivers();
        ASSERT_TRUE(peer.IsOpen());
    }

    void TearDown() override { driver.reset(); }

    // Scales the stream time-outs until the next call or the end of the test.
    void ScaleTimeouts(double factor)
    {
        // Undone first, or the new one would put this one back when it goes.
        timeoutScale.reset();
        timeoutScale.emplace(Device::CZvCommands::ScaleTimeoutsForTesting(factor));
    }

    // Builds the driver of `type` by the factory, opens the port with its
    // settings and attaches it. `scale` shortens the stream time-outs.
    template <class Driver = Device::CBleModuleDevice>
    Driver &Attach(Device::NTypes type, double scale = 0.25)
    {
        ScaleTimeouts(scale);
        driver.reset(Device::CreateDevice(type));
        auto serial = std::make_unique<StreamIO::CRs232Stream>();
        EXPECT_TRUE(serial->OpenPort(Port, StreamIO::OpenRead | StreamIO::OpenWrite, driver->GetPortSettings()));
        auto logging = std::make_unique<KvTest::LoggingStream>(std::move(serial));
        stream = logging.get();
        EXPECT_TRUE(driver->Attach(logging.release(), Device::PortSerial));
        auto *typed = dynamic_cast<Driver *>(driver.get());
        EXPECT_NE(typed, nullptr);
        return *typed;
    }

    // Runs the update job on the driver with `package`; the job's result.
    int RunUpdate(const PackageBuilder::Package &package, StepRecorder &recorder)
    {
        Device::SJobEntry job;
        job.type = Device::JobUpdate;
        job.callback = &recorder;
        job.device = driver.get();
        job.packageStream = new MemoryStream(package.Bytes());
        Device::RunUpdateJob(job);
        return recorder.code;
    }

    // The instrument answers a text command with a line.
    void Answer(const QByteArray &command, const QByteArray &text)
    {
        peer.Queue(command, KvTest::ScriptedPeer::Reply(text));
    }

    // Answers to the four module texts.
    void AnswerModule(const QByteArray &name = "BT1")
    {
        Answer("RMInNa", name);
        Answer("RMSeNu", "S1");
        Answer("RMFWVe", "1.2.0");
        Answer("RMHWVe", "A1");
    }

    std::optional<CScopedRestore> timeoutScale; // outlives the driver
    KvTest::PtyPeer peer{Port};
    KvTest::VirtualClock clock;
    std::unique_ptr<Device::CZvDevice> driver;
    KvTest::LoggingStream *stream = nullptr;
};
