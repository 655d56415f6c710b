#pragma once

// The vertices of a mesh: up to six channels in up to four interleaved
// streams, all in one owned block. The element of vertex i of a present
// channel lies at block + offset + i * stride.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VertexData.h"

#include <cstddef>

// Bit 1 << channel for each channel present.
enum
{
    kAllShaderChannelsMask = (1 << kShaderChannelCount) - 1,
};

// A stream of the given channels, offset 0, stride the sum of the channels'
// element sizes.
StreamInfo MakeStreamInfo(UInt32 channelMask, UInt32 align);

// Walks one channel's elements: a pointer and the stream's stride.
template <class T> class StrideIterator
{
public:
    StrideIterator(void* data = nullptr, UInt32 stride = 0) : m_Data(static_cast<UInt8*>(data)), m_Stride(stride) {}
    T& operator*() const { return *reinterpret_cast<T*>(m_Data); }
    T* operator->() const { return reinterpret_cast<T*>(m_Data); }
    StrideIterator& operator++()
    {
        m_Data += m_Stride;
        return *this;
    }
    bool operator==(const StrideIterator& other) const { return m_Data == other.m_Data; }
    bool operator!=(const StrideIterator& other) const { return m_Data != other.m_Data; }
    UInt8* GetPointer() const { return m_Data; }
    UInt32 GetStride() const { return m_Stride; }

private:
    UInt8* m_Data;
    UInt32 m_Stride;
};

class VertexData
{
public:
    // Where a channel lies: offset 0xFFFFFFFF and stride 0 when absent.
    struct ChannelInfo
    {
        static constexpr UInt32 kAbsent = 0xFFFFFFFFu;
        UInt32 offset = kAbsent;
        UInt32 stride = 0;
        bool IsPresent() const { return offset != kAbsent; }
    };

    // Stream 0 holds all six channels, streams 1 to 3 are empty; every align
    // is 16.
    static const StreamInfo kDefaultStreams[kMaxVertexStreams];
    // The block's spare bytes after the data, and its alignment.
    static constexpr std::size_t kBlockSlack = 16;
    static constexpr std::size_t kBlockAlign = 32;

    VertexData();
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Lays mask's channels for count vertices out into streams shaped like
    // streamTemplate (null: the default layout) and returns the data size.
    // With this object's own streams, mask and count unchanged, nothing is
    // recomputed.
    UInt32 CalculateStreamLayout(const StreamInfo* streamTemplate, UInt32 channelMask, UInt32 vertexCount);
    // The six channel infos of mask's channels in streams.
    static void UpdateChannelInfos(const StreamInfo* streams, UInt32 channelMask, ChannelInfo* out);
    // Re-lays out the block for count vertices of mask's channels, keeping the
    // leading vertices of the channels that stay. New elements are left
    // uninitialised.
    void Resize(UInt32 vertexCount, UInt32 channelMask, const StreamInfo* streamTemplate = nullptr);
    // Copies the elements of mask's channels of the first count vertices.
    static void CopyChannels(const UInt8* source, UInt32 vertexCount, const ChannelInfo* sourceChannels,
                             UInt8* destination, const ChannelInfo* destinationChannels, UInt32 channelMask);
    // Exchanges everything, the blocks included.
    void Swap(VertexData& other);

    // Null when the layout read from a file is sound; else what is wrong.
    // Sound means: each stream's align is a power of two and its mask lies
    // within the six channels, no channel is in two streams, every channel
    // present lies in a stream, and the block holds the whole layout.
    const char* CheckLayout() const;

    UInt32 GetVertexCount() const { return m_VertexCount; }
    UInt32 GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(ShaderChannel channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    UInt32 GetDataSize() const { return m_DataSize; }
    UInt8* GetDataPtr() { return m_Data; }
    const UInt8* GetDataPtr() const { return m_Data; }
    UInt32 GetVertexSize() const { return m_VertexSize; }
    const StreamInfo& GetStream(int index) const { return m_Streams[index]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    const ChannelInfo& GetChannel(ShaderChannel channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }

    // A channel's first element with its stride; null when absent.
    template <class T> StrideIterator<T> MakeStrideIterator(ShaderChannel channel) const
    {
        const ChannelInfo& info = m_Channels[channel];
        if (!info.IsPresent() || m_Data == nullptr)
            return StrideIterator<T>();
        return StrideIterator<T>(m_Data + info.offset, info.stride);
    }
    // Past the last element; null when absent.
    template <class T> StrideIterator<T> MakeEndIterator(ShaderChannel channel) const
    {
        StrideIterator<T> begin = MakeStrideIterator<T>(channel);
        if (begin.GetPointer() == nullptr)
            return begin;
        return StrideIterator<T>(begin.GetPointer() + std::size_t(begin.GetStride()) * m_VertexCount,
                                 begin.GetStride());
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }

private:
    // What is wrong with the four streams' aligns and masks; null when sound.
    static const char* CheckStreams(const StreamInfo* streams);
    // Always lays out (no shortcut); returns the data size.
    UInt32 LayoutStreams(const StreamInfo* streamTemplate, UInt32 channelMask, UInt32 vertexCount);
    // After the fields are read: mask fix-up and layout.
    void AfterReadLayout(UInt32 channelMask);
    // A fresh block for size bytes (plus the slack); the old one is freed.
    void ReplaceBlock(UInt32 dataSize);

    StreamInfo m_Streams[kMaxVertexStreams];
    ChannelInfo m_Channels[kShaderChannelCount];
    UInt32 m_VertexSize = 0;
    UInt8* m_Data = nullptr;
    UInt32 m_CurrentChannels = 0;
    UInt32 m_VertexCount = 0;
    UInt32 m_DataSize = 0;
    // What was wrong with the streams as stored, found when they were read.
    const char* m_StoredStreamFault = nullptr;
};

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    UInt32 channelMask = m_CurrentChannels;
    transfer.Transfer(channelMask, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    static const char* const kStreamNames[kMaxVertexStreams] = {"m_Streams[0]", "m_Streams[1]", "m_Streams[2]",
                                                                "m_Streams[3]"};
    for (int i = 0; i < kMaxVertexStreams; ++i)
        transfer.Transfer(m_Streams[i], kStreamNames[i]);
    if (transfer.IsReading())
        AfterReadLayout(channelMask);

    SInt32 dataSize = SInt32(m_DataSize);
    transfer.TransferTypelessDataHeader(dataSize, "m_DataSize");
    if (transfer.IsReading())
        ReplaceBlock(UInt32(dataSize));
    transfer.TransferTypelessData(dataSize, m_Data);
}
