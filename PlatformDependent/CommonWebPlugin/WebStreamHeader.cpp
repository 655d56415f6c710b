/*
 * Reads the header's fields in file order with one cursor and sorts failures into two kinds: too
 * few bytes, or contents that cannot be valid. Each call parses again from the first byte and
 * fills fields as it goes, so a failed call can leave some of them changed. The complete flag is
 * set last, once every field has been read.
 */
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"

#include "PlatformDependent/CommonWebPlugin/BigEndianReader.h"

namespace
{
const char kCompressedSignature[] = "OrvexWeb";
const char kStoredSignature[] = "OrvexRaw";
} // namespace

int ParseWebStreamHeader(WebStreamHeader& header, const UInt8* first, const UInt8* end)
{
    if (first == nullptr || end < first)
        return kWebStreamHeaderNeedsMoreData;

    BigEndianReader reader = {first, end};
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
    // The whole header must be present, which lets ProcessChunk skip headerSize bytes without its
    // count going negative.
    if (available < header.headerSize)
        return kWebStreamHeaderNeedsMoreData;

    UInt32 levelCount = 0;
    if (!reader.ReadU32(header.levelsNeededBeforeReady) || !reader.ReadU32(levelCount))
        return kWebStreamHeaderNeedsMoreData;
    // The count of finished levels stops at levelCount, so a higher threshold would never be
    // reached and the stream would never become ready.
    if (header.levelsNeededBeforeReady > levelCount)
        return kWebStreamHeaderInvalid;

    // The table is sized before its entries are read, so its count is checked
    // against the header first: every entry takes 8 bytes inside the header.
    const UInt64 consumed = UInt64(reader.cursor - first);
    // Guards the unsigned subtraction, which would wrap to a huge room if headerSize were below
    // the bytes already read. With a headerSize of 60 and 40 consumed, 20 bytes remain: two levels
    // fit, three do not.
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
