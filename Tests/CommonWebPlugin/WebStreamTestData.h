#pragma once

// Builders of web stream files for the tests: headers, directories, stored
// and LZMA bodies (encoded here with liblzma, the size field patched in).

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

typedef std::vector<UInt8> Bytes;

struct TestFile
{
    std::string name;
    std::string contents;
};

struct TestHeader
{
    std::string signature = "OrvexWeb";
    UInt32 formatVersion = 3;
    std::string playerVersion = "3.5.7f6";
    std::string engineRevision = "a1b2c3";
    UInt32 reserved = 0;
    UInt32 levelsNeededBeforeReady = 1;
    // (reserved, end offset) per level.
    std::vector<std::pair<UInt32, UInt32>> levels;
    UInt32 completeFileSize = 0;
    // Bytes of padding after the last field, inside the header size.
    UInt32 padding = 0;
    // When not 0, written as the header size instead of the real one.
    UInt32 headerSizeOverride = 0;
};

void AppendU32(Bytes& bytes, UInt32 value);
void AppendString(Bytes& bytes, const std::string& text);

Bytes BuildHeader(const TestHeader& header);

// Directory followed by the files' bytes in directory order; offsets count
// from the start of the body.
Bytes BuildBody(const std::vector<TestFile>& files);
// The directory alone, with explicit (name, offset, size) entries.
Bytes BuildDirectory(const std::vector<std::tuple<std::string, UInt32, UInt32>>& entries);

// LZMA-alone encoding (with end marker); with patchSize the size field (bytes
// 5-12) holds the real size, else it keeps the all-ones "unknown size".
Bytes CompressLzma(const Bytes& body, bool patchSize = true, UInt32 preset = 1);

// A whole web stream file: the header with its complete file size filled in
// (for version 2 and later), then the body (compressed when the signature is
// "OrvexWeb"). Levels given with end offset 0xFFFFFFFF take the body's size.
Bytes BuildWebStreamFile(TestHeader header, const Bytes& body, UInt32 preset = 1);

// Deterministic, moderately compressible file contents.
std::string MakeContents(size_t size, UInt32 seed);
// Incompressible contents.
std::string MakeRandomContents(size_t size, UInt32 seed);
