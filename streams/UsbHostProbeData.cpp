/*
 * Reads the data channel's input reports on a reader handle of its own, opened beside the handle
 * the manager shares with the control channel. Read first drains what the previous read left. It
 * then reads reports in short slices and takes a report only when its sequence number differs from
 * the last one seen, keeping any payload beyond count for the next read.
 */
#include "streams/UsbHostProbeData.h"

#include "platform/FileException.h"
#include "streams/Deadline.h"

#include <algorithm>
#include <cstring>

namespace StreamIO {

namespace {

// A wait for one report is cut into slices so that Abort ends it soon.
constexpr int kSliceMs = 20;

} // namespace

CUsbHostProbeData::CUsbHostProbeData() : CUsbHostProbeChannel(CUsbHostProbeManager::Data) {}

CUsbHostProbeData::~CUsbHostProbeData()
{
    m_reader.reset();
    ReleaseForClose();
}

bool CUsbHostProbeData::Open(const QString &path, std::uint32_t flags)
{
    m_length = 0;
    m_report.clear();
    m_reader.reset();
    if (!AcquireForOpen(path, flags)) {
        return false;
    }
    std::uint32_t error = 0;
    // Input reports come through this separate reader. If it cannot be opened, the shared handle
    // is given back before the error is reported.
    m_reader = GetHidBackend().Open(path, error);
    if (!m_reader) {
        ReleaseForClose();
        Fail(error != 0 ? error : std::uint32_t(FileException::FileNotFound));
    }
    m_length = m_reader->InputReportLength();
    // A report of 2 bytes or fewer carries no payload; the buffer then stays empty and Read
    // returns 0.
    if (m_length > 2) {
        m_report.assign(static_cast<std::size_t>(m_length), 0);
    }
    return GetLastError() == 0;
}

void CUsbHostProbeData::Close()
{
    ClearError();
    m_reader.reset();
    m_report.clear();
    ReleaseForClose();
}

std::uint8_t CUsbHostProbeData::GetSequence() const
{
    return m_report.empty() ? 0 : static_cast<std::uint8_t>((m_report[1] >> 5) & 7);
}

std::uint32_t CUsbHostProbeData::Read(void *buffer, std::uint32_t count)
{
    ClearError();
    AbortScope abortScope(m_abort);
    if (!m_device || !m_reader || m_report.empty() || count == 0) {
        return 0;
    }
    auto *out = static_cast<std::uint8_t *>(buffer);
    std::uint32_t delivered = TakePending(out, count);
    if (delivered == count) {
        return count;
    }
    // Before the first report the buffer is all zero, so a first report with sequence number 0
    // counts as not new.
    std::uint8_t sequence = GetSequence();
    const CDeadline deadline(m_timeouts.read);
    for (;;) {
        const int left = deadline.RemainingMs();
        std::uint32_t error = 0;
        const int got =
            m_reader->ReadInputReport(m_report.data(), m_length, left < 0 || left > kSliceMs ? kSliceMs : left, error);
        if (got < 0) {
            Fail(error);
        }
        if (got >= 2 && GetSequence() != sequence) {
            // The length is bits 0-3 of byte 1, cut to the bytes received: byte 1 = 0x25 means
            // sequence 1 and length 5.
            const std::uint32_t length =
                std::min<std::uint32_t>(m_report[1] & 0x0F, static_cast<std::uint32_t>(got - 2));
            const std::uint32_t take = std::min(length, count - delivered);
            std::memcpy(out + delivered, m_report.data() + 2, take);
            KeepRest(m_report.data() + 2, length, take);
            delivered += take;
            sequence = GetSequence();
        }
        if (delivered == count) {
            break;
        }
        if (deadline.Reached()) {
            SetLastError(FileException::Timeout);
            break;
        }
        PollPause(true, deadline.ElapsedMs(), m_timeouts.read, GetPollInterval() + 2);
        if (m_abort) {
            break;
        }
    }
    return delivered;
}

} // namespace StreamIO
