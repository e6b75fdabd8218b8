/*
 * Stands in for a HID probe and its backend in the stream tests. FakeHidProbe keeps all state
 * under one mutex: a feature report that acts as a mailbox, queues of device messages and input
 * reports, and logs of what the host sent and what the probe took. FakeHidHandle reaches that
 * state through the IHidDevice calls and counts open handles. FakeHidBackend maps paths to probes
 * and installs itself in the HID backend slot. Queued messages enter the mailbox only when the
 * host reads or writes the feature report.
 */
#pragma once

#include "streams/HidBackend.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// A scripted HID probe behind the HID seam. Its control side keeps one
// feature report used as a mailbox, as the probe firmware does: it places
// queued messages when the mailbox is free, clears the length when the host
// frees the mailbox, and takes the host's messages (unless told to ignore
// them). Its data side delivers queued input reports.
class FakeHidProbe
{
public:
    // These are flags in byte 1 of the feature report; bits 5 to 7 of the same byte hold a
    // three-bit sequence.
    static constexpr std::uint8_t MailboxFree = 0x01;
    static constexpr std::uint8_t HostMessage = 0x02;

    explicit FakeHidProbe(int featureLength = 23, int inputLength = 17)
        : featureLength(featureLength), inputLength(inputLength), report(featureLength, 0)
    {
        // The mailbox starts free, so the first host read already places a queued message.
        report[1] = MailboxFree;
    }

    void QueueMessage(const QByteArray &message)
    {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    }
    void QueueInput(std::uint8_t sequence, const QByteArray &payload)
    {
        std::vector<std::uint8_t> r(inputLength, 0);
        // The sequence goes in the top three bits and the payload length in the low four; byte 0
        // stays 0 and the payload starts at byte 2.
        r[1] = static_cast<std::uint8_t>((sequence << 5) | (payload.size() & 0x0F));
        std::memcpy(r.data() + 2, payload.constData(), static_cast<size_t>(payload.size()));
        std::lock_guard lock(mutex);
        inputs.push_back(r);
        // Wakes any ReadInputReport that is waiting on this probe.
        inputArrived.notify_all();
    }

    // Host side, through the handles.
    std::vector<std::uint8_t> GetFeature()
    {
        std::lock_guard lock(mutex);
        // Placing on each read lets a message queued after the host's last write appear on the
        // next poll.
        PlaceNext();
        return report;
    }
    void SetFeature(const std::uint8_t *data, int length)
    {
        std::lock_guard lock(mutex);
        std::vector<std::uint8_t> host(data, data + length);
        // Every host report is logged, even while neverFrees keeps the mailbox held.
        sent.push_back(host);
        if (neverFrees) {
            return;
        }
        // The low six bits of byte 2 carry the length; its top two bits are kept apart by the 0xC0
        // masks.
        const int hostLength = host[2] & 0x3F;
        // A host message has the host bit set, the free bit clear and a nonzero length. For byte 1
        // = 0x02 and byte 2 = 0x05, the five bytes from byte 3 are taken and byte 1 becomes 0x03.
        if ((host[1] & HostMessage) && !(host[1] & MailboxFree) && hostLength > 0) {
            received.push_back(QByteArray(reinterpret_cast<const char *>(host.data() + 3), hostLength));
            report = host;
            report[1] |= MailboxFree; // taken; host-message bit left for the host to see
        } else if (host[1] & MailboxFree) {
            // A report that has the free bit set and is not a host message hands the mailbox back.
            report = host;
            report[2] &= 0xC0; // seen: the length is cleared, the payload stays
        }
        PlaceNext();
    }

