#pragma once

#include "device/DeviceTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace StreamIO {
class CIoStream;
}

namespace Device {

class CCallback;
class CContents;
class CZvDevice;

// What a search looks for and where. Copied by value into its job.
struct SSearchParams
{
    std::int32_t deviceType = DevNone;
    // 1 serial, 2 USB, 4 Ethernet, 8 WLAN; anything else searches nothing.
    std::int32_t portKind = PortNone;
    // Serial only: try COM1 upward instead of the one port.
    bool scanAll = false;
    // Serial scan: end at the first identified instrument.
    bool stopAtFirst = true;
    std::int32_t comPort = 1;
    // Left out of a serial scan; -1 for none.
    std::int32_t portToSkip = -1;
    // Ethernet: the instrument's address (the port is always 3728).
    QString ipAddress;
    // Reconnect: the serial number the instrument must report.
    QString serialNumber;
    // Above 0 turns a queued search into a reconnect after this many ms.
    std::int32_t delayMs = 0;
};

// Kinds of queued work.
enum NJobType : std::int32_t {
    JobNone = 0,
    JobSearch = 1,
    JobUpdate = 2,
    JobUpdateWithOption = 3, // the driver's update option is set to 1 first
    JobReconnect = 4,
};

// One queued job. Nothing here is owned by the entry: the callback belongs to
// whoever queued the job, the device to its holder, and an update job deletes
// its package stream itself when it runs.
struct SJobEntry
{
    std::int32_t type = JobNone;
    CCallback *callback = nullptr;
    SSearchParams params;
    CZvDevice *device = nullptr;                  // update job: the instrument to update
    StreamIO::CIoStream *packageStream = nullptr; // update job: the open package file
    CContents *blockSelection = nullptr;          // update job: components to skip
    // Update job: the SHA-256 digest (32 bytes) the package must have from
    // its start to its end; empty when the caller has none to check.
    QByteArray packageSha256;
};

} // namespace Device
