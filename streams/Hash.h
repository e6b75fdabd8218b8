#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Hashes a buffer with a named algorithm ("SHA256"; also "SHA1", "SHA384",
// "SHA512", "MD5"). digestLength is set to 0 first and then to the digest
// size as soon as it is known. False for an empty name, a data length or
// capacity of 0, an unknown algorithm or a capacity below the digest size.
// With neither data nor digest given, only the size is asked (true); with
// both given the digest is written (true on success); with only one of them
// there is nothing sound to do (false).
bool ComputeHash(const QString &algorithm, const void *data, std::size_t dataLength, std::uint8_t *digest,
                 std::size_t digestCapacity, std::size_t &digestLength);
