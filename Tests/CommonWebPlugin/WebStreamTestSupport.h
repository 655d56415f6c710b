#pragma once

// Helpers for the tests that run whole web streams with their worker thread.

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Tests/Support/WaitUntil.h"

// One reference held for the test's scope, as a download holds it.
class WebStreamHandle
{
public:
    explicit WebStreamHandle(const std::string& cacheURL = std::string(), int version = 0)
        : m_Stream(OrvexNew<OrvexWebStream>(kMemFile, cacheURL, version))
    {
        m_Stream->Retain();
    }
    ~WebStreamHandle() { Reset(); }
    WebStreamHandle(const WebStreamHandle&) = delete;
    WebStreamHandle& operator=(const WebStreamHandle&) = delete;

    OrvexWebStream* operator->() const { return m_Stream; }
    OrvexWebStream* get() const { return m_Stream; }
    void Reset()
    {
        if (m_Stream != nullptr)
            m_Stream->Release();
        m_Stream = nullptr;
    }

private:
    OrvexWebStream* m_Stream;
};

// The file stream's processed size, read under the stream-list mutex (the
// worker makes the file stream under it); -1 while there is none.
inline int ProcessedSizeOf(OrvexWebStream* stream)
{
    MutexAutoLock lock(OrvexWebStream::GetStreamListMutex());
    FileStream* fileStream = stream->GetFileStream();
    return fileStream != nullptr ? fileStream->GetProcessedSize() : -1;
}

// Feeds the bytes in pieces of the given sizes (cycled); the last piece says
// the download is complete when complete is set.
inline void FeedInPieces(OrvexWebStream* stream, const std::vector<UInt8>& bytes, const std::vector<size_t>& pieces,
                         bool complete = true)
{
    size_t offset = 0;
    size_t index = 0;
    if (bytes.empty())
        stream->FeedDownloadData(nullptr, 0, complete);
    while (offset < bytes.size())
    {
        const size_t piece = std::min(pieces[index++ % pieces.size()], bytes.size() - offset);
        stream->FeedDownloadData(bytes.data() + offset, int(piece), complete && offset + piece == bytes.size());
        offset += piece;
    }
}
