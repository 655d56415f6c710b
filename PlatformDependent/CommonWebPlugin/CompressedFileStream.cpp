#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

#include <algorithm>
#include <lzma.h>

namespace
{
void* LzmaAllocate(void* /*opaque*/, size_t count, size_t size)
{
    // liblzma handles a null result as LZMA_MEM_ERROR, so the allocation may fail.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return AllocateWithLabel(count * size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void LzmaFree(void* /*opaque*/, void* pointer)
{
    FreeWithLabel(pointer, kMemFile);
}

const lzma_allocator kLzmaAllocator = {LzmaAllocate, LzmaFree, nullptr};

UInt32 ReadLittleEndianU32(const UInt8* bytes)
{
    return UInt32(bytes[0]) | (UInt32(bytes[1]) << 8) | (UInt32(bytes[2]) << 16) | (UInt32(bytes[3]) << 24);
}
} // namespace

struct LzmaDecoderState
{
    lzma_stream stream = LZMA_STREAM_INIT;
};

CompressedFileStream::CompressedFileStream()
    : m_DecoderReady(false), m_DecoderEnded(false), m_Decoder(nullptr), m_TotalSize(0), m_ProcessedSize(0),
      m_DecodeBuffer(nullptr)
{
}

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

void CompressedFileStream::ReleaseDecoder()
{
    if (m_DecodeBuffer != nullptr)
    {
        FreeWithLabel(m_DecodeBuffer, kMemFile);
        m_DecodeBuffer = nullptr;
    }
    if (m_Decoder != nullptr)
    {
        lzma_end(&m_Decoder->stream);
        OrvexDelete(m_Decoder, kMemFile);
        m_Decoder = nullptr;
    }
    m_DecoderReady = false;
}

void CompressedFileStream::Finish()
{
    ReleaseDecoder();
}

bool CompressedFileStream::StartDecoder(const UInt8* header)
{
    const UInt8* props = header;
    const UInt32 sizeField = ReadLittleEndianU32(header + 5);

    lzma_ret result = LZMA_OK;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    // Sizes of 2^31 and more (the all-ones "unknown size" among them) do not
    // fit the body's int offsets; they are refused as unsupported options.
    if (sizeField > UInt32(INT32_MAX))
        result = LZMA_OPTIONS_ERROR;
    if (result == LZMA_OK)
        result = lzma_properties_decode(&filters[0], &kLzmaAllocator, props, 5);
    if (result == LZMA_OK)
    {
        // The decoder never reaches back further than the bytes it produced,
        // so a dictionary larger than the body is never needed.
        lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
        options->dict_size = std::max<UInt32>(LZMA_DICT_SIZE_MIN, std::min<UInt32>(options->dict_size, sizeField));

        m_Decoder = OrvexNew<LzmaDecoderState>(kMemFile);
        if (m_Decoder == nullptr)
        {
            result = LZMA_MEM_ERROR;
        }
        else
        {
            m_Decoder->stream.allocator = &kLzmaAllocator;
            result = lzma_raw_decoder(&m_Decoder->stream, filters);
        }
        LzmaFree(nullptr, filters[0].options);
    }
    if (result != LZMA_OK)
    {
        ReleaseDecoder();
        SetErrorText(Format("Invalid Orvex Web File (Couldn't Decode LZMA Header, Error %d, props: "
                            "%02x%02x%02x%02x%02x)",
                            int(result), props[0], props[1], props[2], props[3], props[4]));
        return false;
    }

    m_TotalSize.store(int(sizeField), std::memory_order_release);
    m_DecodeBuffer = static_cast<UInt8*>(AllocateWithLabel(kCompressedFileStreamDecodeBufferSize, 16, kMemFile,
                                                           kAllocateOptionNone, __FILE__, __LINE__));
    if (m_DecodeBuffer == nullptr)
    {
        // The memory manager reported it; the bytes are dropped.
        ReleaseDecoder();
        return false;
    }
    m_DecoderReady = true;
    m_DecoderEnded = false;
    return true;
}

void CompressedFileStream::FeedData(const UInt8* bytes, int count)
{
    if (HasError() || count < 0)
        return;

    if (!m_DecoderReady)
    {
        if (count < kCompressedFileStreamHeaderSize)
        {
            SetErrorText(Format("Invalid Orvex Web File (LZMA header to short, got %d, needed %d).", count,
                                kCompressedFileStreamHeaderSize));
            return;
        }
        if (!StartDecoder(bytes))
            return;
        bytes += kCompressedFileStreamHeaderSize;
        count -= kCompressedFileStreamHeaderSize;
    }
    Decode(bytes, count);
}

void CompressedFileStream::Decode(const UInt8* bytes, int count)
{
    lzma_stream& stream = m_Decoder->stream;
    const int totalSize = GetTotalSize();
    while (count > 0)
    {
        const int processed = GetProcessedSize();
        // Bytes after the end of the body are ignored.
        if (processed >= totalSize)
            return;
        const int limit = std::min(kCompressedFileStreamDecodeBufferSize, totalSize - processed);

        lzma_ret result = LZMA_STREAM_END;
        if (!m_DecoderEnded)
        {
            stream.next_in = bytes;
            stream.avail_in = size_t(count);
            stream.next_out = m_DecodeBuffer;
            stream.avail_out = size_t(limit);
            result = lzma_code(&stream, LZMA_RUN);
        }
        const int consumed = m_DecoderEnded ? 0 : count - int(stream.avail_in);
        const int produced = m_DecoderEnded ? 0 : limit - int(stream.avail_out);
        const bool failed = result != LZMA_OK && result != LZMA_STREAM_END;
        // A step that neither takes input nor gives output before the body is
        // complete would repeat forever: the data cannot be this body.
        if (failed || (consumed == 0 && produced == 0))
        {
            SetErrorText("Invalid Orvex Web File (Decompression Failure).");
            return;
        }
        if (result == LZMA_STREAM_END)
            m_DecoderEnded = true;

        bytes += consumed;
        count -= consumed;
        if (produced > 0)
        {
            ConsumeBlock(produced);
            // Bytes that could not be stored are never covered by the
            // processed size, which readers on other threads trust.
            if (HasError())
                return;
            m_ProcessedSize.store(processed + produced, std::memory_order_release);
        }
    }
}
