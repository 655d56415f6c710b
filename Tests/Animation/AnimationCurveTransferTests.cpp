/*
 * Checks how animation curves pass through the transfer classes: written to and read from bytes,
 * described as a type tree, walked for references, and read with their keys placed in a resource
 * image. Write and Read each run one whole binary transfer, and AppendInt and AppendFloats build
 * streams by hand where a test needs exact input. A curve's stream is a 4-byte key count, the keys
 * as raw memory, then the pre and post modes as 4-byte integers. With an active image, the count
 * and keys give way to a size and an offset into the image.
 */
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
template <class T> std::vector<UInt8> Write(AnimationCurveTpl<T>& curve)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    transfer.Transfer(curve, "curve");
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Reads bytes into curve, with image (if any) active for its key array;
// returns the bytes consumed.
template <class T>
std::size_t Read(const std::vector<UInt8>& bytes, AnimationCurveTpl<T>& curve, ResourceImage* image = nullptr)
{
    // The view borrows the memory of bytes and copies nothing, so bytes must outlive the transfer.
    // The const_cast is there because assign_external takes mutable pointers; the view is used
    // only for reading.
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0);
    if (image != nullptr)
    {
        // The image has to be registered and made active before Transfer, because the key array
        // needs it while it is being read.
        transfer.SetResourceImage(0, image);
        transfer.SetActiveResourceImage(0);
    }
    transfer.Transfer(curve, "curve");
    return transfer.EndRead();
}

void AppendInt(std::vector<UInt8>& bytes, SInt32 value)
{
    const UInt8* raw = reinterpret_cast<const UInt8*>(&value);
    bytes.insert(bytes.end(), raw, raw + 4);
}

void AppendFloats(std::vector<UInt8>& bytes, std::initializer_list<float> values)
{
    for (float value : values)
    {
        const UInt8* raw = reinterpret_cast<const UInt8*>(&value);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
}

// Writes the curve, checks the layout, then reads it into a fresh curve and writes that again;
// equal bytes stand for equal curves. Two float keys of 16 bytes give 4 + 2 * 16 + 8 = 44 bytes,
// and an empty curve gives 12. The two modes differ, so a swapped pair would show.
template <class T> void RoundTrips(AnimationCurveTpl<T>& curve, std::size_t recordSize)
{
    curve.SetPreWrapMode(kWrapModePingPong);
    curve.SetPostWrapMode(kWrapModeRepeat);
    const std::vector<UInt8> bytes = Write(curve);
    ASSERT_EQ(bytes.size(), 4 + recordSize * std::size_t(curve.GetKeyCount()) + 8);
    SInt32 count = 0;
    memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, curve.GetKeyCount());
    // The keys are their memory, the modes the stored InfinityMode values.
    if (count > 0)
    {
        EXPECT_EQ(memcmp(bytes.data() + 4, curve.GetKeys().data(), recordSize * std::size_t(count)), 0);
    }
    SInt32 pre = -1;
    SInt32 post = -1;
    memcpy(&pre, bytes.data() + bytes.size() - 8, 4);
    memcpy(&post, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(pre, 0);
    EXPECT_EQ(post, 1);

    AnimationCurveTpl<T> read;
    EXPECT_EQ(Read(bytes, read), bytes.size());
    EXPECT_EQ(Write(read), bytes);
}

TEST(AnimationCurveTransfer, CurvesOfTheThreeTypesRoundTrip)
{
    AnimationCurve floats;
    floats.AddKey(Keyframe(0.0F, 1.0F));
    floats.AddKey(Keyframe(2.0F, -3.0F));
    RoundTrips(floats, 16);

    AnimationCurveVec3 vectors;
    KeyframeTpl<Vector3f> v(1.0F, Vector3f(1.0F, 2.0F, 3.0F));
    v.inSlope = Vector3f(4.0F, 5.0F, 6.0F);
    v.outSlope = Vector3f(7.0F, 8.0F, 9.0F);
    vectors.AddKey(v);
    RoundTrips(vectors, 40);

    AnimationCurveQuat rotations;
    KeyframeTpl<Quaternionf> q(0.5F, Quaternionf(0.0F, 0.6F, 0.0F, 0.8F));
    q.outSlope = Quaternionf(std::numeric_limits<float>::infinity(), 1.0F, 2.0F, 3.0F);
    rotations.AddKey(q);
    rotations.AddKey(KeyframeTpl<Quaternionf>(1.5F, Quaternionf::identity));
    RoundTrips(rotations, 52);

    AnimationCurve empty;
    RoundTrips(empty, 16);
}

TEST(AnimationCurveTransfer, ReadingInvalidatesTheCachesAndTakesKeysAsStored)
{
    std::vector<UInt8> bytes;
    AppendInt(bytes, 3);
    // Each key is time, value, inSlope, outSlope. The times run 2, 1, 1, so the keys are neither
    // sorted nor unique, and the read must keep them in that order.
    AppendFloats(bytes, {2.0F, 5.0F, 0.0F, 0.0F, 1.0F, 7.0F, 0.0F, 0.0F, 1.0F, 9.0F, 0.0F, 0.0F});
    AppendInt(bytes, 2);
    AppendInt(bytes, 2);
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0F, 0.0F));
    curve.AddKey(Keyframe(1.0F, 1.0F));
    curve.Evaluate(0.5F);
    curve.SampleClamped(0.5F);
    EXPECT_EQ(Read(bytes, curve), bytes.size());
    // Infinity as startTime marks a cache that holds no segment; without the reset, sampling could
    // answer from the old keys.
    EXPECT_EQ(curve.GetWrapCache().startTime, std::numeric_limits<float>::infinity());
    EXPECT_EQ(curve.GetClampCache().startTime, std::numeric_limits<float>::infinity());
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(0).time, 2.0F);
    EXPECT_EQ(curve.GetKey(2).time, 1.0F);
}

