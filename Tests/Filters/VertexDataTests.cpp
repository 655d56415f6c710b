/*
 * Checks how VertexData lays its channels out in one aligned block, and that the contents survive
 * resizing, swapping and serialization. The layout follows from the vertex count, the channel mask
 * and an optional stream table: channels are packed in order within a stream, and a later stream
 * starts at the end of the one before, rounded up to its own alignment. The tests state offsets
 * and strides as literal numbers and then check the data through the stride iterators or the raw
 * bytes. Reading stored data derives the layout again from the masks, so stored offsets and
 * strides do not decide it.
 */
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Filters/MeshTestSupport.h"
#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
const UInt32 kVertex = 1u << kShaderChannelVertex;
const UInt32 kNormal = 1u << kShaderChannelNormal;
const UInt32 kColor = 1u << kShaderChannelColor;
const UInt32 kUV0 = 1u << kShaderChannelTexCoord0;
const UInt32 kUV1 = 1u << kShaderChannelTexCoord1;
const UInt32 kTangent = 1u << kShaderChannelTangent;
const UInt32 kAbsent = VertexData::ChannelInfo::kAbsent;

bool IsBlockAligned(const VertexData& data)
{
    // Tests the address itself, since the alignment is a property of the allocation and not of the
    // offsets within it.
    return reinterpret_cast<std::uintptr_t>(data.GetDataPtr()) % VertexData::kBlockAlign == 0;
}

