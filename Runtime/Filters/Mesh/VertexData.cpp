/*
 * Lays out, allocates and moves a mesh's vertex block. A resize computes stream offsets and
 * strides, derives the channel offsets from them, then either reallocates the block or copies the
 * surviving channels into a new one. Data read from a file takes another path: the stored streams
 * are checked, the layout is recomputed, and the block is replaced before its bytes are read.
 * CheckLayout can then tell whether the stored size covers that layout.
 */
#include "Runtime/Filters/Mesh/VertexData.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Sums the element sizes of the channels in the mask. Bits from kShaderChannelCount upwards add
// nothing.
UInt32 ChannelMaskStride(UInt32 channelMask)
{
    UInt32 stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (channelMask & (1u << channel))
            stride += UInt32(GetVertexChannelSize(channel));
    }
    return stride;
}

UInt8* AllocateBlock(UInt32 dataSize)
{
    // The size is widened before the slack is added. The slack is not part of m_DataSize, so a
    // reallocation has to add it again.
    return static_cast<UInt8*>(AllocateWithLabel(std::size_t(dataSize) + VertexData::kBlockSlack,
                                                 VertexData::kBlockAlign, kMemVertexData, kAllocateOptionNone, __FILE__,
                                                 __LINE__));
}

bool IsPowerOfTwo(UInt32 value)
{
    // value & (value - 1) clears the lowest set bit: 16 & 15 is 0, while 12 & 11 leaves 8. Zero
    // would pass that test and is excluded first.
    return value != 0 && (value & (value - 1)) == 0;
}
} // namespace

const StreamInfo VertexData::kDefaultStreams[kMaxVertexStreams] = {
    {kAllShaderChannelsMask, 0, 0, 16},
    {0, 0, 0, 16},
    {0, 0, 0, 16},
    {0, 0, 0, 16},
};

StreamInfo MakeStreamInfo(UInt32 channelMask, UInt32 align)
{
    StreamInfo stream;
    stream.channelMask = channelMask;
    stream.offset = 0;
    stream.stride = ChannelMaskStride(channelMask);
    stream.align = align;
    return stream;
}

VertexData::VertexData()
{
    std::copy(kDefaultStreams, kDefaultStreams + kMaxVertexStreams, m_Streams);
}

VertexData::~VertexData()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemVertexData);
}

UInt32 VertexData::CalculateStreamLayout(const StreamInfo* streamTemplate, UInt32 channelMask, UInt32 vertexCount)
{
    // The shortcut compares the pointer, not the contents: a null template or an equal copy of the
    // streams goes through the full layout.
    if (streamTemplate == m_Streams && channelMask == m_CurrentChannels && vertexCount == m_VertexCount)
    {
        if (m_VertexSize == 0)
        {
            for (const StreamInfo& stream : m_Streams)
            {
                if (stream.channelMask != 0)
                    m_VertexSize += stream.stride;
            }
        }
        return m_DataSize;
    }
    return LayoutStreams(streamTemplate, channelMask, vertexCount);
}

// Places the streams one after another, each start rounded up to its align. With strides 24 and 8,
// align 16 and 3 vertices, the first stream ends at 72, the second starts at 80, and 104 is
// returned. This updates m_Streams and m_VertexSize; storing the size and the channel infos is
// left to the caller.
UInt32 VertexData::LayoutStreams(const StreamInfo* streamTemplate, UInt32 channelMask, UInt32 vertexCount)
{
    if (streamTemplate == nullptr)
        streamTemplate = kDefaultStreams;
    if (streamTemplate != m_Streams)
        std::copy(streamTemplate, streamTemplate + kMaxVertexStreams, m_Streams);
    UInt32 position = 0;
    UInt32 vertexSize = 0;
    for (StreamInfo& stream : m_Streams)
    {
        // This narrows the stream's mask for good: a channel dropped here does not come back when
        // these same streams later serve as the template for a wider mask.
        stream = MakeStreamInfo(channelMask & stream.channelMask, stream.align);
        // An empty stream keeps offset 0 and causes no alignment padding.
        if (stream.channelMask == 0)
            continue;
        // 0u - align is the rounding mask, which works for powers of two: for 16 it clears the low
        // four bits.
        stream.offset = (position + stream.align - 1) & (0u - stream.align);
        position = stream.offset + stream.stride * vertexCount;
        vertexSize += stream.stride;
    }
    m_VertexSize = vertexSize;
    return position;
}

// Within a stream the channels lie in ascending channel number. Elements of 12 and 4 bytes in a
// stream at offset 80 get offsets 80 and 92, and both share the stream's stride.
void VertexData::UpdateChannelInfos(const StreamInfo* streams, UInt32 channelMask, ChannelInfo* out)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        out[channel] = ChannelInfo();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = streams[s];
        UInt32 sum = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            const UInt32 bit = 1u << channel;
            if ((stream.channelMask & channelMask & bit) == 0)
                continue;
            out[channel].offset = stream.offset + sum;
            out[channel].stride = stream.stride;
            sum += UInt32(GetVertexChannelSize(channel));
        }
    }
}

