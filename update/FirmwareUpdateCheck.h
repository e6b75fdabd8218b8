#pragma once

#include "device/DeviceConnection.h"
#include "device/DeviceRecords.h"
#include "update/FwFailCounters.h"
#include "update/UpdateSettings.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <thread>

class QObject;

// Looks on the update server for packages newer than what the connected
// instrument runs, on its own thread, and posts one version message per
// watched kind to the notify window. The thread works on copies Start takes
// from the driver; it never talks to the instrument.
class CFirmwareUpdateCheck : public IFirmwareUpdateCheck
{
public:
    // Exit codes of a run.
    enum NResult { ResultNone = -2, ResultFailed = -1, ResultDone = 0, ResultReminded = 2 };

    // An empty key means "Software\Zevrak\<product>\Settings".
    CFirmwareUpdateCheck(QObject *notifyWindow, QString registryKey,
                         SUpdateSettings settings = SUpdateSettings::Load());
    ~CFirmwareUpdateCheck() override;

    // `moduleMessage` is the module-firmware message (0: not posted).
    void Start(Device::CZvDevice *device, unsigned appMessage, unsigned osMessage, int moduleMessage) override;

    // Whether the last Start began a thread; Wait joins it and gives its
    // exit code (ResultNone when none ran).
    bool Started() const { return m_started; }
    int Wait();

    QString HardwareIdText() const { return m_hardwareIdText; }
    QString RegistryKey() const { return m_registryKey; }

private:
    void Stop();
    int Run();
    void Post(unsigned message, const CVersion &version) const;

    QPointer<QObject> m_notifyWindow;
    QString m_registryKey;
    SUpdateSettings m_settings;
    SFwFailCounters m_counters;
    QString m_hardwareIdText;
    TDeviceIdent m_identity;
    Device::CContents m_contents;
    unsigned m_appMessage = 0;
    unsigned m_osMessage = 0;
    unsigned m_moduleMessage = 0;
    unsigned m_module2Message = 0;
    bool m_started = false;
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_result{ResultNone};
    std::thread m_thread;
};

// Makes new device connections use this checker.
void InstallFirmwareUpdateCheck();
