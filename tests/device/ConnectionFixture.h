#pragma once

#include "SearchRecorder.h"

#include "device/DeviceConnection.h"
#include "device/SearchResultSink.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>

// A wizard that does what the real one does on Finish: searches over
// Ethernet on the worker thread, takes the first instrument the search
// hands over through a result sink, and reports Finish. It records how the
// connection drove it.
class SearchingWizard : public IDeviceWizard
{
public:
    struct Log
    {
        QStringList calls;
        int runs = 0;
    };

    SearchingWizard(QString address, Log &log) : m_address(std::move(address)), m_log(log) { ++m_log.runs; }

    bool LoadSettings(const QString &key) override { return Call(QStringLiteral("load ") + key); }
    bool SaveSettings(const QString &key) override { return Call(QStringLiteral("save ") + key); }
    void SetDeviceType(Device::NTypes type) override { Call(QStringLiteral("type %1").arg(int(type))); }
    void SetExpress(bool on) override { Call(QStringLiteral("express %1").arg(on)); }

    int DoModal() override
    {
        Call(QStringLiteral("modal"));
        QEventLoop loop;
        Device::CSearchResultSink sink(
            [&](std::unique_ptr<Device::CZvDevice> device) {
                if (!device) {
                    loop.quit();
                } else if (!m_device) {
                    m_device = std::move(device);
                }
            },
            {});
        Device::ClearDeviceThreadAbort();
        Device::SSearchParams params = EthernetSearch(m_address);
        if (!Device::StartDeviceSearch(&sink, &params)) {
            return 2;
        }
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return m_device ? FinishId : 2;
    }

    std::unique_ptr<Device::CZvDevice> TakeDevice() override { return std::move(m_device); }

private:
    bool Call(const QString &what)
    {
        m_log.calls << what;
        return true;
    }

    QString m_address;
    Log &m_log;
    std::unique_ptr<Device::CZvDevice> m_device;
};

// Records the firmware checks the connection starts.
struct FirmwareCheckLog
{
    std::atomic<int> created{0};
    std::atomic<int> started{0};
    std::atomic<int> destroyed{0};
    std::atomic<Device::CZvDevice *> device{nullptr};
};

class RecordingFirmwareCheck : public IFirmwareUpdateCheck
{
public:
    explicit RecordingFirmwareCheck(FirmwareCheckLog &log) : m_log(log) { ++m_log.created; }
    ~RecordingFirmwareCheck() override { ++m_log.destroyed; }
    void Start(Device::CZvDevice *device, unsigned, unsigned, int) override
    {
        ++m_log.started;
        m_log.device = device;
    }

private:
    FirmwareCheckLog &m_log;
};

// The worker, the instrument at the test's own address, the wizard and the
// firmware-check fake installed, and the connection dropped afterwards.
class ConnectionTest : public WorkerTest
{
protected:
    void UseInstrumentAt(const QString &address, const InstrumentSim::Config &config = {})
    {
        StartInstrument(address, config);
        SetDeviceWizardFactory([this, address](StringId, int, std::uint16_t) {
            return std::make_unique<SearchingWizard>(address, wizardLog);
        });
        SetFirmwareCheckFactory(
            [this](QObject *, const QString &) { return std::make_unique<RecordingFirmwareCheck>(firmwareLog); });
    }

    void TearDown() override
    {
        DeviceConnection.Disconnect();
        WorkerTest::TearDown();
    }

    SearchingWizard::Log wizardLog;
    FirmwareCheckLog firmwareLog;

private:
    // What a test installs goes before the logs its fakes write to.
    const HookSlot<DeviceWizardFactory>::Scoped m_keptWizard = DeviceWizardSlot().Keep();
    const HookSlot<FirmwareCheckFactory>::Scoped m_keptFirmware = FirmwareCheckSlot().Keep();
};
