#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <string>
#include <vector>

// One level of a web stream: a leading part of the uncompressed body that
// becomes usable once all of its bytes are present.
struct WebStreamLevel
{
    // Stored with the level and kept as read; nothing in the engine reads it.
    UInt32 reserved = 0;
    // Offset in the uncompressed body at which the level ends; the level is
    // complete when that many body bytes are available.
    UInt32 endOffset = 0;
};

// The parsed header of a web stream file ("OrvexWeb": LZMA body, "OrvexRaw":
// stored body). All integers in the file are big-endian u32; texts end with a
// NUL byte.
struct WebStreamHeader
{
    UInt32 formatVersion = 0;
    std::string playerVersion;
    std::string engineRevision;
    // Kept with the header; nothing in the engine reads it.
    UInt32 reserved = 0;
    // Length of the whole header: the body starts at this offset of the file.
    UInt32 headerSize = 0;
    // Length of the whole file (format version 2 and later; 0 for version 1).
    UInt32 completeFileSize = 0;
    UInt32 levelsNeededBeforeReady = 0;
    std::vector<WebStreamLevel> levels;
    // Every field was read.
    bool complete = false;
    // The body is one LZMA stream ("OrvexWeb").
    bool compressed = false;
};

enum WebStreamHeaderResult
{
    kWebStreamHeaderComplete = 0,
    kWebStreamHeaderNeedsMoreData = 1,
    kWebStreamHeaderInvalid = 2,
};

// Parses the header from the first bytes of a web stream file, [first, end).
// Returns 0 when the header is complete, 1 when more bytes are needed and 2
// when the bytes are not a valid web stream. A level table that cannot fit
// within the header size is invalid.
int ParseWebStreamHeader(WebStreamHeader& header, const UInt8* first, const UInt8* end);
