/*
 * Default USB backend on libusb. DeviceList takes a snapshot of the devices present, List matches
 * them against vendor and product ids and names each by its bus and port path, and Open finds a
 * path again, claims interface 0 and wraps the handle in CLibUsbDevice with that interface's
 * endpoints. A transfer is submitted asynchronously and the calling thread runs libusb's event
 * handling until its own completion flag is set, so CancelTransfers from another thread can cancel
 * the one transfer in flight under the device mutex. libusb results become Win32 codes through
 * Win32FromLibusb, and the backend in use can be replaced through a hook slot.
 */
#include "streams/LibUsbBackend.h"

#include <libusb.h>

#include <mutex>

namespace StreamIO {

namespace {

// One libusb context for the process; its event handling runs in whichever
// thread waits for a transfer (libusb serialises that itself).
libusb_context *Context(std::uint32_t &error)
{
    static libusb_context *context = nullptr;
    // libusb_init runs once, under the language's thread-safe initialisation of local statics; a
    // failure is kept and returned to every later call, with no retry.
    static int result = [] { return libusb_init(&context); }();
    error = result == 0 ? 0 : Win32FromLibusb(result);
    return result == 0 ? context : nullptr;
}

QString PathOf(libusb_device *device)
{
    std::uint8_t ports[8];
    // At most 8 port numbers fit; a device with none gives an empty path, so List leaves it out
    // and Open cannot find it.
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    if (depth <= 0) {
        return {};
    }
    // Example: bus 1 with ports 2 then 4 gives "usb:1-2.4".
    QString path = QStringLiteral("usb:%1-").arg(libusb_get_bus_number(device));
    for (int i = 0; i < depth; ++i) {
        if (i > 0) {
            path += QLatin1Char('.');
        }
        path += QString::number(ports[i]);
    }
    return path;
}

void OnTransferDone(libusb_transfer *transfer)
{
    *static_cast<int *>(transfer->user_data) = 1;
}

class CLibUsbDevice : public IUsbDevice
{
public:
    CLibUsbDevice(libusb_context *context, libusb_device_handle *handle, std::vector<TUsbEndpoint> endpoints)
        : m_context(context), m_handle(handle), m_endpoints(std::move(endpoints))
    {
    }

    ~CLibUsbDevice() override
    {
        libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
    }

    std::vector<TUsbEndpoint> Endpoints() const override { return m_endpoints; }

