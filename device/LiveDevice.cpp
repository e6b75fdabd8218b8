#include "device/LiveDevice.h"

#include "streams/IoStream.h"

namespace Device {

CLiveDevice::CLiveDevice(NTypes type, std::int32_t transport)
    : CZvDevice(type), m_transport(transport)
{
}

bool CLiveDevice::AcceptsPort(NPorts port) const
{
    return port == PortWlan || CZvDevice::AcceptsPort(port);
}

void CLiveDevice::CloseConnection(bool keepStream)
{
    if (!keepStream && m_stream)
        m_stream->CloseNoThrow();
}

} // namespace Device