TEST(AnimationCurveTransfer, AStoredModeOutsideTheEnumerationWrapsUncached)
{
    std::vector<UInt8> bytes;
    AppendInt(bytes, 2);
    AppendFloats(bytes, {0.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 0.0F, 0.0F});
    AppendInt(bytes, 2);
    // 7 is no InfinityMode value: it reports as ClampForever, yet evaluation repeats the range, so
    // 1.25 gives the value at 0.25. The cache must stay as the call at 0.5 left it.
    AppendInt(bytes, 7);
    AnimationCurve curve;
    Read(bytes, curve);
    EXPECT_EQ(curve.GetPostWrapMode(), kWrapModeClampForever);
    AnimationCurve ramp;
    ramp.AddKey(Keyframe(0.0F, 0.0F));
    ramp.AddKey(Keyframe(1.0F, 1.0F));
    curve.Evaluate(0.5F);
    const float startTime = curve.GetWrapCache().startTime;
    EXPECT_FLOAT_EQ(curve.Evaluate(1.25F), ramp.Evaluate(0.25F));
    EXPECT_EQ(curve.GetWrapCache().startTime, startTime);
}

TEST(AnimationCurveTransfer, ACountBeyondTheDataLeavesNoKeys)
{
    std::vector<UInt8> bytes;
    // The count claims 1000000 keys, which is 16000000 bytes, but only one key of 16 bytes
    // follows. The read must end with no keys, not even the one that is there.
    AppendInt(bytes, 1000000);
    AppendFloats(bytes, {0.0F, 1.0F, 0.0F, 0.0F});
    AnimationCurve curve;
    Read(bytes, curve);
    EXPECT_EQ(curve.GetKeyCount(), 0);
}

const TypeTree& Child(const TypeTree& node, std::size_t index)
{
    auto child = node.m_Children.begin();
    std::advance(child, index);
    return *child;
}

template <class T> void ExpectTypeTree(const char* valueType, std::size_t valueChildren)
{
    AnimationCurveTpl<T> curve;
    TypeTree root;
    TypeTreeTransfer transfer(root, 0, nullptr, 0);
    transfer.BeginTransfer("Base", "Holder", nullptr, 0);
    transfer.Transfer(curve, "m_Curve2");
    transfer.EndTransfer();
    ASSERT_EQ(root.m_Children.size(), 1u);
    const TypeTree& node = root.m_Children.front();
    EXPECT_EQ(node.m_Type, "AnimationCurve");
    EXPECT_EQ(node.m_Name, "m_Curve2");
    EXPECT_EQ(node.m_Version, 2);
    ASSERT_EQ(node.m_Children.size(), 3u);

    const TypeTree& keys = Child(node, 0);
    EXPECT_EQ(keys.m_Name, "m_Curve");
    EXPECT_EQ(keys.m_Type, "vector");
    EXPECT_EQ(keys.m_MetaFlag & 1, 1);
    const TypeTree* key = FindTypeTreeChild(keys, "Array.data");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_Type, "Keyframe");
    const char* names[] = {"time", "value", "inSlope", "outSlope"};
    ASSERT_EQ(key->m_Children.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const TypeTree& field = Child(*key, i);
        EXPECT_EQ(field.m_Name, names[i]);
        // The time stays a plain float for every T; only the value and the two slopes take the
        // value type and its component children.
        EXPECT_EQ(field.m_Type, i == 0 ? "float" : valueType);
        EXPECT_EQ(field.m_Children.size(), i == 0 ? 0u : valueChildren);
    }
    for (std::size_t i = 1; i < 3; ++i)
    {
        const TypeTree& mode = Child(node, i);
        EXPECT_EQ(mode.m_Name, i == 1 ? "m_PreInfinity" : "m_PostInfinity");
        EXPECT_EQ(mode.m_Type, "int");
        EXPECT_EQ(mode.m_ByteSize, 4);
        EXPECT_EQ(mode.m_MetaFlag & 1, 1);
    }
}

