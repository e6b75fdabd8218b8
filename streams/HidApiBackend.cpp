/*
 * Puts hidapi behind the IHidBackend seam on hidraw devices. List enumerates one vendor's devices.
 * Open wraps a hid_device in CHidApiDevice, together with report lengths read from the kernel's
 * copy of the report descriptor. The wrapper turns hidapi's returns into counts and Win32 error
 * numbers, and fills in or pads report ids so callers always see byte 0 as the id. The backend in
 * use sits in a HookSlot that starts out holding a static hidapi backend.
 */
#include "streams/HidBackend.h"
#include "streams/HidReportDescriptor.h"

#include "platform/FileException.h"

#include <QFile>
#include <QFileInfo>

#include <hidapi/hidapi.h>

#include <cerrno>
#include <vector>

namespace StreamIO {

namespace {

std::uint32_t InitHidApi()
{
    // hid_init runs once, on first use, and its result is kept, so a failure gives 31 on every
    // later call too.
    static const int result = hid_init();
    return result == 0 ? 0 : 31;
}

// hidraw paths are /dev/hidrawN; the kernel shows the report descriptor in
// sysfs, from which the report lengths come (hidapi does not tell them).
THidReportLengths LengthsOf(const QString &path)
{
    const QString node = QFileInfo(path).fileName();
    QFile file(QStringLiteral("/sys/class/hidraw/") + node + QStringLiteral("/device/report_descriptor"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Without a readable descriptor, the default-constructed lengths are used.
        return {};
    }
    const QByteArray bytes = file.read(4096);
    return ParseHidReportDescriptor(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size()));
}

class CHidApiDevice : public IHidDevice
{
public:
    CHidApiDevice(hid_device *device, THidReportLengths lengths) : m_device(device), m_lengths(lengths) {}
    ~CHidApiDevice() override { hid_close(m_device); }

    int FeatureReportLength() const override { return m_lengths.feature; }
    int InputReportLength() const override { return m_lengths.input; }

    int GetFeatureReport(std::uint8_t *data, int length, std::uint32_t &error) override
    {
        // A caller asking for id 0 on a device with numbered reports gets the descriptor's first
        // feature report id instead; data must hold at least one byte.
        if (data[0] == 0 && m_lengths.numbered) {
            data[0] = m_lengths.featureId;
        }
        const int n = hid_get_feature_report(m_device, data, static_cast<size_t>(length));
        return Result(n, error);
    }

    int SendFeatureReport(const std::uint8_t *data, int length, std::uint32_t &error) override
    {
        // The report is copied so the substituted id never touches the caller's const buffer.
        std::vector<std::uint8_t> report(data, data + length);
        if (report[0] == 0 && m_lengths.numbered) {
            report[0] = m_lengths.featureId;
        }
        const int n = hid_send_feature_report(m_device, report.data(), report.size());
        return Result(n, error);
    }

    int ReadInputReport(std::uint8_t *data, int length, int timeoutMs, std::uint32_t &error) override
    {
        if (length < 1) {
            return 0;
        }
        // hidraw leaves out the id byte of devices without report ids.
        const int skip = m_lengths.numbered ? 0 : 1;
        // With skip 1 the report lands one byte in and one byte less is asked for; 3 data bytes
        // then return 4, with data[0] set to 0.
        const int n = hid_read_timeout(m_device, data + skip, static_cast<size_t>(length - skip), timeoutMs);
        if (n < 0) {
            return Result(n, error);
        }
        if (n == 0) {
            return 0;
        }
        if (skip) {
            data[0] = 0;
        }
        return n + skip;
    }

private:
    static int Result(int n, std::uint32_t &error)
    {
        if (n < 0) {
            // FileException turns errno into a Win32 number; with no errno set, 31 is given.
            error = errno != 0 ? FileException::FromErrno(errno) : 31;
            return -1;
        }
        error = 0;
        return n;
    }

    hid_device *m_device;
    THidReportLengths m_lengths;
};

class CHidApiBackend : public IHidBackend
{
public:
    std::uint32_t List(std::uint16_t vendor, QStringList &paths) override
    {
        if (vendor == 0) {
            return 0; // hidapi would take 0 as "every vendor"
        }
        if (const std::uint32_t error = InitHidApi()) {
            return error;
        }
        hid_device_info *list = hid_enumerate(vendor, 0);
        for (hid_device_info *info = list; info; info = info->next) {
            if (info->vendor_id == vendor && info->path) {
                paths << QString::fromLocal8Bit(info->path);
            }
        }
        hid_free_enumeration(list);
        return 0;
    }

    std::unique_ptr<IHidDevice> Open(const QString &path, std::uint32_t &error) override
    {
        if ((error = InitHidApi()) != 0) {
            return nullptr;
        }
        // Cleared so that an errno left over from earlier is not taken for this open's failure.
        errno = 0;
        hid_device *device = hid_open_path(path.toLocal8Bit().constData());
        if (!device) {
            error = errno != 0 ? FileException::FromErrno(errno) : 2;
            return nullptr;
        }
        return std::make_unique<CHidApiDevice>(device, LengthsOf(path));
    }
};

} // namespace

HookSlot<IHidBackend *> &HidBackendSlot()
{
    static CHidApiBackend hidapi;
    // Both statics are built on the first call, and the slot starts out holding the hidapi
    // backend.
    static HookSlot<IHidBackend *> slot(&hidapi);
    return slot;
}

IHidBackend &GetHidBackend()
{
    return *HidBackendSlot().Get();
}

void SetHidBackend(IHidBackend *backend)
{
    HidBackendSlot().Set(backend);
}

} // namespace StreamIO
