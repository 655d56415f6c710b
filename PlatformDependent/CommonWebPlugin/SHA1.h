#pragma once

#include <cstddef>
#include <string>

// The SHA-1 digest (FIPS 180-4) of length bytes as 40 lowercase hexadecimal
// digits, two per digest byte, first byte first. The download cache names its
// folders with it.
std::string SHA1HexString(const void* bytes, size_t length);
