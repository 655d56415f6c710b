#pragma once

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/FileStreamBlocks.h"

// An LZMA-bodied web stream kept in memory: the decoded body goes into
// kFileStreamBlockSize-byte blocks (kMemFile, 16-byte aligned). The block
// array is made on the first decoded bytes, each block when decoded bytes
// reach it. Blocks never move, so listed files stay readable until the stream
// is deleted, also after Finish.
class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    CompressedFileStreamMemory();
    ~CompressedFileStreamMemory() override;

    // Listed only once every byte of the file is stored.
    void AddFile(const std::string& name, int start, int end) override;
    int GetKind() const override { return kFileStreamCompressedMemory; }
    void ConsumeBlock(int count) override;

    // Re-reads the directory from the first block over the bytes stored so far
    // (at most one block), ignoring a directory that is still cut short. True
    // without reading when nothing is stored yet.
    bool ReadDirectoryFromFirstBlock();

    UInt8** GetBlocks() const { return m_Blocks.Get(); }
    int GetBlockCount() const { return m_Blocks.GetCount(); }
    int GetMadeBlockCount() const { return m_Blocks.GetMadeCount(); }

private:
    FileStreamBlocks m_Blocks;
};
