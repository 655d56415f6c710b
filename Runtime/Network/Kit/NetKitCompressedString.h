#pragma once

// The kit's compressed strings: a variable-length byte count (7 bits per
// byte, least significant group first, high bit set while more follow; at
// most 5 bytes), then the UTF-8 bytes.

#include <cstddef>
#include <string>

class NetBitStream;

void WriteCompressedString(NetBitStream& stream, const std::string& text);
// Reads one string of at most maxCharacters UTF-8 characters. The count is
// checked against the bits left and the cap before anything is allocated.
// False, with the read position restored and text untouched, for a short or
// oversized string.
bool ReadCompressedString(NetBitStream& stream, size_t maxCharacters, std::string& text);
