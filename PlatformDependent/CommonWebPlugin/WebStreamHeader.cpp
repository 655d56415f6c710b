#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"

#include <cstring>

namespace
{
const char kCompressedSignature[] = "OrvexWeb";
const char kStoredSignature[] = "OrvexRaw";

// Bounded big-endian reader over [cursor, end). A failed read leaves the
// cursor where it was.
struct HeaderReader
{
    const UInt8* cursor;
    const UInt8* end;

    bool ReadU32(UInt32& value)
    {
        if (end - cursor < 4)
            return false;
        value = (UInt32(cursor[0]) << 24) | (UInt32(cursor[1]) << 16) | (UInt32(cursor[2]) << 8) | UInt32(cursor[3]);
        cursor += 4;
        return true;
    }

    bool ReadString(std::string& value)
    {
        const void* terminator = std::memchr(cursor, 0, end - cursor);
        if (terminator == nullptr)
            return false;
        const UInt8* stop = static_cast<const UInt8*>(terminator);
        value.assign(reinterpret_cast<const char*>(cursor), stop - cursor);
        cursor = stop + 1;
        return true;
    }
};
} // namespace

int ParseWebStreamHeader(WebStreamHeader& header, const UInt8* first, const UInt8* end)
{
    if (first == nullptr || end < first)
        return kWebStreamHeaderNeedsMoreData;

    HeaderReader reader = {first, end};
    std::string signature;
    if (!reader.ReadString(signature))
        return kWebStreamHeaderNeedsMoreData;
    if (signature == kCompressedSignature)
        header.compressed = true;
    else if (signature == kStoredSignature)
        header.compressed = false;
    else
        return kWebStreamHeaderInvalid;

    if (!reader.ReadU32(header.formatVersion) || !reader.ReadString(header.playerVersion) ||
        !reader.ReadString(header.engineRevision) || !reader.ReadU32(header.reserved) ||
        !reader.ReadU32(header.headerSize))
        return kWebStreamHeaderNeedsMoreData;

    const UInt64 available = UInt64(end - first);
    if (available < header.headerSize)
        return kWebStreamHeaderNeedsMoreData;

    UInt32 levelCount = 0;
    if (!reader.ReadU32(header.levelsNeededBeforeReady) || !reader.ReadU32(levelCount))
        return kWebStreamHeaderNeedsMoreData;
    if (header.levelsNeededBeforeReady > levelCount)
        return kWebStreamHeaderInvalid;

    // The table is sized before its entries are read, so its count is checked
    // against the header first: every entry takes 8 bytes inside the header.
    const UInt64 consumed = UInt64(reader.cursor - first);
    const UInt64 roomInHeader = header.headerSize > consumed ? header.headerSize - consumed : 0;
    if (UInt64(levelCount) * 8 > roomInHeader)
        return kWebStreamHeaderInvalid;

    header.levels.resize(levelCount);
    for (WebStreamLevel& level : header.levels)
    {
        if (!reader.ReadU32(level.reserved) || !reader.ReadU32(level.endOffset))
            return kWebStreamHeaderNeedsMoreData;
    }

    if (header.formatVersion <= 1)
    {
        header.completeFileSize = 0;
    }
    else
    {
        if (!reader.ReadU32(header.completeFileSize))
            return kWebStreamHeaderNeedsMoreData;
        UInt32 dropped = 0;
        if (header.formatVersion >= 3 && !reader.ReadU32(dropped))
            return kWebStreamHeaderNeedsMoreData;
    }

    header.complete = true;
    return kWebStreamHeaderComplete;
}
