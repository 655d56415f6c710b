// libFuzzer target: web stream headers, directories and memory bodies from
// arbitrary bytes. Built with -DORVEX_FUZZ=ON and clang.
//
//   FuzzWebStreamParser -max_len=65536 -close_fd_mask=1 corpus/

#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
// A small LZMA input can decode to far more bytes, up to the stated size;
// larger claims only cost the fuzzer memory, not coverage. Stored bodies
// hold no more than the input, whatever they claim.
const uint32_t kMaxDecodedSize = 4u << 20;

// Blocks are made only when bytes reach them.
template <class Stream> void CheckBlocksFollowTheBytes(const Stream& stream)
{
    const int processed = stream.GetProcessedSize();
    const int reached = processed <= 0 ? 0 : int((int64_t(processed) + kFileStreamBlockSize - 1) / kFileStreamBlockSize);
    if (stream.GetMadeBlockCount() > reached)
        __builtin_trap();
}

void FeedInPieces(FileStream& stream, const uint8_t* bytes, size_t size, size_t piece)
{
    for (size_t offset = 0; offset < size; offset += piece)
        stream.FeedData(bytes + offset, int(std::min(piece, size - offset)));
}

template <class Stream> void ReadEveryWay(Stream& stream, const uint8_t* bytes, size_t size)
{
    stream.ReadDirectoryFromFirstBlock();
    stream.ReadDirectory(bytes, int(std::min<size_t>(size, 102400)), true);
    stream.ReadDirectory(bytes, int(std::min<size_t>(size, 102400)), false);
    stream.Finish();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    // The bytes as a directory at the start of a stored body.
    {
        UncompressedFileStream stream;
        stream.SetTotalSize(int(size));
        FeedInPieces(stream, data, size, 4096);
        CheckBlocksFollowTheBytes(stream);
        ReadEveryWay(stream, data, size);
    }

    WebStreamHeader header;
    if (ParseWebStreamHeader(header, data, data + size) != kWebStreamHeaderComplete)
        return 0;
    // The header size never passes the bytes a complete parse saw.
    if (header.headerSize > size || header.levelsNeededBeforeReady > header.levels.size())
        __builtin_trap();
    const uint8_t* body = data + header.headerSize;
    const size_t bodySize = size - header.headerSize;
    const size_t piece = 1 + (size % 9000);

    if (header.compressed)
    {
        if (bodySize >= 13)
        {
            const uint32_t claimed =
                uint32_t(body[5]) | (uint32_t(body[6]) << 8) | (uint32_t(body[7]) << 16) | (uint32_t(body[8]) << 24);
            if (claimed > kMaxDecodedSize)
                return 0;
        }
        CompressedFileStreamMemory stream;
        FeedInPieces(stream, body, bodySize, std::max<size_t>(piece, 13));
        if (stream.GetProcessedSize() > stream.GetTotalSize() || stream.GetProcessedSize() < 0)
            __builtin_trap();
        CheckBlocksFollowTheBytes(stream);
        ReadEveryWay(stream, body, bodySize);
    }
    else
    {
        // As the web stream does: a size beyond the int range is unknown.
        const int64_t total = int64_t(header.completeFileSize) - int64_t(header.headerSize);
        UncompressedFileStream stream;
        stream.SetTotalSize(total > INT32_MAX ? -1 : int(total));
        FeedInPieces(stream, body, bodySize, piece);
        CheckBlocksFollowTheBytes(stream);
        ReadEveryWay(stream, body, bodySize);
    }
    return 0;
}
