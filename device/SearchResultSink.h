#pragma once

#include "device/Callback.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
struct TDeviceIdent;

namespace Device {

// Receives a search on the worker thread and hands its reports to the
// thread that built the sink, as queued calls: a found driver travels inside
// its call and belongs to the handler from then on. Destroying the sink drops
// the calls still on their way, and the drivers in them with them.
//
// The sink must outlive the search's reports: destroy it only after
// AbortDeviceThread has returned (true or false) or the end has arrived.
class CSearchResultSink : public CCallback
{
public:
    // A null device: the search has ended.
    using FoundHandler = std::function<void(std::unique_ptr<CZvDevice> device)>;
    using StatusHandler = std::function<void(const QString &text)>;

    CSearchResultSink(FoundHandler onFound, StatusHandler onStatus);
    ~CSearchResultSink() override;
    CSearchResultSink(const CSearchResultSink &) = delete;
    CSearchResultSink &operator=(const CSearchResultSink &) = delete;

    void OnDeviceFound(CZvDevice *device) override;
    void OnMessage(const QString &text) override;
    void OnFinished(const QString &, int) override {}
    void OnProgress(int, int, int) override {}

private:
    FoundHandler m_onFound;
    StatusHandler m_onStatus;
    std::unique_ptr<QObject> m_receiver;
};

// How the result page names a found instrument's port: "@ COM3:", "@ COM12"
// for "\\.\COM12", "@ IP:10.0.0.7" for "IP:10.0.0.7:3728"; nothing for a USB
// device path.
QString FoundDevicePortText(const QString &portName);
// The page's list entry: "Serial number: <serial>    <port text>".
QString FoundDeviceEntryText(const TDeviceIdent &ident, const QString &portName);

} // namespace Device
