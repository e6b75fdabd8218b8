#pragma once

#include <QByteArrayView>

#include <cstdint>

// The instrument's checksums, computed bit by bit: slow, but short enough to
// check by eye, which is what a simulator used as a reference needs.
namespace InstrumentSim::Checksum {

std::uint8_t Crc8Maxim(QByteArrayView data);   // reflected 0x31, init 0
std::uint16_t Crc16Arc(QByteArrayView data);   // reflected 0x8005, init 0
std::uint32_t Crc32(QByteArrayView data);      // reflected 0x04C11DB7, init and xorout ~0

} // namespace InstrumentSim::Checksum
