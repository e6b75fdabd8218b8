// Arbitrary HID reports from a probe: the control channel's feature-report
// mailbox (flags, sequence numbers, payload lengths beyond the report) and
// the data channel's input reports. Reads deliver at most what was asked,
// writes all or nothing. The first two bytes set the feature and input
// report lengths; the rest is handed out report by report, and a device
// whose bytes ran out fails its next report.
#include "platform/FileException.h"
#include "streams/HidBackend.h"
#include "streams/UsbHostProbeControl.h"
#include "streams/UsbHostProbeData.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace StreamIO;

namespace {

struct Reports
{
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    int featureLength = 0;
    int inputLength = 0;

    // The next report of length bytes (byte 0 stays the report id); -1 once
    // the bytes are used up.
    int Next(std::uint8_t *out, int length, std::uint32_t &error)
    {
        if (pos >= size) {
            error = 31; // a device that stopped working
            return -1;
        }
        const auto n = int(std::min<std::size_t>(std::size_t(length - 1), size - pos));
        std::memcpy(out + 1, data + pos, std::size_t(n));
        pos += std::size_t(n);
        return n + 1;
    }
};

class FuzzHidDevice : public IHidDevice
{
public:
    explicit FuzzHidDevice(Reports &reports) : m_reports(reports) {}
    int FeatureReportLength() const override { return m_reports.featureLength; }
    int InputReportLength() const override { return m_reports.inputLength; }
    int GetFeatureReport(std::uint8_t *data, int length, std::uint32_t &error) override
    {
        return m_reports.Next(data, length, error);
    }
    int SendFeatureReport(const std::uint8_t *, int length, std::uint32_t &) override { return length; }
    int ReadInputReport(std::uint8_t *data, int length, int, std::uint32_t &error) override
    {
        return m_reports.Next(data, length, error);
    }

private:
    Reports &m_reports;
};

class FuzzHidBackend : public IHidBackend
{
public:
    explicit FuzzHidBackend(Reports &reports) : m_reports(reports) {}
    std::uint32_t List(std::uint16_t, QStringList &paths) override
    {
        paths << QStringLiteral("hid-1");
        return 0;
    }
    std::unique_ptr<IHidDevice> Open(const QString &, std::uint32_t &) override
    {
        return std::make_unique<FuzzHidDevice>(m_reports);
    }

private:
    Reports &m_reports;
    const HookSlot<IHidBackend *>::Scoped m_installed = HidBackendSlot().Override(this);
};

template <class Channel>
void Exercise(Channel &channel, bool write)
{
    channel.SetTimeouts(20, 20);
    std::uint8_t buffer[80] = {};
    for (const std::uint32_t count : {1u, 7u, 80u}) {
        const std::uint32_t got = channel.Read(buffer, count);
        if (got > count) {
            std::abort();
        }
        if (write) {
            const std::uint32_t put = channel.Write(buffer, count);
            if (put != 0 && put != count) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    Reports reports;
    reports.featureLength = 1 + data[0] % 70;
    reports.inputLength = 1 + data[1] % 70;
    reports.data = data + 2;
    reports.size = size - 2;
    FuzzHidBackend backend(reports);
    const QString path = QStringLiteral("hid-1");
    try {
        CUsbHostProbeControl control;
        if (control.Open(path, OpenRead | OpenWrite)) {
            Exercise(control, true);
            control.Flush();
        }
    } catch (const FileException &) {
    }
    try {
        CUsbHostProbeData input;
        if (input.Open(path, OpenRead)) {
            Exercise(input, false);
        }
    } catch (const FileException &) {
    }
    return 0;
}
