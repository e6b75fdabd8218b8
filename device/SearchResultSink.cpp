/*
 * Bridges search reports from the worker thread to the thread that constructed the sink.
 * m_receiver is created in the constructor, so it belongs to that thread, and each report becomes
 * a lambda queued on it. The two free functions build the result page's text for a found
 * instrument from its identity and port name.
 */
#include "device/SearchResultSink.h"

#include "device/DeviceRecords.h"
#include "device/ZvDevice.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QMetaObject>
#include <QObject>

namespace Device {

CSearchResultSink::CSearchResultSink(FoundHandler onFound, StatusHandler onStatus)
    : m_onFound(std::move(onFound)), m_onStatus(std::move(onStatus)), m_receiver(std::make_unique<QObject>())
{
}

CSearchResultSink::~CSearchResultSink() = default;

void CSearchResultSink::OnDeviceFound(CZvDevice *device)
{
    // The raw driver is wrapped at once, so it is freed if the queued call is dropped or no
    // handler is set.
    std::unique_ptr<CZvDevice> owned(device);
    QMetaObject::invokeMethod(
        m_receiver.get(),
        [this, owned = std::move(owned)]() mutable {
            // The check runs on the receiving thread, so an empty handler simply lets the lambda's
            // unique_ptr destroy the driver.
            if (m_onFound) {
                m_onFound(std::move(owned));
            }
        },
        Qt::QueuedConnection);
}

void CSearchResultSink::OnMessage(const QString &text)
{
    QMetaObject::invokeMethod(
        m_receiver.get(),
        [this, text] {
            if (m_onStatus) {
                m_onStatus(text);
            }
        },
        Qt::QueuedConnection);
}

QString FoundDevicePortText(const QString &portName)
{
    const QString devicePrefix = QStringLiteral("\\\\.\\COM");
    QString text;
    // Dropping everything after the last colon removes the port: "WS:host:443" gives "WS:host".
    if (portName.startsWith(QLatin1String("IP:")) || portName.startsWith(QLatin1String("WS:"))) {
        text = portName.left(portName.lastIndexOf(u':'));
    } else if (portName.startsWith(devicePrefix)) {
        text = QStringLiteral("COM") + portName.mid(devicePrefix.size());
    } else if (portName.startsWith(QLatin1String("COM"))) {
        text = portName;
    }
    // Any other name, such as a USB path, gives an empty text, and then no "@ " is added.
    return text.isEmpty() ? text : QStringLiteral("@ ") + text;
}

QString FoundDeviceEntryText(const TDeviceIdent &ident, const QString &portName)
{
    return FormatTableText(LoadResString(IdsFoundEntry),
                           {ident.name, ident.serialNumber, FoundDevicePortText(portName)});
}

} // namespace Device
