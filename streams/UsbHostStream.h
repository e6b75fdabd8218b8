#pragma once

#include "streams/ByteQueue.h"
#include "streams/Deadline.h"
#include "streams/IoStream.h"
#include "streams/UsbBackend.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace StreamIO {

// Device interface classes the device search asks for.
inline constexpr char16_t BulkUsbInterfaceClass[] = u"{00873FDF-61A8-11D1-AA5E-00C04FB1728B}";
inline constexpr char16_t WinUsbInterfaceClass[] = u"{FF4A73DE-238D-471E-BD00-B4D35F84474A}";

// Empties paths and lists the present devices of an interface class (the
// vendor and product ids of each class come from the settings); 0 or a
// Win32 error, with the paths found before it kept.
std::uint32_t EnumDeviceInterfaces(const QString &interfaceClass, QStringList &paths);
std::uint32_t EnumBulkUsbDevices(QStringList &paths);
std::uint32_t EnumWinUsbDevices(QStringList &paths);

// The instrument protocol over a USB device with a bulk IN pipe ("PIPE00",
// the first endpoint of interface 0) and a bulk OUT pipe ("PIPE01", the
// second). Transfers wait with a time-out, so a silent device never holds a
// thread for good.
//
// USB moves whole packets: every IN transfer asks for a whole number of
// packets, and what a read did not ask for is kept for the next read, so
// that a protocol can read byte by byte.
//
// CancelIo and Abort may come from another thread: they end the transfer
// in progress. Only the owning thread opens, closes and deletes the stream.
class CUsbHostStream : public CIoStream
{
public:
    CUsbHostStream();
    ~CUsbHostStream() override;

    bool Open(const QString &path, std::uint32_t flags) override;
    void Close() override;
    bool IsOpen() const override { return m_device != nullptr; }
    void PurgeInput() override;
    void Flush() override;
    bool GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs) override;
    bool SetTimeouts(std::int32_t readMs, std::int32_t writeMs) override;
    bool Abort() override;
    bool CancelIo() override;
    // A transfer that gets nothing within the read time-out ends the read
    // with 38; one that keeps getting a little ends it with 1460 once the
    // time-out is used up overall. (WinUSB: see m_ignoreShortPackets.)
    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;

    // Finds the pipes the open flags ask for; throws when one is missing.
    virtual void OpenPipes(std::uint32_t flags);

protected:
    // Bytes kept from earlier transfers, up to count, into p.
    std::uint32_t TakeBuffered(char *p, std::uint32_t count);
    // One IN transfer of at least want bytes (whole packets) into the buffer.
    TUsbResult Fill(std::uint32_t want, int timeoutMs, const TUsbCancel &cancel);
    TUsbCancel CancelToken() const { return {&m_cancel, m_cancel.load()}; }
    void CloseDevice();
    // One OUT transfer of the whole buffer; zeroPacket ends a multiple of the
    // packet size with a zero-length packet.
    std::uint32_t WriteTransfer(const void *buffer, std::uint32_t count, bool zeroPacket);
    [[noreturn]] void FailAndClose(std::uint32_t code);

    std::unique_ptr<IUsbDevice> m_device;
    // Guards m_device against CancelIo and Abort from another thread.
    mutable std::mutex m_deviceMutex;
    std::optional<TUsbEndpoint> m_readPipe;
    std::optional<TUsbEndpoint> m_writePipe;
    TTimeouts m_timeouts;
    // Pipe policies (WinUSB sets both): a write that fills whole packets
    // ends with a zero-length packet; short and zero-length packets do not
    // end a read, only its count or its time-out do.
    bool m_zeroPacketOnWrite = false;
    bool m_ignoreShortPackets = false;

private:
    CByteQueue m_input;
    std::atomic<unsigned> m_cancel{0};
};

} // namespace StreamIO
