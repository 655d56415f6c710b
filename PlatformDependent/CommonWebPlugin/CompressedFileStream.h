#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include <atomic>

struct LzmaDecoderState;

// Output of one decoding step goes into one reusable buffer of this size.
constexpr int kCompressedFileStreamDecodeBufferSize = 0x40000;
// Bytes of the LZMA-alone header at the start of an "OrvexWeb" body: five
// property bytes and the little-endian uncompressed size (only its low four
// bytes count).
constexpr int kCompressedFileStreamHeaderSize = 13;

// A file stream whose body is one LZMA stream in the LZMA-alone layout. The
// first piece of data must carry the whole 13-byte header; the body's total
// size comes from it and must be below 2^31 (the "unknown size" marker is
// refused). Decoded bytes are handed to ConsumeBlock in steps of at most
// kCompressedFileStreamDecodeBufferSize bytes; decoding stops at the total
// size and bytes after it are ignored. The decoder, its dictionary and the
// decode buffer are allocated under kMemFile.
class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;

    void Finish() override;
    void FeedData(const UInt8* bytes, int count) override;
    int GetTotalSize() const override { return m_TotalSize.load(std::memory_order_acquire); }
    int GetProcessedSize() const override { return m_ProcessedSize.load(std::memory_order_acquire); }

    // Stores count bytes from the start of the decode buffer; they begin at
    // body offset GetProcessedSize(). The processed size is raised by count
    // after the call unless the call set an error text.
    virtual void ConsumeBlock(int count) = 0;

protected:
    const UInt8* GetDecodeBuffer() const { return m_DecodeBuffer; }
    // Frees the decode buffer and the decoder.
    void ReleaseDecoder();

private:
    bool StartDecoder(const UInt8* header);
    void Decode(const UInt8* bytes, int count);

    bool m_DecoderReady;
    // The LZMA data signalled its end; no further step can make progress.
    bool m_DecoderEnded;
    LzmaDecoderState* m_Decoder;
    std::atomic<int> m_TotalSize;
    std::atomic<int> m_ProcessedSize;
    UInt8* m_DecodeBuffer;
};
