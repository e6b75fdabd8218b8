#pragma once

#include "platform/HookSlot.h"
#include "streams/TransportSettings.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace StreamIO {

// The seam between the USB streams and the USB stack: libusb in the program,
// a scripted device in tests.

struct TUsbEndpoint
{
    std::uint8_t address = 0;    // bit 7 set: IN
    std::uint8_t attributes = 0; // bits 0-1: transfer type, 2 bulk
    std::uint16_t maxPacketSize = 0;
    bool IsBulk() const { return (attributes & 3) == 2; }
    bool IsIn() const { return (address & 0x80) != 0; }
};

enum class EUsbStatus { Completed, TimedOut, Cancelled, Failed };

struct TUsbResult
{
    EUsbStatus status = EUsbStatus::Completed;
    int moved = 0;
    std::uint32_t error = 0; // Win32 code, when Failed
};

// A transfer started while counter held start is cancelled as soon as the
// counter moves on; a cancel that came before the transfer started does not
// touch it.
struct TUsbCancel
{
    const std::atomic<unsigned> *counter = nullptr;
    unsigned start = 0;
    bool Requested() const { return counter && counter->load() != start; }
};

class IUsbDevice
{
public:
    virtual ~IUsbDevice() = default;
    // Endpoints of interface 0, alternate setting 0, in descriptor order.
    virtual std::vector<TUsbEndpoint> Endpoints() const = 0;
    // One bulk transfer of length bytes: IN endpoints read into data, OUT
    // endpoints write from it; timeoutMs -1 means no limit. With zeroPacket,
    // an OUT transfer whose length is a multiple of the packet size ends with
    // a zero-length packet. An IN transfer ends at a short packet. The count
    // moved is valid whatever the status.
    virtual TUsbResult Transfer(std::uint8_t endpoint, std::uint8_t *data, int length, int timeoutMs, bool zeroPacket,
                                const TUsbCancel &cancel) = 0;
    // Any thread: ends the transfer in flight with Cancelled. Must be checked
    // by Transfer against its token after it started the transfer, under the
    // same lock, so that a cancel racing with the start is never lost.
    virtual void CancelTransfers() = 0;
    // Clears a halted endpoint and resets its data toggle; 0 or a Win32 code.
    virtual std::uint32_t ClearHalt(std::uint8_t endpoint) = 0;
};

class IUsbBackend
{
public:
    virtual ~IUsbBackend() = default;
    // Appends the paths of the present devices that carry one of ids, in
    // enumeration order; 0 or a Win32 error.
    virtual std::uint32_t List(const std::vector<TUsbId> &ids, QStringList &paths) = 0;
    // Opens the device at path and claims interface 0; null and a Win32 error
    // on failure (2 when no such device is present).
    virtual std::unique_ptr<IUsbDevice> Open(const QString &path, std::uint32_t &error) = 0;
};

// The backend the USB streams use: libusb unless a test installed another.
IUsbBackend &GetUsbBackend();
// Installs backend (not owned); null restores libusb.
void SetUsbBackend(IUsbBackend *backend);
HookSlot<IUsbBackend *> &UsbBackendSlot();

} // namespace StreamIO
