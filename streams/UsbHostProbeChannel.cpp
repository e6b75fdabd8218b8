#include "streams/UsbHostProbeChannel.h"

#include "streams/Deadline.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace StreamIO {

namespace {

// IsOpen waits out arrivals and departures, but not for ever: a probe event
// that nobody resets (two threads waiting at once) would otherwise hold it.
constexpr int kSettleLimitMs = 2000;
// PurgeInput gives up on a probe that never stops talking.
constexpr int kPurgeLimit = 1 << 16;

} // namespace

CUsbHostProbeChannel::CUsbHostProbeChannel(CUsbHostProbeManager::Kind kind) : m_kind(kind) {}

CUsbHostProbeChannel::~CUsbHostProbeChannel() = default;

bool CUsbHostProbeChannel::IsOpen() const
{
    CUsbHostProbeManager &manager = GetUsbHostProbeManager();
    const CDeadline settle(kSettleLimitMs);
    std::uint32_t value = 0;
    int waitMs = 0;
    while (!settle.Reached()) {
        const std::uint32_t event = manager.WaitForEvent(value, waitMs);
        if (event != ProbeEventAttach && event != ProbeEventDetach) {
            break;
        }
        if (m_kind == CUsbHostProbeManager::Control) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waitMs = 50;
    }
    if (!m_device) {
        return false;
    }
    unsigned index = 0;
    return manager.FindDevice(GetName(), m_kind, index) == m_device;
}

bool CUsbHostProbeChannel::GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs)
{
    return m_timeouts.Get(readMs, writeMs);
}

bool CUsbHostProbeChannel::SetTimeouts(std::int32_t readMs, std::int32_t writeMs)
{
    return m_timeouts.Set(readMs, writeMs);
}

bool CUsbHostProbeChannel::Abort()
{
    m_abort = true;
    return true;
}

void CUsbHostProbeChannel::PurgeInput()
{
    const TTimeouts kept = m_timeouts;
    m_timeouts.Set(0, 0);
    try {
        std::uint8_t byte = 0;
        for (int i = 0; i < kPurgeLimit && Read(&byte, 1) == 1; ++i) {
        }
    } catch (const std::exception &) {
        // Purging is best effort; the next transfer reports a real failure.
    }
    m_timeouts = kept;
}

bool CUsbHostProbeChannel::AcquireForOpen(const QString &path, std::uint32_t flags)
{
    BeginOpen(path, flags);
    m_abort = false;
    DropPending();
    if (m_device) {
        // A handle from before the probe was reopened elsewhere: forget it.
        // It is not released, because the manager's count now belongs to
        // whichever channel holds the current handle.
        unsigned index = 0;
        if (GetUsbHostProbeManager().FindDevice(path, m_kind, index) != m_device) {
            m_device.reset();
        }
    }
    std::shared_ptr<IHidDevice> device;
    SetLastError(GetUsbHostProbeManager().AcquireDevice(path, m_kind, device));
    if (!device) {
        return false;
    }
    m_device = std::move(device);
    return true;
}

void CUsbHostProbeChannel::ReleaseForClose()
{
    m_abort = false;
    DropPending();
    if (!m_device) {
        return;
    }
    unsigned index = 0;
    CUsbHostProbeManager &manager = GetUsbHostProbeManager();
    const bool current = manager.FindDevice(GetName(), m_kind, index) == m_device;
    m_device.reset();
    if (current) {
        manager.ReleaseDevice(GetName(), m_kind);
    }
}

std::uint32_t CUsbHostProbeChannel::TakePending(std::uint8_t *out, std::uint32_t n)
{
    return static_cast<std::uint32_t>(m_pending.Take(out, n));
}

void CUsbHostProbeChannel::KeepRest(const std::uint8_t *payload, std::uint32_t size, std::uint32_t taken)
{
    if (taken < size) {
        m_pending.Assign(payload + taken, size - taken);
    }
}

void CUsbHostProbeChannel::DropPending()
{
    m_pending.Clear();
}

void CUsbHostProbeChannel::PollPause(bool wanted, std::int64_t elapsedMs, std::int32_t timeoutMs,
                                     std::int64_t reserveMs) const
{
    if (!wanted || m_pollInterval == 0 || m_abort || elapsedMs <= 1) {
        return;
    }
    if (timeoutMs >= 0 && elapsedMs + reserveMs >= timeoutMs) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(m_pollInterval));
}

} // namespace StreamIO
