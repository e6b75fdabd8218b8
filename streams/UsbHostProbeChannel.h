#pragma once

#include "streams/ByteQueue.h"
#include "streams/Deadline.h"
#include "streams/IoStream.h"
#include "streams/UsbHostProbeManager.h"

#include <atomic>
#include <memory>
#include <vector>

namespace StreamIO {

// What the control and the data channel of a HID probe share: the device
// handle held through the manager, the time-outs, the abort flag, the poll
// interval and the rest of a message a read took only part of.
//
// Abort may come from another thread: it ends the read or write in
// progress after its present step.
class CUsbHostProbeChannel : public CIoStream
{
public:
    ~CUsbHostProbeChannel() override;

    // Waits out probes arriving and leaving, then: the channel's handle is
    // still the manager's handle of its kind for its path.
    bool IsOpen() const override;
    bool GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs) override;
    bool SetTimeouts(std::int32_t readMs, std::int32_t writeMs) override;
    bool Abort() override;
    // Reads single bytes with no time-out until none comes.
    void PurgeInput() override;

    void SetPollInterval(std::uint32_t ms) { m_pollInterval = ms; }
    std::uint32_t GetPollInterval() const { return m_pollInterval; }

protected:
    explicit CUsbHostProbeChannel(CUsbHostProbeManager::Kind kind);

    // The start every Open shares; true when the manager handed out the
    // handle (otherwise the last error says why).
    bool AcquireForOpen(const QString &path, std::uint32_t flags);
    // The end every Close shares: the manager takes the handle back.
    void ReleaseForClose();

    // Bytes left of a message taken in part, up to n, into out.
    std::uint32_t TakePending(std::uint8_t *out, std::uint32_t n);
    // payload[0..size) was delivered up to taken: keep the rest.
    void KeepRest(const std::uint8_t *payload, std::uint32_t size, std::uint32_t taken);
    void DropPending();

    // Sleeps one poll interval when wanted, the abort flag is clear, more
    // than 1 ms has passed and elapsed + reserveMs stays below timeoutMs
    // (-1: no limit), so that the last poll still falls inside the time-out.
    void PollPause(bool wanted, std::int64_t elapsedMs, std::int32_t timeoutMs, std::int64_t reserveMs) const;

    // Clears the abort flag when a transfer ends, however it ends.
    class AbortScope
    {
    public:
        explicit AbortScope(std::atomic<bool> &flag) : m_flag(flag) { m_flag = false; }
        ~AbortScope() { m_flag = false; }
        AbortScope(const AbortScope &) = delete;
        AbortScope &operator=(const AbortScope &) = delete;

    private:
        std::atomic<bool> &m_flag;
    };

    const CUsbHostProbeManager::Kind m_kind;
    std::shared_ptr<IHidDevice> m_device;
    TTimeouts m_timeouts;
    std::atomic<bool> m_abort{false};

private:
    std::uint32_t m_pollInterval = 1;
    CByteQueue m_pending;
};

} // namespace StreamIO
