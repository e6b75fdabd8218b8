#pragma once

#include "drivers/BleProbeDevice.h"

#include "streams/Version.h"

#include <array>
#include <cstdint>

namespace Device {

// The Leeb hardness probe behind a radio module (type 17), which also
// answers frame commands 0xC9 with a one-byte sub-command.
class CHarvoltDIDDevice : public CBleProbeDevice
{
public:
    // The probe's Co version and the 16-byte block read with it.
    struct SCoVersion
    {
        CVersion version;
        std::array<std::uint8_t, 16> block{};
        bool operator==(const SCoVersion &) const = default;
    };
    struct SProbeQuad
    {
        std::array<std::uint16_t, 4> values{};
        SCoVersion co;
    };

    CHarvoltDIDDevice();
    CZvDevice *CreateInstance() const override { return new CHarvoltDIDDevice; }
    static QString GetTypeName();

    bool ReadProbeQuad(SProbeQuad &out);
    // Asks only when nothing is cached yet or `refresh` is set; the version
    // and its block are kept together, only when both were read.
    bool ReadCoVersion(SCoVersion &out, bool refresh);
    bool ReadProbeTripleA(std::array<std::uint32_t, 3> &out) { return ReadTriple(0x21, out); }
    bool ReadProbeTripleB(std::array<std::uint32_t, 3> &out) { return ReadTriple(0x22, out); }
    // One frame: 0x10 "WDCorA", each value's low 16 bits high byte first,
    // CR; answered by four bytes.
    bool WriteCorA(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Writes "WDSeDa" only when the probe holds other data, then reads back.
    bool WriteSerialData(const QString &text) override;
    bool SetOtmMode(bool on);
    bool GetOtmMode() const { return m_otm; }
    // Sub-command 0x41: eight bytes as 16 upper-case hexadecimal digits.
    bool ReadProbeUniqueId(QString &out);

protected:
    QString SerialPlaceholder() const override { return QStringLiteral("HD52-000-0000"); }

private:
    bool ReadTriple(std::uint8_t sub, std::array<std::uint32_t, 3> &out);

    bool m_otm = false;
    SCoVersion m_co;
};

} // namespace Device
