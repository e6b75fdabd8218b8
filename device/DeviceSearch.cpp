/*
 * Runs a device search. Run creates a driver for the job's type, and SearchOnce branches by port
 * kind. Each branch opens candidate streams and passes them through OpenAndTry, TryPort and
 * TryIdentify. An identified instrument goes to the callback with its driver (Accept, HandOut),
 * and a fresh driver is created for the next candidate. An unidentified instrument's stream is
 * detached and deleted. m_status starts anew for each port, gathers that port's lines, and is
 * re-reported whole after each one.
 */
#include "device/DeviceSearch.h"

#include "device/Callback.h"
#include "device/DeviceThread.h"
#include "device/ZvDevice.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IpStream.h"
#include "streams/Rs232Stream.h"
#include "streams/UsbHostProbeControl.h"
#include "streams/UsbHostProbeManager.h"
#include "streams/UsbHostStream.h"
#include "streams/WinUsbHostStream.h"

#include <QStringList>

#include <memory>

namespace Device {

namespace {

constexpr int kLastSerialPort = 256;
constexpr std::uint32_t kReadWrite = StreamIO::OpenRead | StreamIO::OpenWrite;
// Separates the lines appended to m_status.
const QString kNewLine = QStringLiteral("\r\n");

} // namespace

// m_params refers into the job entry, so the entry must outlive the search.
CSearch::CSearch(const SJobEntry &job) : m_params(job.params), m_callback(job.callback) {}

CSearch::~CSearch()
{
    // Leaves no stream of this search registered for an outside cancel.
    SetJobStream(nullptr);
}

void CSearch::Run()
{
    // WLAN drivers get transport 3 and all others 0; drivers made later by EnsureDriver always get
    // 0.
    const int transport = m_params.portKind == PortWlan ? 3 : 0;
    m_driver.reset(CreateDevice(NTypes(m_params.deviceType), transport));
    if (m_driver) {
        SearchOnce();
    }
    // A type without a driver has nothing to search with.
    ReportEnd();
}

void CSearch::SearchOnce()
{
    switch (m_params.portKind) {
    case PortSerial: SearchSerial(); break;
    case PortUsb: SearchUsb(); break;
    case PortEthernet: SearchEthernet(); break;
    case PortWlan: SearchWlan(); break;
    default: break;
    }
}

void CSearch::Report(const QString &text) const
{
    // Checked on every call, so status lines stop as soon as an abort is raised.
    if (m_callback && !IsDeviceThreadAborted()) {
        m_callback->OnMessage(text);
    }
}

void CSearch::ReportEnd() const
{
    if (m_callback && !IsDeviceThreadAborted()) {
        m_callback->OnDeviceFound(nullptr);
    }
}

// The driver for the next candidate: a fresh one once the last was handed
// out.
void CSearch::EnsureDriver()
{
    // m_driver is null only after HandOut moved it out.
    if (!m_driver) {
        m_driver.reset(CreateDevice(NTypes(m_params.deviceType), 0));
    }
}

// Attaches the driver to an opened stream and identifies the instrument.
void CSearch::TryPort(std::unique_ptr<StreamIO::CIoStream> stream, NPorts port)
{
    CJobStreamScope scope(stream.get());
    // On a failed Attach, the unique_ptr still owns the stream and deletes it on return.
    if (!m_driver->Attach(stream.get(), port)) {
        return;
    }
    stream.release(); // the driver's now
    TryIdentify();
}

void CSearch::TryIdentify()
{
    TDeviceIdent ident;
    if (m_driver->Identify(ident)) {
        Accept(ident);
    } else {
        NotIdentified();
    }
}

void CSearch::ReportIdentity(const TDeviceIdent &ident)
{
    // Appended, so the found line follows this port's "Searching" line.
    m_status += kNewLine + FormatTableText(LoadResString(IdsFound), {ident.name, ident.serialNumber});
    Report(m_status);
}

void CSearch::Accept(const TDeviceIdent &ident)
{
    ReportIdentity(ident);
    m_found = true;
    HandOut();
}

void CSearch::HandOut()
{
    // The outside cancel must not reach the stream once the receiver holds it.
    SetJobStream(nullptr); // from here on the stream is the receiver's
    std::unique_ptr<CZvDevice> driver = std::move(m_driver);
    // When aborted, the driver is not released and is deleted with the local unique_ptr.
    if (m_callback && !IsDeviceThreadAborted()) {
        m_callback->OnDeviceFound(driver.release());
    }
}

void CSearch::DropStream()
{
    SetJobStream(nullptr);
    // The detached stream is deleted as this scope ends; the driver stays for the next candidate.
    std::unique_ptr<StreamIO::CIoStream> stream(m_driver ? m_driver->Detach() : nullptr);
}

void CSearch::NotIdentified()
{
    m_status += kNewLine + LoadResString(IdsNoDevice);
    Report(m_status);
    DropStream();
}

void CSearch::ReportOpenFailure(const QString &what)
{
    m_status += kNewLine + what;
    Report(m_status);
}

// Opens the stream (a failure thrown counts as not opened) and tries the
// instrument on it; a stream that did not open is reported with failure.
template <typename Stream, typename Open>
void CSearch::OpenAndTry(std::unique_ptr<Stream> stream, Open open, NPorts port, const QString &failure)
{
    bool opened = false;
    // Only FileException turns into a failed open; any other exception propagates.
    try {
        opened = open(*stream);
    } catch (const FileException &) {
        opened = false;
    }
    if (opened) {
        TryPort(std::move(stream), port);
    } else {
        ReportOpenFailure(failure);
    }
}

bool CSearch::SerialPassEnds(int port) const
{
    // Without scanAll, the pass ends after one port; with stopAtFirst, it ends after the first
    // instrument found; otherwise it runs to COM256.
    return port >= kLastSerialPort || !m_params.scanAll || (m_params.stopAtFirst && m_found);
}

void CSearch::SearchSerial()
{
    // When scanning, ports count up from 1; portToSkip is not opened but still goes through the
    // end test.
    int port = 0;
    for (;;) {
        bool skip = false;
        if (m_params.scanAll) {
            ++port;
            skip = port == m_params.portToSkip;
        } else {
            port = m_params.comPort;
        }
        if (!skip) {
            EnsureDriver();
            const QString portText = LoadResString(IdsSerial) + u' ' + QStringLiteral("COM%1:").arg(port);
            m_status = FormatTableText(LoadResString(IdsSearching), {m_driver->GetDisplayName(), portText});
            Report(m_status);
            OpenAndTry(
                std::make_unique<StreamIO::CRs232Stream>(),
                [&](StreamIO::CRs232Stream &stream) {
                    // A port of 0 or below never opens and is reported as an open failure.
                    return port > 0 && stream.OpenPort(unsigned(port), kReadWrite, m_driver->GetPortSettings());
                },
                PortSerial, LoadResString(IdsCouldNotOpenPort));
            // Checked after each port, so a scan of up to 256 ports stops promptly.
            if (IsDeviceThreadAborted()) {
                return;
            }
        }
        if (SerialPassEnds(port)) {
            return;
        }
    }
}

std::unique_ptr<StreamIO::CIoStream> CSearch::NewUsbStream(NTypes type) const
{
    // The stream class must match the enumeration chosen for the same type in SearchUsb.
    if (type == DevGalvastor2) {
        return std::make_unique<StreamIO::CUsbHostProbeControl>();
    }
    if (type == DevPlatform) {
        return std::make_unique<StreamIO::CWinUsbHostStream>();
    }
    return std::make_unique<StreamIO::CUsbHostStream>();
}

void CSearch::SearchUsb()
{
    m_status = FormatTableText(LoadResString(IdsSearching), {m_driver->GetDisplayName(), LoadResString(IdsUsb)});
    Report(m_status);
    const NTypes type = m_driver->GetTypeId();
    QStringList paths;
    std::uint32_t result = 0;
    if (type == DevGalvastor2) {
        result = StreamIO::EnumHidProbes(paths);
    } else if (type == DevPlatform) {
        result = StreamIO::EnumWinUsbDevices(paths);
    } else {
        result = StreamIO::EnumBulkUsbDevices(paths);
    }
    // A failed enumeration ends the USB search without a status line.
    if (result != 0) {
        return;
    }
    for (const QString &path : paths) {
        if (IsDeviceThreadAborted() || UsbPassEnds()) {
            return;
        }
        EnsureDriver();
        // The path alone does not say what went wrong.
        OpenAndTry(
            NewUsbStream(type), [&](StreamIO::CIoStream &stream) { return stream.Open(path, kReadWrite); }, PortUsb,
            path + u' ' + LoadResString(IdsUsbOpenFailed));
    }
}

void CSearch::SearchEthernet()
{
    const QString portText = LoadResString(IdsEthernet) + u' ' + m_params.ipAddress;
    m_status = FormatTableText(LoadResString(IdsSearching), {m_driver->GetDisplayName(), portText});
    Report(m_status);
    // Gives "IP:<address>:3728".
    const QString name = QStringLiteral("IP:%1:%2").arg(m_params.ipAddress).arg(InstrumentTcpPort);
    OpenAndTry(
        std::make_unique<StreamIO::CIpStream>(),
        [&](StreamIO::CIpStream &stream) { return stream.Open(name, kReadWrite); }, PortEthernet,
        LoadResString(IdsCouldNotOpenPort));
}

void CSearch::SearchWlan()
{
    EnsureDriver();
    // WLAN attaches without a stream, so nothing is opened here and no open failure is reported.
    if (m_driver->Attach(nullptr, PortWlan)) {
        TryIdentify();
    }
}

void RunSearchJob(const SJobEntry &job)
{
    // The temporary lives only for Run; the job must stay valid that long.
    CSearch(job).Run();
}

} // namespace Device
