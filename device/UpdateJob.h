#pragma once

#include "device/DeviceJob.h"

#include <cstdint>
#include <vector>

namespace Device {

class CContents;

// Runs one firmware-update job on the worker thread: reads the package's
// header and block table from the entry's package stream and drives the
// entry's driver through its update steps block by block. The result goes to
// the callback as exactly one OnFinished; an entry without callback, device
// or stream is ignored. The package stream belongs to the job once handed to
// the driver and is deleted at the end. With packageSha256 set, a package
// whose digest differs is refused (code 7) before anything is sent.
void RunUpdateJob(const SJobEntry &job);

// The block flags of a package of blockCount blocks and componentCount
// components for a selection (1 program, 0 skip). Every entry of the
// selection, up to the component count, flags at least one block from the
// running index on, through the end of its own range; the walk never passes
// the block count, and blocks no entry reaches stay 1. Without a selection
// all are 1.
std::vector<std::uint8_t> SelectBlocks(const CContents *selection, std::uint32_t componentCount,
                                       std::uint32_t blockCount);

} // namespace Device