    TUsbResult Transfer(std::uint8_t endpoint, std::uint8_t *data, int length, int timeoutMs, bool zeroPacket,
                        const TUsbCancel &cancel) override
    {
        TUsbResult result;
        libusb_transfer *transfer = libusb_alloc_transfer(0);
        if (!transfer) {
            result.status = EUsbStatus::Failed;
            // The same code Win32FromLibusb gives for LIBUSB_ERROR_NO_MEM.
            result.error = 14;
            return result;
        }
        int completed = 0;
        libusb_fill_bulk_transfer(transfer, m_handle, endpoint, data, length, OnTransferDone, &completed,
                                  timeoutMs < 0 ? 0u : static_cast<unsigned>(timeoutMs));
        if (timeoutMs == 0) {
            transfer->timeout = 1; // 0 would mean no limit to libusb
        }
        // The zero-length packet is added only on OUT endpoints, those with the direction bit 0x80
        // clear.
        if (zeroPacket && !(endpoint & 0x80)) {
            transfer->flags |= LIBUSB_TRANSFER_ADD_ZERO_PACKET;
        }
        {
            // Submitting and storing under the lock means CancelTransfers either finds this
            // transfer or ran before it; a cancel requested earlier is checked after the store, so
            // it is not lost.
            std::lock_guard lock(m_mutex);
            const int r = libusb_submit_transfer(transfer);
            if (r != 0) {
                libusb_free_transfer(transfer);
                result.status = EUsbStatus::Failed;
                result.error = Win32FromLibusb(r);
                return result;
            }
            m_inFlight = transfer;
            if (cancel.Requested()) {
                libusb_cancel_transfer(transfer);
            }
        }
        while (!completed) {
            // Runs until the callback sets completed. On an event error other than an interrupt
            // the transfer is cancelled, and the loop still waits for the callback, so the
            // transfer is never freed while libusb holds it.
            const int r = libusb_handle_events_completed(m_context, &completed);
            if (r != 0 && r != LIBUSB_ERROR_INTERRUPTED) {
                std::lock_guard lock(m_mutex);
                libusb_cancel_transfer(transfer);
            }
        }
        {
            std::lock_guard lock(m_mutex);
            // Cleared before the transfer is freed, so CancelTransfers never reaches freed memory.
            m_inFlight = nullptr;
        }
        // Reported for every status, so a timed-out or cancelled transfer still tells how much
        // moved.
        result.moved = transfer->actual_length;
        switch (transfer->status) {
        case LIBUSB_TRANSFER_COMPLETED: result.status = EUsbStatus::Completed; break;
        case LIBUSB_TRANSFER_TIMED_OUT: result.status = EUsbStatus::TimedOut; break;
        case LIBUSB_TRANSFER_CANCELLED: result.status = EUsbStatus::Cancelled; break;
        case LIBUSB_TRANSFER_STALL:
            result.status = EUsbStatus::Failed;
            result.error = Win32FromLibusb(LIBUSB_ERROR_PIPE);
            break;
        case LIBUSB_TRANSFER_NO_DEVICE:
            result.status = EUsbStatus::Failed;
            result.error = Win32FromLibusb(LIBUSB_ERROR_NO_DEVICE);
            break;
        case LIBUSB_TRANSFER_OVERFLOW:
            result.status = EUsbStatus::Failed;
            result.error = Win32FromLibusb(LIBUSB_ERROR_OVERFLOW);
            break;
        default:
            result.status = EUsbStatus::Failed;
            result.error = Win32FromLibusb(LIBUSB_ERROR_IO);
            break;
        }
        libusb_free_transfer(transfer);
        return result;
    }

    void CancelTransfers() override
    {
        std::lock_guard lock(m_mutex);
        if (m_inFlight) {
            libusb_cancel_transfer(m_inFlight);
        }
    }

    std::uint32_t ClearHalt(std::uint8_t endpoint) override
    {
        const int r = libusb_clear_halt(m_handle, endpoint);
        return r == 0 ? 0 : Win32FromLibusb(r);
    }

private:
    libusb_context *m_context;
    libusb_device_handle *m_handle;
    std::vector<TUsbEndpoint> m_endpoints;
    std::mutex m_mutex;
    libusb_transfer *m_inFlight = nullptr;
};

std::vector<TUsbEndpoint> EndpointsOf(libusb_device *device)
{
    std::vector<TUsbEndpoint> endpoints;
    libusb_config_descriptor *config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 || !config) {
        return endpoints;
    }
    // Only the first alternate setting of interface 0, the interface Open claims, is read.
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor &setting = config->interface[0].altsetting[0];
        for (int i = 0; i < setting.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor &e = setting.endpoint[i];
            endpoints.push_back(
                {e.bEndpointAddress, e.bmAttributes, static_cast<std::uint16_t>(e.wMaxPacketSize & 0x7FF)});
        }
    }
    libusb_free_config_descriptor(config);
    return endpoints;
}

// The devices present now; freed with it.
class DeviceList
{
public:
    DeviceList()
    {
        libusb_context *context = Context(m_error);
        if (!context) {
            return;
        }
        // A negative count is a libusb error; the destructor frees the list and drops its device
        // references.
        const ssize_t count = libusb_get_device_list(context, &m_list);
        if (count < 0) {
            m_error = Win32FromLibusb(static_cast<int>(count));
            m_list = nullptr;
        } else {
            m_count = count;
        }
    }
    ~DeviceList()
    {
        if (m_list) {
            libusb_free_device_list(m_list, 1);
        }
    }
    DeviceList(const DeviceList &) = delete;
    DeviceList &operator=(const DeviceList &) = delete;