void VertexData::Resize(UInt32 vertexCount, UInt32 channelMask, const StreamInfo* streamTemplate)
{
    // From here m_Streams describes the new layout, while m_Channels, m_CurrentChannels and
    // m_VertexCount must describe the old block until the copy below has read them.
    m_DataSize = CalculateStreamLayout(streamTemplate, channelMask, vertexCount);
    ChannelInfo channels[kShaderChannelCount];
    UpdateChannelInfos(m_Streams, channelMask, channels);

    // A new vertex count alone can move a later stream: behind a stream of stride 24 with align
    // 16, it starts at 80 for 3 vertices but at 96 for 4. Reallocating would then leave its
    // elements at the old offset, so each channel's place is compared.
    bool sameLayout = m_Data != nullptr && channelMask == m_CurrentChannels;
    for (int channel = 0; sameLayout && channel < kShaderChannelCount; ++channel)
        sameLayout = channels[channel].offset == m_Channels[channel].offset &&
                     channels[channel].stride == m_Channels[channel].stride;
    if (sameLayout)
    {
        m_Data = static_cast<UInt8*>(ReallocateWithLabel(m_Data, std::size_t(m_DataSize) + kBlockSlack, kBlockAlign,
                                                         kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
    }
    else
    {
        UInt8* block = AllocateBlock(m_DataSize);
        if (m_Data != nullptr)
        {
            // The smaller count keeps the copy inside both blocks, and the common mask leaves out
            // channels that have no place in one of them.
            CopyChannels(m_Data, std::min(m_VertexCount, vertexCount), m_Channels, block, channels,
                         m_CurrentChannels & channelMask);
            FreeWithLabel(m_Data, kMemVertexData);
        }
        m_Data = block;
        std::copy(channels, channels + kShaderChannelCount, m_Channels);
        m_CurrentChannels = channelMask;
    }
    m_VertexCount = vertexCount;
    // The fault described the streams as they were read. CheckLayout still tests the current ones.
    m_StoredStreamFault = nullptr;
}

// Copies one channel at a time, stepping source and destination by their own strides, so the two
// layouts may differ freely. The blocks must not overlap, because memcpy is used.
void VertexData::CopyChannels(const UInt8* source, UInt32 vertexCount, const ChannelInfo* sourceChannels,
                              UInt8* destination, const ChannelInfo* destinationChannels, UInt32 channelMask)
{
    struct CopyRecord
    {
        const UInt8* source;
        UInt8* destination;
        UInt32 sourceStride;
        UInt32 destinationStride;
        UInt32 size;
    };
    CopyRecord records[kShaderChannelCount];
    int recordCount = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        records[recordCount++] = CopyRecord{
            source + sourceChannels[channel].offset, destination + destinationChannels[channel].offset,
            sourceChannels[channel].stride, destinationChannels[channel].stride, UInt32(GetVertexChannelSize(channel))};
    }
    for (int r = 0; r < recordCount; ++r)
    {
        CopyRecord& record = records[r];
        for (UInt32 i = 0; i < vertexCount; ++i)
        {
            std::memcpy(record.destination, record.source, record.size);
            record.source += record.sourceStride;
            record.destination += record.destinationStride;
        }
    }
}

// The blocks change owner by pointer and no vertex is copied. Pointers into a block stay valid,
// but their memory now belongs to the other object.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_StoredStreamFault, other.m_StoredStreamFault);
}

void VertexData::AfterReadLayout(UInt32 channelMask)
{
    // This has to come before the layout, which narrows the masks and could erase the evidence,
    // such as an unknown channel bit.
    m_StoredStreamFault = CheckStreams(m_Streams);
    // Older data stores no mask: the streams' masks tell the channels.
    if (m_VertexCount != 0 && channelMask == 0)
    {
        for (const StreamInfo& stream : m_Streams)
            channelMask |= stream.channelMask;
    }
    // The offsets and strides follow from the masks and aligns; stored values
    // are not trusted.
    LayoutStreams(m_Streams, channelMask, m_VertexCount);
    UpdateChannelInfos(m_Streams, channelMask, m_Channels);
    m_CurrentChannels = channelMask;
}

void VertexData::ReplaceBlock(UInt32 dataSize)
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemVertexData);
    // This is the stored size, not the one the layout computed; CheckLayout compares the two.
    m_DataSize = dataSize;
    m_Data = AllocateBlock(dataSize);
}

const char* VertexData::CheckStreams(const StreamInfo* streams)
{
    UInt32 streamChannels = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = streams[s];
        // Streams without channels are tested too, so an unused stream with align 0 is also
        // reported.
        if (!IsPowerOfTwo(stream.align))
            return "a vertex stream's alignment is not a power of two";
        if ((stream.channelMask & ~UInt32(kAllShaderChannelsMask)) != 0)
            return "a vertex stream names an unknown channel";
        // Masks 3 and 6 in two streams share bit 2, so the second one is reported.
        if ((stream.channelMask & streamChannels) != 0)
            return "a vertex channel lies in two streams";
        streamChannels |= stream.channelMask;
    }
    return nullptr;
}

const char* VertexData::CheckLayout() const
{
    // The fault found on reading comes first because the layout has since rewritten the masks, and
    // the check below may no longer see it.
    if (m_StoredStreamFault != nullptr)
        return m_StoredStreamFault;
    if (const char* fault = CheckStreams(m_Streams))
        return fault;
    UInt32 streamChannels = 0;
    // The sum is kept in 64 bits so that a huge vertex count cannot wrap and pass: 200000000
    // vertices of 24 bytes need 4800000000 bytes, which 32 bits would hold as 505032704.
    std::uint64_t position = 0;
    for (const StreamInfo& stream : m_Streams)
    {
        streamChannels |= stream.channelMask;
        const UInt32 mask = stream.channelMask & m_CurrentChannels;
        if (mask == 0)
            continue;
        position = (position + stream.align - 1) & ~std::uint64_t(stream.align - 1);
        position += std::uint64_t(ChannelMaskStride(mask)) * m_VertexCount;
    }
    // Such a channel would count as present in HasChannel although its channel info is absent.
    if ((m_CurrentChannels & ~streamChannels) != 0)
        return "a vertex channel lies in no stream";
    // A block longer than the layout is accepted.
    if (position > m_DataSize)
        return "the vertex data is shorter than its layout";
    return nullptr;
}
