#pragma once

#include "drivers/ClassicIdent.h"

#include "device/ZvDevice.h"

#include <cstdint>

namespace Device {

// What the drivers of the older serial instruments with long binary frames
// share: the "@ID@" identity with a bootloader version, frames of long
// payloads sent whole ("C1", command, payload) and answered by one status
// byte, recovery to operating mode 8, and the block update with whole
// blocks, CRC-16 checks and a leave-mode step that may send the key again.
class CLongFrameDevice : public CZvDevice
{
public:
    bool Attach(StreamIO::CIoStream *stream, NPorts port) override;
    std::uint32_t GetTransferBlockSize() const override { return 0; }
    std::uint32_t GetTransferChecksum() const override { return 1; }
    bool RecoverConnection() override;
    bool Identify(TDeviceIdent &out) override;
    QString GetInfoText() override;
    QString GetSerialNumber() const override { return m_ident.serialNumber; }
    bool GetContents(CContents &out) override;
    int SendBinaryCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize,
                          int timeoutMs) override;
    NError_code UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block) override;

    bool GetIdentityRecord(TBootDeviceIdent &out) const
    {
        out = m_ident;
        return true;
    }

protected:
    // `longFrom`: the payload length from which frames go out long.
    CLongFrameDevice(NTypes type, int longFrom);

    // The display name for an instrument's model code; the code itself when
    // it has none.
    virtual QString ModelName(const QString &code) const { return code; }
    // A command the class answers in its own way; false to send it as usual.
    virtual bool SpecialCommand(std::uint8_t, int, std::uint8_t *, int, int, int &) { return false; }
    // The status byte of a long frame; 252 for every failure.
    int SendLongFrame(std::uint8_t command, int payloadLength, const std::uint8_t *payload, int timeoutMs);

    TBootDeviceIdent m_ident;
    QString m_infoText;

private:
    int m_longFrom;
};

} // namespace Device
