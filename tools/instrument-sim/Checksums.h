#pragma once

#include <QByteArrayView>

#include <cstdint>

// The instrument's checksums: a bit-by-bit register step, short enough to
// check by eye, which is what a simulator used as a reference needs, looked
// up per byte from a table built by that step.
namespace InstrumentSim::Checksum {

std::uint8_t Crc8Maxim(QByteArrayView data); // reflected 0x31, init 0
std::uint16_t Crc16Arc(QByteArrayView data); // reflected 0x8005, init 0
std::uint32_t Crc32(QByteArrayView data);    // reflected 0x04C11DB7, init and xorout ~0

} // namespace InstrumentSim::Checksum
