#pragma once

#include "drivers/ClassicTextDevice.h"

#include <QByteArray>

#include <functional>

namespace Device {

// The moisture meter of type 39. It does not answer commands: it sends
// lines of readings by itself, and the driver knows it by hearing four
// readings in range. It cannot be updated and reports no identity.
class CHumitrackDevice : public CClassicTextDevice
{
public:
    CHumitrackDevice();
    CZvDevice *CreateInstance() const override { return new CHumitrackDevice; }
    static QString GetTypeName();

    bool Identify(TDeviceIdent &out) override;
    bool GetContents(CContents &) override { return false; }
    bool GetIdentity(TDeviceIdent &) override { return false; }
    std::int32_t GetHardwareId() override { return 0; }
    bool QueryUpdateIdentity(QString &) override { return false; }
    NError_code UpdateInit(const CPackageHeader &) override { return ErrNotReady; }
    NError_code UpdateEnterMode(const CPackageHeader &, const SBlockDescriptor &) override { return ErrNotReady; }
    NError_code UpdateWrite(const SBlockDescriptor &) override { return ErrOk; }
    NError_code UpdateLeaveMode(const CPackageHeader &, const SBlockDescriptor &) override { return ErrOk; }

    bool GetIdentityRecord(TDeviceIdentEx &out) const
    {
        out = m_ident;
        return true;
    }

    // Listens to bytes from `next` (false: nothing came) as Identify does:
    // true at the fourth reading from -1 to 99999 within 50 bytes.
    static bool HearsReadings(const std::function<bool(char &)> &next);
};

} // namespace Device