TEST(VertexData, LayoutTable)
{
    // Each entry is channel mask, offset, stride and alignment. The unused streams carry an
    // alignment of 16, as they do in a fresh object.
    const StreamInfo twoStreams[kMaxVertexStreams] = {
        MakeStreamInfo(kVertex | kNormal, 16), MakeStreamInfo(kColor | kUV0, 32), {0, 0, 0, 16}, {0, 0, 0, 16}};
    struct Case
    {
        const char* label;
        UInt32 count;
        UInt32 mask;
        const StreamInfo* streams;
        UInt32 dataSize;
        UInt32 vertexSize;
        UInt32 offsets[kShaderChannelCount];
        UInt32 strides[kShaderChannelCount];
    };
    // For position, normal and uv the vertex takes 12 + 12 + 8 = 32 bytes, so 10 vertices need
    // 320. In the last case the mask leaves the first stream without channels; it then takes no
    // room, and the colour starts at offset 0 although it belongs to the second stream.
    const Case cases[] = {
        {"no vertices",
         0,
         kVertex | kNormal,
         nullptr,
         0,
         24,
         {0, 12, kAbsent, kAbsent, kAbsent, kAbsent},
         {24, 24, 0, 0, 0, 0}},
        {"position, normal, uv",
         10,
         kVertex | kNormal | kUV0,
         nullptr,
         320,
         32,
         {0, 12, kAbsent, 24, kAbsent, kAbsent},
         {32, 32, 0, 32, 0, 0}},
        {"all six channels", 3, 63, nullptr, 180, 60, {0, 12, 24, 28, 36, 44}, {60, 60, 60, 60, 60, 60}},
        // The second stream starts at 3 x 24 = 72 rounded up to 96.
        {"two streams",
         3,
         kVertex | kNormal | kColor | kUV0,
         twoStreams,
         96 + 36,
         36,
         {0, 12, 96, 100, kAbsent, kAbsent},
         {24, 24, 12, 12, 0, 0}},
        {"second stream only",
         2,
         kColor,
         twoStreams,
         8,
         4,
         {kAbsent, kAbsent, 0, kAbsent, kAbsent, kAbsent},
         {0, 0, 4, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        VertexData data;
        data.Resize(c.count, c.mask, c.streams);
        EXPECT_EQ(data.GetDataSize(), c.dataSize) << c.label;
        EXPECT_EQ(data.GetVertexSize(), c.vertexSize) << c.label;
        EXPECT_EQ(data.GetVertexCount(), c.count) << c.label;
        EXPECT_EQ(data.GetChannelMask(), c.mask) << c.label;
        // This holds for the case without vertices too: a resize to zero still leaves a block,
        // unlike a fresh object, whose pointer is null.
        ASSERT_NE(data.GetDataPtr(), nullptr) << c.label;
        EXPECT_TRUE(IsBlockAligned(data)) << c.label;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            EXPECT_EQ(data.GetChannel(ShaderChannel(channel)).offset, c.offsets[channel]) << c.label << " " << channel;
            EXPECT_EQ(data.GetChannel(ShaderChannel(channel)).stride, c.strides[channel]) << c.label << " " << channel;
        }
        EXPECT_EQ(data.CheckLayout(), nullptr) << c.label;
    }
}

TEST(VertexData, FreshObjectHasTheDefaultLayoutAndNoChannels)
{
    VertexData data;
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    // The default stream table assigns all channels to stream 0, yet none is present until a
    // Resize asks for it.
    EXPECT_EQ(data.GetStream(0).channelMask, UInt32(kAllShaderChannelsMask));
    for (int s = 0; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(data.GetStream(s).align, 16u);
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        EXPECT_FALSE(data.GetChannel(ShaderChannel(channel)).IsPresent());
    // Without a channel both ends are null, so a loop from begin to end has nothing to visit.
    EXPECT_EQ(data.MakeStrideIterator<Vector3f>(kShaderChannelVertex).GetPointer(), nullptr);
    EXPECT_EQ(data.MakeEndIterator<Vector3f>(kShaderChannelVertex).GetPointer(), nullptr);
}

TEST(VertexData, ResizeKeepsTheChannelsThatStay)
{
    VertexData data;
    data.Resize(10, kVertex | kColor);
    int i = 0;
    for (auto p = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex); i < 10; ++p, ++i)
        *p = Vector3f(float(i), float(-i), 0.5F);
    // The stride goes from 12 + 4 = 16 to 12 + 12 = 24 bytes, so each kept position has to move by
    // itself: vertex 4 goes from byte 64 to byte 96. The normal takes over offset 12 from the
    // dropped colour.
    data.Resize(5, kVertex | kNormal);
    EXPECT_EQ(data.GetChannelMask(), kVertex | kNormal);
    EXPECT_FALSE(data.GetChannel(kShaderChannelColor).IsPresent());
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).offset, 12u);
    i = 0;
    for (auto p = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex),
              end = data.MakeEndIterator<Vector3f>(kShaderChannelVertex);
         p != end; ++p, ++i)
        EXPECT_EQ(*p, Vector3f(float(i), float(-i), 0.5F));
    // Proves that the end iterator lies five vertices on, and that the loop above did run.
    EXPECT_EQ(i, 5);

    // Growing with the same channels keeps the offsets and reallocates in
    // place: the leading vertices stay.
    data.Resize(3000, kVertex | kNormal);
    EXPECT_TRUE(IsBlockAligned(data));
    EXPECT_EQ(*data.MakeStrideIterator<Vector3f>(kShaderChannelVertex), Vector3f(0, 0, 0.5F));
    // Four steps from the first vertex lead to index 4, the last one that was filled before the
    // block grew to 3000 vertices.
    auto fourth = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    for (int step = 0; step < 4; ++step)
        ++fourth;
    EXPECT_EQ(*fourth, Vector3f(4, -4, 0.5F));
}

TEST(VertexData, ResizeIntoAnotherStreamLayoutMovesTheData)
{
    const StreamInfo split[kMaxVertexStreams] = {
        MakeStreamInfo(kVertex, 16), MakeStreamInfo(kColor | kTangent, 16), {0, 0, 0, 16}, {0, 0, 0, 16}};
    VertexData data;
    data.Resize(7, kVertex | kColor);
    int i = 0;
    for (auto c = data.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor); i < 7; ++c, ++i)
        *c = ColorRGBA32(UInt8(i), 1, 2, 3);
    // Colour leaves the interleaved vertex at offset 12 for a stream of its own, shared with the
    // tangent. Seven positions take 84 bytes, which the alignment of 16 rounds up to 96.
    data.Resize(7, kVertex | kColor | kTangent, split);
    EXPECT_EQ(data.GetChannel(kShaderChannelColor).offset, 96u);
    i = 0;
    for (auto c = data.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor); i < 7; ++c, ++i)
        EXPECT_EQ(c->r, UInt8(i));
}

