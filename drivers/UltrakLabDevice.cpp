/*
 * Drives the Ultrak Lab instrument on the classic text driver, with traits that add a bootloader
 * field and loader entry, and adds binary service commands through SendBinaryCommand.
 * WriteServiceData sends four 0x0B frames: selector 0 alone, then the three texts under selectors
 * 1, 3 and 2. QueryControlState decodes an 0x07 answer into readiness flags and a 16-bit value,
 * and SendControl4 sends 0x07 with 4 and ignores the answer.
 */
#include "drivers/UltrakLabDevice.h"

#include "drivers/FieldText.h"
#include "platform/Ansi.h"

#include <array>

namespace Device {

namespace {

constexpr int ServiceTimeoutMs = 3000;
constexpr int ControlStateTimeoutMs = 80000;
// SendBinaryCommand results at or above 240 count as failure here.
constexpr int FirstFailure = 240;
constexpr int ControlAnswer = 10;
// A binary frame carries at most this many payload bytes.
constexpr int MaxPayload = 47;

CClassicTextDevice::STraits Traits()
{
    CClassicTextDevice::STraits traits;
    traits.order = CClassicTextDevice::FieldOrder::WithBootloader;
    traits.query = CClassicTextDevice::LoaderQuery::LoaderMode;
    traits.hasLoader = true;
    traits.loaderCommand = 0x01;
    traits.enterFrames = 15;
    traits.enterPauseMs = 50;
    return traits;
}

} // namespace

CUltrakLabDevice::CUltrakLabDevice() : CClassicTextDevice(DevUltrakLab, Traits()) {}

QString CUltrakLabDevice::GetTypeName()
{
    return GetDeviceTypeName(DevUltrakLab);
}

bool CUltrakLabDevice::WriteServiceData(QString first, QString second, QString third)
{
    // Selector and NUL leave the rest of a frame's payload to the text.
    constexpr qsizetype maxText = MaxPayload - 2;
    if (!IsFieldText(first, maxText) || !IsFieldText(second, maxText) || !IsFieldText(third, maxText)) {
        return false;
    }
    auto send = [this](char selector, const QString *text) {
        QByteArray payload(1, selector);
        if (text) {
            payload += Ansi::FromUnicode(*text);
            payload += '\0';
        }
        // A buffer size of 1 leaves room for one answer byte in the payload buffer.
        return SendBinaryCommand(0x0B, int(payload.size()), reinterpret_cast<std::uint8_t *>(payload.data()), 1,
                                 ServiceTimeoutMs) < FirstFailure;
    };
    // && stops at the first failed frame, so the later fields are not sent once one fails.
    return send('\x00', nullptr) && send('\x01', &first) && send('\x03', &second) && send('\x02', &third);
}

bool CUltrakLabDevice::QueryControlState(SControlState &out)
{
    out = SControlState{};
    // Only answer[0] starts as 0xFF, the rest as zero; after the exchange it must read 0xFF for
    // the answer to count.
    std::array<std::uint8_t, ControlAnswer> answer{0xFF};
    const int got = SendBinaryCommand(0x07, 1, answer.data(), ControlAnswer, ControlStateTimeoutMs);
    if ((got != 6 && got != 7) || answer[0] != 0xFF) {
        return false;
    }
    out.readyA = answer[1] == 0;
    out.readyB = answer[2] == 0;
    out.readyC = answer[5] == 0;
    // Little-endian: bytes 0x34 and 0x12 give 0x1234.
    out.value = std::uint16_t(answer[3] | answer[4] << 8);
    // For any name other than "Ultrak Lab+" (case ignored), readyD is true without looking at
    // answer[6].
    out.readyD = m_ident.name.compare(QStringLiteral("Ultrak Lab+"), Qt::CaseInsensitive) != 0 || answer[6] == 0;
    return out.readyA && out.readyB && out.readyC && out.readyD;
}

bool CUltrakLabDevice::SendControl4()
{
    std::array<std::uint8_t, ControlAnswer> answer{0x04};
    // The result is ignored, so the method reports true even when the exchange fails.
    SendBinaryCommand(0x07, 1, answer.data(), ControlAnswer, ServiceTimeoutMs);
    return true;
}

} // namespace Device
