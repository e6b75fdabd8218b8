#pragma once

#include "streams/UsbBackend.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

// A scripted USB device behind the USB seam: the test queues the packets
// the device sends and looks at the transfers the host made. Transfers
// behave as on the bus: an IN transfer ends with a full buffer or a short
// packet, an OUT transfer is taken whole (or never, when the device stalls).
class FakeUsbDevice
{
public:
    struct OutTransfer
    {
        QByteArray data;
        bool zeroPacket; // a zero-length packet followed on the bus
    };

    std::vector<StreamIO::TUsbEndpoint> endpoints = {
        {0x81, 2, 64}, // bulk IN
        {0x02, 2, 64}, // bulk OUT
    };

    // Packets the device will send, at most one packet size each; an empty
    // one is a zero-length packet.
    void Send(const QByteArray &packet)
    {
        std::lock_guard lock(mutex);
        packets.push_back(packet);
        changed.notify_all();
    }
    // A message split into packets as the device's USB stack does it.
    void SendMessage(const QByteArray &message, int packetSize = 64)
    {
        for (int at = 0; at < message.size(); at += packetSize) {
            Send(message.mid(at, packetSize));
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> packets;
    std::vector<int> inRequests; // lengths the host asked for
    std::vector<OutTransfer> written;
    bool acceptWrites = true;
    unsigned cancels = 0;
};

class FakeUsbHandle : public StreamIO::IUsbDevice
{
public:
    explicit FakeUsbHandle(std::shared_ptr<FakeUsbDevice> device) : m_device(std::move(device)) {}

    std::vector<StreamIO::TUsbEndpoint> Endpoints() const override { return m_device->endpoints; }

    StreamIO::TUsbResult Transfer(std::uint8_t endpoint, std::uint8_t *data, int length, int timeoutMs, bool zeroPacket,
                                  const StreamIO::TUsbCancel &cancel) override
    {
        using namespace std::chrono;
        FakeUsbDevice &d = *m_device;
        std::unique_lock lock(d.mutex);
        const unsigned cancelsAtStart = d.cancels;
        const auto until = steady_clock::now() + milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        StreamIO::TUsbResult result;
        auto wait = [&] {
            if (cancel.Requested() || d.cancels != cancelsAtStart) {
                result.status = StreamIO::EUsbStatus::Cancelled;
                return false;
            }
            if (timeoutMs < 0) {
                d.changed.wait(lock);
            } else if (d.changed.wait_until(lock, until) == std::cv_status::timeout) {
                result.status = StreamIO::EUsbStatus::TimedOut;
                return false;
            }
            return true;
        };

        if (!(endpoint & 0x80)) {
            while (!d.acceptWrites) {
                if (!wait()) {
                    return result;
                }
            }
            const int packet = d.endpoints[1].maxPacketSize;
            d.written.push_back(
                {QByteArray(reinterpret_cast<const char *>(data), length), zeroPacket && length % packet == 0});
            result.moved = length;
            return result;
        }

        d.inRequests.push_back(length);
        const int packet = d.endpoints[0].maxPacketSize;
        for (;;) {
            while (!d.packets.empty()) {
                const QByteArray p = d.packets.front();
                if (result.moved + p.size() > length) {
                    result.status = StreamIO::EUsbStatus::Failed; // babble
                    result.error = 234;
                    return result;
                }
                d.packets.pop_front();
                std::memcpy(data + result.moved, p.constData(), static_cast<size_t>(p.size()));
                result.moved += static_cast<int>(p.size());
                if (p.size() < packet || result.moved == length) {
                    return result; // short packet or full buffer
                }
            }
            if (!wait()) {
                return result;
            }
        }
    }

    void CancelTransfers() override
    {
        std::lock_guard lock(m_device->mutex);
        ++m_device->cancels;
        m_device->changed.notify_all();
    }

    std::uint32_t ClearHalt(std::uint8_t) override { return 0; }

private:
    std::shared_ptr<FakeUsbDevice> m_device;
};

class FakeUsbBackend : public StreamIO::IUsbBackend
{
public:
    std::shared_ptr<FakeUsbDevice> Plug(const QString &path, StreamIO::TUsbId id)
    {
        auto device = std::make_shared<FakeUsbDevice>();
        devices[path] = {id, device};
        return device;
    }

    std::uint32_t List(const std::vector<StreamIO::TUsbId> &ids, QStringList &paths) override
    {
        for (const auto &[path, entry] : devices) {
            for (const StreamIO::TUsbId &id : ids) {
                if (id == entry.first) {
                    paths << path;
                }
            }
        }
        return 0;
    }

    std::unique_ptr<StreamIO::IUsbDevice> Open(const QString &path, std::uint32_t &error) override
    {
        const auto it = devices.find(path);
        if (it == devices.end()) {
            error = 2;
            return nullptr;
        }
        error = 0;
        return std::make_unique<FakeUsbHandle>(it->second.second);
    }

    std::map<QString, std::pair<StreamIO::TUsbId, std::shared_ptr<FakeUsbDevice>>> devices;

private:
    HookSlot<IUsbBackend *>::Scoped m_installed = StreamIO::UsbBackendSlot().Override(this);
};