    const int featureLength;
    const int inputLength;
    std::mutex mutex;
    std::condition_variable inputArrived;
    std::vector<std::uint8_t> report;
    std::deque<QByteArray> messages;
    std::deque<std::vector<std::uint8_t>> inputs;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<QByteArray> received;
    bool neverFrees = false;
    int openHandles = 0;

private:
    void PlaceNext()
    {
        // The caller holds the lock.
        if (neverFrees || messages.empty() || !(report[1] & MailboxFree)) {
            return;
        }
        const QByteArray m = messages.front();
        messages.pop_front();
        // The sequence wraps modulo 8, so 7 becomes 0.
        const std::uint8_t sequence = static_cast<std::uint8_t>(((report[1] >> 5) + 1) & 7);
        // Mask 0x1C clears both flags, so the mailbox reads as held by a device message until the
        // host frees it. For example, byte 1 = 0x01 with sequence 0 becomes 0x20.
        report[1] = static_cast<std::uint8_t>((report[1] & 0x1C) | (sequence << 5));
        report[2] = static_cast<std::uint8_t>((report[2] & 0xC0) | m.size());
        std::memcpy(report.data() + 3, m.constData(), static_cast<size_t>(m.size()));
    }
};

class FakeHidHandle : public StreamIO::IHidDevice
{
public:
    explicit FakeHidHandle(std::shared_ptr<FakeHidProbe> probe) : m_probe(std::move(probe))
    {
        std::lock_guard lock(m_probe->mutex);
        // Tests read openHandles to check that the stream closed what it opened.
        ++m_probe->openHandles;
    }
    ~FakeHidHandle() override
    {
        std::lock_guard lock(m_probe->mutex);
        --m_probe->openHandles;
    }

    int FeatureReportLength() const override { return m_probe->featureLength; }
    int InputReportLength() const override { return m_probe->inputLength; }

    // Copies at most length bytes and leaves the error argument unwritten.
    int GetFeatureReport(std::uint8_t *data, int length, std::uint32_t &) override
    {
        const std::vector<std::uint8_t> r = m_probe->GetFeature();
        const int n = std::min<int>(length, static_cast<int>(r.size()));
        std::memcpy(data, r.data(), static_cast<size_t>(n));
        return n;
    }
    int SendFeatureReport(const std::uint8_t *data, int length, std::uint32_t &) override
    {
        m_probe->SetFeature(data, length);
        return length;
    }
    int ReadInputReport(std::uint8_t *data, int length, int timeoutMs, std::uint32_t &) override
    {
        std::unique_lock lock(m_probe->mutex);
        auto ready = [this] { return !m_probe->inputs.empty(); };
        // A negative time-out waits for input without limit; otherwise the call returns 0 when
        // nothing came in time.
        if (timeoutMs < 0) {
            m_probe->inputArrived.wait(lock, ready);
        } else if (!m_probe->inputArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
            return 0;
        }
        const std::vector<std::uint8_t> r = m_probe->inputs.front();
        m_probe->inputs.pop_front();
        const int n = std::min<int>(length, static_cast<int>(r.size()));
        std::memcpy(data, r.data(), static_cast<size_t>(n));
        return n;
    }

private:
    std::shared_ptr<FakeHidProbe> m_probe;
};

class FakeHidBackend : public StreamIO::IHidBackend
{
public:
    std::shared_ptr<FakeHidProbe> Plug(const QString &path, std::uint16_t vendor, int featureLength = 23)
    {
        auto probe = std::make_shared<FakeHidProbe>(featureLength);
        // Plugging a path again replaces its probe.
        probes[path] = {vendor, probe};
        return probe;
    }

    std::uint32_t List(std::uint16_t vendor, QStringList &paths) override
    {
        for (const auto &[path, entry] : probes) {
            // Vendor 0 matches no probe, and the call always returns 0.
            if (vendor != 0 && entry.first == vendor) {
                paths << path;
            }
        }
        return 0;
    }
    std::unique_ptr<StreamIO::IHidDevice> Open(const QString &path, std::uint32_t &error) override
    {
        const auto it = probes.find(path);
        if (it == probes.end()) {
            // An unknown path gives error 2 and no handle; on success the error is left as the
            // caller set it.
            error = 2;
            return nullptr;
        }
        return std::make_unique<FakeHidHandle>(it->second.second);
    }

    std::map<QString, std::pair<std::uint16_t, std::shared_ptr<FakeHidProbe>>> probes;

private:
    // A member initialiser installs this backend in the HID backend slot, so the override is in
    // place from construction for as long as the Scoped member lives.
    HookSlot<IHidBackend *>::Scoped m_installed = StreamIO::HidBackendSlot().Override(this);
};