    std::uint32_t Error() const { return m_error; }
    // With no list both ends are null, so a range-for over a failed list runs zero times.
    libusb_device *const *begin() const { return m_list; }
    libusb_device *const *end() const { return m_list + m_count; }

private:
    libusb_device **m_list = nullptr;
    ssize_t m_count = 0;
    std::uint32_t m_error = 0;
};

class CLibUsbBackend : public IUsbBackend
{
public:
    std::uint32_t List(const std::vector<TUsbId> &ids, QStringList &paths) override
    {
        const DeviceList devices;
        for (libusb_device *device : devices) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(device, &descriptor) != 0) {
                continue;
            }
            for (const TUsbId &id : ids) {
                if (id.vendor == descriptor.idVendor && id.product == descriptor.idProduct) {
                    const QString path = PathOf(device);
                    if (!path.isEmpty()) {
                        paths << path;
                    }
                    // One match is enough, so ids listed twice never give the same path twice.
                    break;
                }
            }
        }
        // Only a context or listing failure is returned; devices whose descriptor cannot be read
        // are skipped without one.
        return devices.Error();
    }

    std::unique_ptr<IUsbDevice> Open(const QString &path, std::uint32_t &error) override
    {
        const DeviceList devices;
        // Not found (2) unless the listing itself failed; a path absent from the list keeps this
        // code.
        error = devices.Error() != 0 ? devices.Error() : 2;
        for (libusb_device *candidate : devices) {
            if (PathOf(candidate) != path) {
                continue;
            }
            libusb_device_handle *handle = nullptr;
            int r = libusb_open(candidate, &handle);
            if (r == 0) {
                // Lets the claim succeed on an interface a kernel driver holds; the result of the
                // call is ignored.
                libusb_set_auto_detach_kernel_driver(handle, 1);
                r = libusb_claim_interface(handle, 0);
                if (r != 0) {
                    libusb_close(handle);
                }
            }
            if (r != 0) {
                error = Win32FromLibusb(r);
                return nullptr;
            }
            error = 0;
            std::uint32_t unused = 0;
            // The context was already set up by DeviceList, so its error is not checked again; the
            // open handle keeps the device alive after the list is freed.
            return std::make_unique<CLibUsbDevice>(Context(unused), handle, EndpointsOf(candidate));
        }
        return nullptr;
    }
};

} // namespace

std::uint32_t Win32FromLibusb(int libusbError)
{
    switch (libusbError) {
    case LIBUSB_SUCCESS: return 0;
    case LIBUSB_ERROR_IO: return 1117; // ERROR_IO_DEVICE
    case LIBUSB_ERROR_INVALID_PARAM: return 87;
    case LIBUSB_ERROR_ACCESS: return 5;
    case LIBUSB_ERROR_NO_DEVICE: return 1167; // ERROR_DEVICE_NOT_CONNECTED
    case LIBUSB_ERROR_NOT_FOUND: return 2;
    case LIBUSB_ERROR_BUSY: return 5; // claimed by someone else
    case LIBUSB_ERROR_TIMEOUT: return 1460;
    case LIBUSB_ERROR_OVERFLOW: return 234;    // ERROR_MORE_DATA
    case LIBUSB_ERROR_PIPE: return 31;         // ERROR_GEN_FAILURE: endpoint halted
    case LIBUSB_ERROR_INTERRUPTED: return 995; // ERROR_OPERATION_ABORTED
    case LIBUSB_ERROR_NO_MEM: return 14;
    case LIBUSB_ERROR_NOT_SUPPORTED: return 50;
    // Any libusb code not listed above maps to 31.
    default: return 31;
    }
}

IUsbBackend &LibUsbBackend()
{
    static CLibUsbBackend backend;
    return backend;
}

HookSlot<IUsbBackend *> &UsbBackendSlot()
{
    // Starts with the libusb backend; SetUsbBackend replaces it, and GetUsbBackend dereferences
    // whatever is set.
    static HookSlot<IUsbBackend *> slot(&LibUsbBackend());
    return slot;
}

IUsbBackend &GetUsbBackend()
{
    return *UsbBackendSlot().Get();
}

void SetUsbBackend(IUsbBackend *backend)
{
    UsbBackendSlot().Set(backend);
}

} // namespace StreamIO
