/*
 * Drives the control channel's feature-report mailbox. Write places one host message and polls
 * until the device takes it, while Read polls for device messages, frees the mailbox for each and
 * buffers whatever the caller's count leaves over. Both keep a report buffer of the feature report
 * length, filled by Fetch and sent back by Put after a flag or length change. Each loops until its
 * time-out, pausing in PollPause between polls and checking the abort flag after it. Open must run
 * first: it sizes both buffers, and when there is no room for a payload it leaves them empty so
 * Read and Write return 0.
 */
#include "streams/UsbHostProbeControl.h"

#include "platform/FileException.h"
#include "streams/Deadline.h"

#include <algorithm>
#include <cstring>

namespace StreamIO {

namespace {

constexpr std::uint8_t kMailboxFree = 0x01;
constexpr std::uint8_t kHostMessage = 0x02;
constexpr std::uint8_t kLengthMask = 0x3F;

std::uint8_t DeviceSequence(const std::vector<std::uint8_t> &report)
{
    // The device sequence number sits in bits 5-7 of byte 1; Read compares it to tell whether the
    // device has answered the freed mailbox.
    return static_cast<std::uint8_t>(report[1] >> 5);
}

// Takes bits 0-5 of byte 2 and cuts them to the bytes after the 3-byte header: a length field of
// 63 in a 20-byte report gives 17.
std::uint32_t PayloadLength(const std::vector<std::uint8_t> &report)
{
    // A length beyond the report is the device's mistake; never read past it.
    return std::min<std::uint32_t>(report[2] & kLengthMask, static_cast<std::uint32_t>(report.size() - 3));
}

void SetPayloadLength(std::vector<std::uint8_t> &report, std::uint32_t length)
{
    // Replaces bits 0-5 only and keeps bits 6-7; a length over 63 loses its upper bits.
    report[2] = static_cast<std::uint8_t>((report[2] & ~kLengthMask) | (length & kLengthMask));
}

} // namespace

CUsbHostProbeControl::CUsbHostProbeControl() : CUsbHostProbeChannel(CUsbHostProbeManager::Control) {}

CUsbHostProbeControl::~CUsbHostProbeControl()
{
    // Gives the handle back to the manager, so a channel destroyed while open does not leave its
    // kind marked as in use.
    ReleaseForClose();
}

bool CUsbHostProbeControl::Open(const QString &path, std::uint32_t flags)
{
    // Cleared first, so a failed acquire leaves FeatureReportLength at 0.
    m_length = 0;
    if (!AcquireForOpen(path, flags)) {
        return false;
    }
    m_length = m_device->FeatureReportLength();
    m_writeReport.clear();
    m_readReport.clear();
    if (m_length <= 3) {
        return GetLastError() == 0; // no mailbox: reads and writes move nothing
    }
    m_writeReport.assign(static_cast<std::size_t>(m_length), 0);
    m_readReport.assign(static_cast<std::size_t>(m_length), 0);
    std::uint32_t error = 0;
    // Fetches the current report once, so the first Read compares against the device sequence
    // number already present.
    if (m_device->GetFeatureReport(m_readReport.data(), m_length, error) < 0) {
        SetLastError(error);
    }
    return GetLastError() == 0;
}

void CUsbHostProbeControl::Close()
{
    ClearError();
    m_writeReport.clear();
    m_readReport.clear();
    ReleaseForClose();
}

void CUsbHostProbeControl::Fetch(std::vector<std::uint8_t> &report)
{
    std::uint32_t error = 0;
    const int got = m_device->GetFeatureReport(report.data(), m_length, error);
    if (got < 0) {
        Fail(error);
    }
    if (got < m_length) {
        // A short report is zero-padded from byte 1 on, keeping byte 0 (the report id), so flags
        // or payload from the previous fetch are not read as current.
        std::fill(report.begin() + std::max(got, 1), report.end(), 0);
    }
}

void CUsbHostProbeControl::Put(const std::vector<std::uint8_t> &report)
{
    std::uint32_t error = 0;
    if (m_device->SendFeatureReport(report.data(), m_length, error) < 0) {
        Fail(error);
    }
}

void CUsbHostProbeControl::Flush()
{
    ClearError();
    if (!m_device || m_writeReport.empty()) {
        return;
    }
    Fetch(m_writeReport);
    const std::uint8_t flags = m_writeReport[1];
    // Only a host message still marked, with the mailbox not free or a length left in it, needs
    // clearing; otherwise Flush sends nothing.
    if ((flags & kHostMessage) && (!(flags & kMailboxFree) || PayloadLength(m_writeReport) != 0)) {
        m_writeReport[1] |= kMailboxFree;
        SetPayloadLength(m_writeReport, 0);
        Put(m_writeReport);
    }
}

std::uint32_t CUsbHostProbeControl::Write(const void *buffer, std::uint32_t count)
{
    ClearError();
    AbortScope abortScope(m_abort);
    // count must fit the payload area, 1 to L - 3 bytes; a 64-byte report allows up to 61.
    if (!m_device || m_writeReport.empty() || count == 0 || count > static_cast<std::uint32_t>(m_length - 3)) {
        return 0;
    }
    const auto *data = static_cast<const std::uint8_t *>(buffer);
    const CDeadline deadline(m_timeouts.write);
    bool placed = false;
    for (;;) {
        Fetch(m_writeReport);
        std::uint8_t &flags = m_writeReport[1];
        if (flags & kMailboxFree) {
            if (placed && (flags & kHostMessage)) {
                // Taken: acknowledge and be done.
                m_writeReport[3] = data[0];
                SetPayloadLength(m_writeReport, 0);
                Put(m_writeReport);
                return count;
            }
            // Places the message when the mailbox is free and empty, or places it again when,
            // after placing, the mailbox is free and the host-message bit is clear.
            if ((!placed && PayloadLength(m_writeReport) == 0) || (placed && !(flags & kHostMessage))) {
                std::memcpy(m_writeReport.data() + 3, data, count);
                // The host sequence in bits 2-4 goes up by one modulo 8, so 7 becomes 0. The new
                // flags clear the mailbox-free bit and the old sequence bits (0x1C, bits 2-4),
                // then set the host-message bit with the new sequence.
                const std::uint8_t sequence = static_cast<std::uint8_t>((((flags >> 2) & 7) + 1) & 7);
                flags = static_cast<std::uint8_t>((flags & ~(kMailboxFree | 0x1C)) | kHostMessage | (sequence << 2));
                SetPayloadLength(m_writeReport, count);
                Put(m_writeReport);
                placed = true;
            }
        }
        if (deadline.Reached()) {
            SetLastError(FileException::Timeout);
            // Withdraw the message so the mailbox is usable again.
            m_writeReport[1] |= kMailboxFree;
            SetPayloadLength(m_writeReport, 0);
            Put(m_writeReport);
            return 0;
        }
        // Pauses only while the message is not yet placed or the device has not freed the mailbox.
        // The 3 ms held back keeps the last poll inside the write time-out.
        const bool waiting = !placed || !(m_writeReport[1] & kMailboxFree);
        PollPause(waiting, deadline.ElapsedMs(), m_timeouts.write, 3);
        if (m_abort) {
            return 0;
        }
        if (placed && (m_writeReport[1] & kMailboxFree)) {
            return count;
        }
    }
}

std::uint32_t CUsbHostProbeControl::Read(void *buffer, std::uint32_t count)
{
    ClearError();
    AbortScope abortScope(m_abort);
    if (!m_device || m_readReport.empty() || count == 0 || count > static_cast<std::uint32_t>(m_length - 3)) {
        return 0;
    }
    auto *out = static_cast<std::uint8_t *>(buffer);
    // What an earlier Read left of a message is delivered before any new report is fetched.
    std::uint32_t delivered = TakePending(out, count);
    if (delivered == count) {
        return count;
    }
    std::uint8_t sequence = DeviceSequence(m_readReport);
    const CDeadline deadline(m_timeouts.read);
    for (;;) {
        Fetch(m_readReport);
        const std::uint8_t flags = m_readReport[1];
        const std::uint32_t length = PayloadLength(m_readReport);
        // Neither the free nor the host-message bit set, with a nonzero length, marks a message
        // from the device. It is taken only while the caller still wants bytes.
        if (!(flags & (kMailboxFree | kHostMessage)) && length != 0 && delivered < count) {
            // A device message: take what is missing, keep the rest apart
            // (the report buffer is fetched anew while the ack is awaited).
            const std::uint8_t *payload = m_readReport.data() + 3;
            const std::uint32_t take = std::min(length, count - delivered);
            std::memcpy(out + delivered, payload, take);
            KeepRest(payload, length, take);
            delivered += take;
            // Setting mailbox-free with the length kept, then sending the report, hands the
            // mailbox back to the device.
            m_readReport[1] |= kMailboxFree;
            Put(m_readReport);
            sequence = DeviceSequence(m_readReport);
        }
        if (deadline.Reached()) {
            SetLastError(FileException::Timeout);
            break;
        }
        const bool missing = delivered < count;
        const bool busy = !(m_readReport[1] & kMailboxFree) || PayloadLength(m_readReport) != 0;
        // Pauses while bytes are missing or the device has not yet answered the freed mailbox,
        // keeping one poll interval plus 1 ms back from the read time-out.
        PollPause(missing || busy, deadline.ElapsedMs(), m_timeouts.read, GetPollInterval() + 1);
        if (m_abort) {
            break;
        }
        if (missing) {
            continue;
        }
        // Everything delivered: wait until the device saw the mailbox freed
        // (it clears the length) or placed its next message.
        if (DeviceSequence(m_readReport) == sequence && busy) {
            continue;
        }
        break;
    }
    // This may be fewer than count. After a time-out the last error is Timeout; after an abort it
    // stays clear.
    return delivered;
}

} // namespace StreamIO
