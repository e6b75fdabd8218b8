#pragma once

namespace StreamIO {
class CIoStream;
}
struct TDeviceIdent;

#include "device/DeviceJob.h"
#include "device/DeviceTypes.h"

#include <QString>

#include <memory>

namespace Device {

// TCP port of the instrument's command protocol; an Ethernet search always
// uses it.
constexpr int InstrumentTcpPort = 3728;

// Runs one search job on the worker thread: for every candidate port of the
// job's interface it creates a driver of the wanted type, opens the port,
// attaches the driver and identifies the instrument. Each instrument found
// goes to OnDeviceFound (the receiver owns it, attached to its open stream);
// status texts go to OnMessage; the end is OnDeviceFound(nullptr). Nothing
// is reported once the worker's abort flag is raised.
void RunSearchJob(const SJobEntry &job);

class CZvDevice;

// One search over the job's interface: the port order, streams, status texts
// and failure reports of a device search. The reconnect job searches with
// the same branches and changes what an identified instrument leads to.
class CSearch
{
public:
    explicit CSearch(const SJobEntry &job);
    virtual ~CSearch();
    CSearch(const CSearch &) = delete;
    CSearch &operator=(const CSearch &) = delete;

    // The whole device search: a driver, one pass, the end report.
    void Run();

protected:
    // One pass over the interface's candidates with the current driver.
    void SearchOnce();
    // An instrument identified: hand the driver out.
    virtual void Accept(const TDeviceIdent &ident);
    // After a serial port: whether the serial pass ends here.
    virtual bool SerialPassEnds(int port) const;
    // After a USB path: whether the rest of the paths are left.
    virtual bool UsbPassEnds() const { return false; }

    // A status text, unless the job has been aborted.
    void Report(const QString &text) const;
    void ReportEnd() const;
    // Adds the identity line to the status text and reports it.
    void ReportIdentity(const TDeviceIdent &ident);
    // Hands the driver to the receiver, unless the job has been aborted.
    void HandOut();
    // Takes the stream back from the driver and deletes it.
    void DropStream();

    const SSearchParams &m_params;
    CCallback *m_callback;
    std::unique_ptr<CZvDevice> m_driver; // null once handed out
    bool m_found = false;
    QString m_status;

private:
    void EnsureDriver();
    void TryPort(std::unique_ptr<StreamIO::CIoStream> stream, NPorts port);
    void TryIdentify();
    void NotIdentified();
    void ReportOpenFailure(const QString &what);
    template <typename Stream, typename Open>
    void OpenAndTry(std::unique_ptr<Stream> stream, Open open, NPorts port, const QString &failure);
    std::unique_ptr<StreamIO::CIoStream> NewUsbStream(NTypes type) const;
    void SearchSerial();
    void SearchUsb();
    void SearchEthernet();
    void SearchWlan();
};

} // namespace Device
