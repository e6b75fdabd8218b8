/*
 * Lets a search that opens a pseudo-terminal or a fake USB device reach the TCP simulator, with
 * one background thread shuttling bytes each way until the bridge is destroyed. Each constructor
 * connects to the simulator first, so the socket exists before the relay thread reads it. The
 * destructor stops and joins that thread before closing the socket.
 */
#pragma once

#include "tests/streams/FakeUsb.h"
#include "tools/instrument-sim/Simulator.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Relays bytes between a simulated instrument's TCP connection and a link
// that a search opens another way (the other end of a pseudo-terminal, or a
// fake USB device), so that every kind of link meets the same instrument.
class SimBridge
{
public:
    // The master end of a pseudo-terminal; the caller keeps owning it.
    SimBridge(const InstrumentSim::Simulator &sim, int ptyMaster)
    {
        Connect(sim);
        m_thread = std::thread([this, ptyMaster] { RelayFd(ptyMaster); });
    }
    SimBridge(const InstrumentSim::Simulator &sim, std::shared_ptr<FakeUsbDevice> usb)
    {
        Connect(sim);
        // The thread holds its own shared_ptr, which keeps the fake device alive as long as it
        // relays.
        m_thread = std::thread([this, usb = std::move(usb)] { RelayUsb(*usb); });
    }
    ~SimBridge()
    {
        // The relay loops re-check this flag at least every 20 ms, so the join below waits at most
        // about that long.
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    SimBridge(const SimBridge &) = delete;
    SimBridge &operator=(const SimBridge &) = delete;

private:
    void Connect(const InstrumentSim::Simulator &sim)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(sim.Port());
        ::inet_pton(AF_INET, sim.Address().toLatin1().constData(), &addr.sin_addr);
        ASSERT_EQ(::connect(m_socket, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    }

    // What the instrument sent, or empty.
    QByteArray FromInstrument(int waitMs)
    {
        pollfd p{m_socket, POLLIN, 0};
        char buffer[4096];
        // A timeout, a poll error or a peer that closed, where recv returns 0, all give empty.
        if (::poll(&p, 1, waitMs) <= 0) {
            return {};
        }
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
        return got > 0 ? QByteArray(buffer, got) : QByteArray();
    }
    void ToInstrument(const QByteArray &bytes)
    {
        ::send(m_socket, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
    }

    void RelayFd(int fd)
    {
        while (!m_stop) {
            pollfd p[2] = {{m_socket, POLLIN, 0}, {fd, POLLIN, 0}};
            // The 20 ms timeout bounds how long the loop can miss a stop request.
            if (::poll(p, 2, 20) <= 0) {
                continue;
            }
            if (p[0].revents & POLLIN) {
                const QByteArray bytes = FromInstrument(0);
                if (!bytes.isEmpty() && ::write(fd, bytes.constData(), std::size_t(bytes.size())) < 0) {
                    ADD_FAILURE() << "pseudo-terminal write failed";
                }
            }
            if (p[1].revents & POLLIN) {
                char buffer[4096];
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got > 0) {
                    ToInstrument(QByteArray(buffer, got));
                }
            } else if (p[1].revents & (POLLHUP | POLLERR)) {
                // Nobody has the terminal open (yet, or any more).
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    void RelayUsb(FakeUsbDevice &usb)
    {
        // Persists across iterations, so each entry in `written` is forwarded exactly once and in
        // order.
        std::size_t forwarded = 0;
        while (!m_stop) {
            // A 1 ms wait keeps this loop from spinning while still polling the USB side often.
            const QByteArray answer = FromInstrument(1);
            if (!answer.isEmpty()) {
                // The answer is handed over in pieces of endpoint 0's maximum packet size.
                usb.SendMessage(answer, usb.endpoints[0].maxPacketSize);
            }
            QByteArray sent;
            {
                // Entries are copied under the device's mutex and sent after it is released, so a
                // slow send never holds the lock.
                std::lock_guard lock(usb.mutex);
                for (; forwarded < usb.written.size(); ++forwarded) {
                    sent += usb.written[forwarded].data;
                }
            }
            if (!sent.isEmpty()) {
                ToInstrument(sent);
            }
        }
    }

    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
