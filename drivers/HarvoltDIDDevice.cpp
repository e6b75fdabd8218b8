/*
 * Drives the Leeb probe of type 17 through CBleProbeDevice. Most reads send a one-byte sub-command
 * through ProbeCommand, require a fixed answer length and decode 16-bit values high byte first.
 * The Co version and its 16-byte block are cached in m_co and attached to each ReadProbeQuad
 * result. WriteCorA bypasses the command object and writes its frame straight to m_stream. m_otm
 * holds only the last OTM state that was set successfully.
 */
#include "drivers/HarvoltDIDDevice.h"

#include "streams/IoStream.h"

namespace Device {

namespace {

std::uint16_t BigEndian16(const std::uint8_t *bytes)
{
    // Bytes 0x01 0x02 give 0x0102, that is 258.
    return std::uint16_t(bytes[0] << 8 | bytes[1]);
}

} // namespace

CHarvoltDIDDevice::CHarvoltDIDDevice() : CBleProbeDevice(DevHarvoltDID, Family::Leeb) {}

QString CHarvoltDIDDevice::GetTypeName()
{
    return GetDeviceTypeName(DevHarvoltDID);
}

bool CHarvoltDIDDevice::ReadProbeQuad(SProbeQuad &out)
{
    if (!m_commands) {
        return false;
    }
    // Asked in this order; the last answer is the first value.
    const std::pair<std::uint8_t, int> order[] = {{0x12, 1}, {0x13, 2}, {0x14, 3}, {0x11, 0}};
    // Each sub-command must answer two bytes. A failure returns false with `out` partly filled.
    for (const auto &[sub, slot] : order) {
        std::uint8_t answer[AnswerBuffer];
        if (ProbeCommand(sub, answer) != 2) {
            return false;
        }
        out.values[std::size_t(slot)] = BigEndian16(answer);
    }
    // The cached Co version is attached without a refresh, so the probe is asked only on the first
    // call.
    return ReadCoVersion(out.co, false);
}

bool CHarvoltDIDDevice::ReadCoVersion(SCoVersion &out, bool refresh)
{
    if (m_co.version.IsEmpty() || refresh) {
        if (!m_commands) {
            return false;
        }
        QString text;
        // A Query result below 5 counts as failure, before the binary block is asked for.
        if (Query("RDCoVe", text, 4000) < 5) {
            return false;
        }
        std::uint8_t answer[AnswerBuffer];
        if (ProbeCommand(0x23, answer) != 16) {
            return false;
        }
        // m_co changes only after both answers have arrived, so a failed refresh keeps the earlier
        // pair.
        m_co.version = CVersion(text);
        std::copy(answer, answer + 16, m_co.block.begin());
    }
    out = m_co;
    return true;
}

bool CHarvoltDIDDevice::ReadTriple(std::uint8_t sub, std::array<std::uint32_t, 3> &out)
{
    std::uint8_t answer[AnswerBuffer];
    if (!m_commands || ProbeCommand(sub, answer) != 6) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Three big-endian words from six bytes, widened to 32 bits.
        out[i] = BigEndian16(answer + 2 * i);
    }
    return true;
}

bool CHarvoltDIDDevice::WriteCorA(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    if (!m_commands || !m_stream) {
        return false;
    }
    QByteArray frame;
    frame.append(char(0x10)).append("WDCorA");
    for (const std::uint32_t value : {a, b, c}) {
        // Only the low 16 bits go out, so 0x12345 is sent as 0x23 0x45. The whole frame is 14
        // bytes.
        frame.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
    }
    frame.append(char(0x0D));
    if (m_stream->Write(frame.constData(), std::uint32_t(frame.size())) != std::uint32_t(frame.size())) {
        return false;
    }
    char answer[4];
    // Only the answer's length is checked, not its content.
    return m_stream->Read(answer, sizeof answer) == sizeof answer;
}

bool CHarvoltDIDDevice::WriteSerialData(const QString &text)
{
    if (!m_commands || text.isEmpty() || !IsWritableText(text, MaxSerialData)) {
        return false;
    }
    QString current;
    if (!ReadSerialData(current)) {
        return false;
    }
    // No write happens when the probe already holds the text.
    if (current == text) {
        return true;
    }
    // Success needs both the write and a read-back that matches.
    return SendWrite("WDSeDa", text) && ReadSerialData(current) && current == text;
}

bool CHarvoltDIDDevice::SetOtmMode(bool on)
{
    if (!Switch(on, "OTM_ON", "OTM_OFF")) {
        return false;
    }
    // Set only after the switch succeeds. The mode is never read back from the probe.
    m_otm = on;
    return true;
}

bool CHarvoltDIDDevice::ReadProbeUniqueId(QString &out)
{
    std::uint8_t answer[AnswerBuffer];
    // Makes two attempts. The eight answer bytes become 16 upper-case hex digits, so a first byte
    // 0x0A gives 0A at the start.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_commands && ProbeCommand(0x41, answer) == 8) {
            out = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(answer), 8).toHex().toUpper());
            return true;
        }
    }
    return false;
}

} // namespace Device