TEST(VertexData, SwapExchangesBlocks)
{
    VertexData a;
    VertexData b;
    a.Resize(4, kVertex);
    const UInt8* block = a.GetDataPtr();
    a.Swap(b);
    // The block itself changes owner, so b must show the very same address, and a is left with the
    // empty state b had.
    EXPECT_EQ(a.GetDataPtr(), nullptr);
    EXPECT_EQ(a.GetVertexCount(), 0u);
    EXPECT_EQ(b.GetDataPtr(), block);
    EXPECT_EQ(b.GetVertexCount(), 4u);
    EXPECT_EQ(b.GetChannel(kShaderChannelVertex).stride, 12u);
}

TEST(VertexData, ReadingDerivesTheLayoutFromTheMasks)
{
    struct Case
    {
        const char* label;
        UInt32 storedMask;
        StreamInfo stream0;
        UInt32 channels;
        UInt32 uvOffset;
    };
    const Case cases[] = {
        // Older data without a mask: the streams tell the channels.
        {"mask from the streams", 0, {kVertex | kUV0, 0, 20, 16}, kVertex | kUV0, 12},
        // Offsets and strides that disagree with the masks are replaced.
        {"stored offsets replaced", kVertex | kUV0, {kVertex | kUV0, 48, 7, 16}, kVertex | kUV0, 12},
    };
    for (const Case& c : cases)
    {
        StoredMesh::Vertices stored;
        stored.channels = c.storedMask;
        stored.vertexCount = 4;
        stored.streams[0] = c.stream0;
        // Four vertices of 12 + 8 = 20 bytes make exactly the 80 bytes that the derived layout
        // needs.
        stored.bytes.assign(80, 0xAB);
        const std::vector<UInt8> bytes = WriteValue(stored);
        VertexData data;
        // The returned count must equal the whole input, or the fields read after this one would
        // start at the wrong byte.
        EXPECT_EQ(ReadValue(bytes, data), bytes.size()) << c.label;
        EXPECT_EQ(data.GetChannelMask(), c.channels) << c.label;
        EXPECT_EQ(data.GetStream(0).offset, 0u) << c.label;
        // The second case stores a stride of 7 and an offset of 48; both must come back as the
        // derived 20 and 0.
        EXPECT_EQ(data.GetStream(0).stride, 20u) << c.label;
        EXPECT_EQ(data.GetChannel(kShaderChannelTexCoord0).offset, c.uvOffset) << c.label;
        EXPECT_EQ(data.GetDataSize(), 80u) << c.label;
        EXPECT_TRUE(IsBlockAligned(data)) << c.label;
        // The last byte shows that the contents were read to the end.
        EXPECT_EQ(data.GetDataPtr()[79], 0xAB) << c.label;
        EXPECT_EQ(data.CheckLayout(), nullptr) << c.label;
    }
}

TEST(VertexData, WriteReadWriteIsByteIdentical)
{
    // Stream 1 stays empty between two used ones, so the second used stream has to find its start
    // past a gap in the table.
    const StreamInfo split[kMaxVertexStreams] = {
        MakeStreamInfo(kVertex, 16), {0, 0, 0, 16}, MakeStreamInfo(kUV1 | kTangent, 64), {0, 0, 0, 16}};
    VertexData data;
    data.Resize(5, kVertex | kUV1 | kTangent, split);
    // The fill runs over the whole block, including the 4 bytes between the end of the positions
    // at 60 and the next stream at 64, so the comparison below covers that padding as well.
    for (UInt32 i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = UInt8(i * 7);
    const std::vector<UInt8> first = WriteValue(data);
    VertexData copy;
    ReadValue(first, copy);
    EXPECT_EQ(WriteValue(copy), first);
    EXPECT_EQ(copy.GetStream(2).offset, 64u);
}
} // namespace
