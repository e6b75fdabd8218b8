#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// XORs buffer byte i with key[i mod keyLength], in place; applying it twice
// restores the buffer. Without a key, or with a key length below 1, the
// program's built-in 255-byte key is used.
void ScrambleXor(void *buffer, std::size_t length, const void *key = nullptr, int keyLength = 0);

// The built-in key. Data scrambled with it by this program must unscramble
// with it later, so its bytes never change.
const std::array<std::uint8_t, 255> &DefaultScrambleKey();