TEST(AnimationCurveTransfer, TypeTreeNamesTypesAndVersion)
{
    ExpectTypeTree<float>("float", 0);
    ExpectTypeTree<Vector3f>("Vector3f", 3);
    ExpectTypeTree<Quaternionf>("Quaternionf", 4);
}

TEST(AnimationCurveTransfer, TheReferenceWalkLeavesKeysAndCachesAlone)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0F, 0.0F));
    curve.AddKey(Keyframe(1.0F, 1.0F));
    curve.Evaluate(0.5F);
    PPtrRemapTransfer transfer(0, true);
    transfer.Transfer(curve, "curve");
    // Evaluate left the segment starting at 0 in the cache; a walk that acted like a read would
    // have set startTime to infinity.
    EXPECT_EQ(curve.GetWrapCache().startTime, 0.0F);
    EXPECT_EQ(curve.GetKeyCount(), 2);
}

class AnimationCurveImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = MakeTemporaryFolder("curve-image") + "/AnimationCurveImageTest.resS";
        // Two filler floats put the keys at byte 8, so an ignored offset would show. The keys
        // follow as time, value and slopes, at (0, 1) and (2, 3), for 40 bytes in all.
        std::vector<float> image = {9.0F, 9.0F, 0.0F, 1.0F, 0.0F, 0.0F, 2.0F, 3.0F, 0.0F, 0.0F};
        ASSERT_TRUE(WriteBytesToFile(image.data(), image.size() * sizeof(float), m_Path));
    }
    void TearDown() override { std::remove(m_Path.c_str()); }
    std::string m_Path;
};

TEST_F(AnimationCurveImageTest, KeysReadFromAResourceImageViewItAndEditsCopyFirst)
{
    ResourceImage image(m_Path, false);
    ASSERT_EQ(image.GetSize(), 40u);
    std::vector<UInt8> bytes;
    // The size counts keys, while the offset counts bytes.
    AppendInt(bytes, 2); // ri_size
    AppendInt(bytes, 8); // ri_offset
    AppendInt(bytes, 1);
    AppendInt(bytes, 0);
    AnimationCurve curve;
    EXPECT_EQ(Read(bytes, curve, &image), bytes.size());
    ASSERT_EQ(curve.GetKeyCount(), 2);
    // The curve points into the image's memory, so the image must outlive it; declared first, it
    // is destroyed last.
    EXPECT_FALSE(curve.GetKeys().owns_data());
    EXPECT_EQ(static_cast<const void*>(curve.GetKeys().data()), image.GetData() + 8);
    EXPECT_EQ(curve.GetKey(1).value, 3.0F);
    EXPECT_EQ(curve.GetPreInfinity(), int(InfinityMode::Repeat));
    EXPECT_EQ(curve.GetPostInfinity(), int(InfinityMode::PingPong));

    // Editing never writes into the image.
    curve.SmoothTangents(0, 0.0F);
    EXPECT_TRUE(curve.GetKeys().owns_data());
    // The slope between the keys is (3 - 1) / (2 - 0) = 1. The image still holds 0 at byte 20, the
    // outSlope of the first key.
    EXPECT_EQ(curve.GetKey(0).outSlope, 1.0F);
    float stored = -1.0F;
    memcpy(&stored, image.GetData() + 8 + 12, 4);
    EXPECT_EQ(stored, 0.0F);
}
} // namespace
