#pragma once

#include "device/ZvDevice.h"

namespace Device {

// The base of the live instruments, most of them reached over WLAN. It keeps
// the transport value the factory hands over.
class CLiveDevice : public CZvDevice
{
public:
    // What a WLAN search passes, and what copies of a live driver are built with.
    static constexpr std::int32_t WlanTransport = 3;

    std::int32_t GetTransport() const { return m_transport; }

    // Closes the stream unless asked to keep it.
    void CloseConnection(bool keepStream) override;

protected:
    CLiveDevice(NTypes type, std::int32_t transport);

    bool AcceptsPort(NPorts port) const override;

    std::int32_t m_transport;
};

} // namespace Device
