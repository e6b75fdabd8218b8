/*
 * Runs the reconnect job as a search subclass. RunJob makes one driver for the parameters' device
 * type and repeats passes of waiting and searching once. Accept, SerialPassEnds and UsbPassEnds
 * override the search's hooks: they take each identified instrument and decide when a pass stops.
 * A match is handed on through the callback, and End reports the finish with a null device.
 */
#include "device/ReconnectJob.h"

#include "device/Callback.h"
#include "device/Clock.h"
#include "device/DeviceRecords.h"
#include "device/DeviceSearch.h"
#include "device/DeviceThread.h"
#include "device/ZvDevice.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

namespace Device {

namespace {

// A serial pass stops once the port number goes above this.
constexpr int kLastSerialPort = 255;

class CReconnect final : public CSearch
{
public:
    explicit CReconnect(const SJobEntry &job) : CSearch(job) {}

    void RunJob()
    {
        // The driver stays the same for every pass; WLAN too is searched
        // with the plain transport.
        m_driver.reset(CreateDevice(NTypes(m_params.deviceType), 0));
        if (!m_driver) {
            End();
            return;
        }
        // The time is taken before the first sleep, so the budget check counts the sleeps as well
        // as the searches.
        const std::int64_t start = Clock::NowMs();
        for (;;) {
            if (m_callback) {
                m_callback->OnMessage(LoadResString(IdsAwaitReconnect));
            }
            Clock::SleepUnlessAborted(m_params.delayMs);
            // A FileException from a pass only drops the stream. The loop then goes on to its
            // checks, so a broken link costs one pass, not the job.
            try {
                SearchOnce();
            } catch (const FileException &) {
                DropStream();
            }
            // m_found is set by Accept during SearchOnce. This return skips End because Accept has
            // already handed the driver on, and called End itself for WLAN.
            if (m_found) {
                return;
            }
            // Abort or a spent budget destroys the driver here, before the null report.
            if (IsDeviceThreadAborted() || Clock::ElapsedMs(start) >= m_params.delayMs) {
                m_driver.reset();
                End();
                return;
            }
        }
    }

protected:
    void Accept(const TDeviceIdent &ident) override
    {
        // The identity is reported before the serial check, so every instrument met is shown, not
        // only the awaited one.
        ReportIdentity(ident);
        // A foreign serial number or an abort drops the stream and lets the search go on with
        // m_found still false.
        if (IsDeviceThreadAborted() || m_driver->GetSerialNumber() != m_params.serialNumber) {
            DropStream();
            return;
        }
        m_found = true;
        const bool wlan = m_driver->GetPortType() == PortWlan;
        SetJobStream(nullptr); // the receiver's from here on
        if (m_callback) {
            // After release m_driver is empty, so the reset below destroys nothing when a callback
            // took the driver. Without a callback the driver is destroyed there.
            m_callback->OnDeviceFound(m_driver.release());
        }
        m_driver.reset();
        if (wlan) {
            End();
        }
    }

    bool SerialPassEnds(int port) const override
    {
        // Without scanAll this is true for any port, so the serial pass stops after the first port
        // it asks about.
        return m_found || IsDeviceThreadAborted() || port > kLastSerialPort || !m_params.scanAll;
    }

    bool UsbPassEnds() const override { return m_found; }

private:
    void End() const
    {
        if (m_callback) {
            m_callback->OnDeviceFound(nullptr);
        }
    }
};

} // namespace

void RunReconnectJob(const SJobEntry &job)
{
    // The temporary lives until RunJob returns, which covers the whole job.
    CReconnect(job).RunJob();
}

} // namespace Device
