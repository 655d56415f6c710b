/*
 * Checks what a clip stores and what it derives from its curves: the byte layout, the type tree,
 * the references it reports, the cached time range, the change handler and cropping. Most storage
 * tests write a clip to bytes, read them into a clip and compare, sometimes after changing a byte
 * in between. Reading includes the after-load step, which resets the range and calls the handler,
 * so those tests use a read as their trigger.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Animation/AnimationClipTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace AnimationTests;

// A quarter turn about y: the sine and cosine of 45 degrees.
const Quaternionf kTurned(0.0F, 0.70710677F, 0.0F, 0.70710677F);

// Copies the bytes because the offset need not be aligned for an int. The caller makes sure that
// four bytes are left at the offset.
SInt32 IntAt(const std::vector<UInt8>& bytes, std::size_t offset)
{
    SInt32 value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A clip with a curve of every kind and two events.
void FillClip(AnimationClip& clip)
{
    clip.SetName("walk");
    AddRotationCurve(clip, "Arm", {{0.0F, Quaternionf::identity}, {0.5F, kTurned}, {1.0F, Quaternionf::identity}});
    AddVector3Curve(clip.GetPositionCurves(), "Arm/Hand", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(1, 2, 3)}});
    AddVector3Curve(clip.GetScaleCurves(), "", {{0.0F, Vector3f(1, 1, 1)}, {1.0F, Vector3f(2, 2, 2)}});
    // The ids 12 here and 14 below are what the reference walk test expects to meet. The second
    // event gets no object, so its id stays 0.
    AddFloatCurve(clip, "Arm", 25, "m_LightmapTilingOffset.x", {{0.0F, 0.0F}, {1.0F, 1.0F}}).script.SetInstanceID(12);
    clip.GetEvents().resize(2);
    clip.GetEvents()[0].time = 0.25F;
    clip.GetEvents()[0].functionName = "Step";
    clip.GetEvents()[0].objectReferenceParameter.SetInstanceID(14);
    clip.GetEvents()[1].time = 0.75F;
    clip.GetEvents()[1].data = "left";
    clip.SetSampleRate(30.0F);
    clip.SetWrapMode(kWrapModeRepeat);
    clip.SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
}

// Compression changes the stored form of the rotations, so the compressed pass also shows that
// packing values which were already unpacked once gives the same bytes again.
TEST(AnimationClip, PlainAndCompressedClipsRoundTripByteForByte)
{
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        ObjectHandle<AnimationClip> clip = MakeClip();
        FillClip(*clip);
        clip->SetCompressed(compressed);
        const std::vector<UInt8> first = WriteObject(*clip);
        ObjectHandle<AnimationClip> copy = MakeClip();
        ReadObject(first, *copy);
        EXPECT_EQ(WriteObject(*copy), first);
        EXPECT_EQ(copy->GetCompressed(), compressed);
        // Equal bytes alone would not notice a field that both writing and reading skip, so single
        // fields are checked as well.
        ASSERT_EQ(copy->GetRotationCurves().size(), 1u);
        EXPECT_EQ(copy->GetRotationCurves()[0].path, "Arm");
        EXPECT_EQ(copy->GetRotationCurves()[0].curve.GetKeyCount(), 3);
        ASSERT_EQ(copy->GetFloatCurves().size(), 1u);
        EXPECT_EQ(copy->GetFloatCurves()[0].attribute, "m_LightmapTilingOffset.x");
        EXPECT_EQ(copy->GetFloatCurves()[0].classID, 25);
        ASSERT_EQ(copy->GetEvents().size(), 2u);
        EXPECT_EQ(copy->GetEvents()[1].data, "left");
        EXPECT_EQ(copy->GetSampleRate(), 30.0F);
        EXPECT_EQ(copy->GetWrapMode(), kWrapModeRepeat);
        EXPECT_EQ(copy->GetBounds(), AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    }
}

// Both rotation lists are present in the stream and the unused one is written with a count of 0,
// which keeps the order of the fields the same for either kind of clip.
TEST(AnimationClip, OnlyTheListTheClipHoldsIsWrittenWithCurves)
{
    // Layout: name "" (4 bytes), m_Compressed and padding (4), then
    // "m_RotationCurves" and "m_CompressedRotationCurves".
    ObjectHandle<AnimationClip> clip = MakeClip();
    AddRotationCurve(*clip, "a", {{0.0F, Quaternionf::identity}, {1.0F, kTurned}});
    const std::vector<UInt8> plain = WriteObject(*clip);
    EXPECT_EQ(plain[4], 0);
    // The name and the padded flag fill bytes 0 to 7, so the count of the plain list is at 8 and
    // its first record starts at 12.
    EXPECT_EQ(IntAt(plain, 8), 1);
    // One record: key count, 2 keys of 52 bytes, two modes, path "a" padded.
    const std::size_t afterRotations = 12 + 4 + 2 * 52 + 8 + 8;
    // A key is a time and three quaternions, 4 + 3 * 16 = 52 bytes, and the path is a length of 4
    // plus one letter padded to 4. That puts the count of the compressed list at 12 + 4 + 104 + 8
    // + 8 = 136.
    EXPECT_EQ(IntAt(plain, afterRotations), 0);

    clip->SetCompressed(true);
    const std::vector<UInt8> compressed = WriteObject(*clip);
    EXPECT_EQ(compressed[4], 1);
    // With the plain list empty, its count is all it takes, so the compressed count follows
    // directly at 12.
    EXPECT_EQ(IntAt(compressed, 8), 0);
    EXPECT_EQ(IntAt(compressed, 12), 1);
}

// The flag decides which list is kept, not which one has content. The plain list still has to be
// read through, or every later field would start at the wrong byte.
TEST(AnimationClip, ACompressedReadIgnoresThePlainRotationList)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    AddRotationCurve(*clip, "a", {{0.0F, Quaternionf::identity}, {1.0F, kTurned}});
    std::vector<UInt8> bytes = WriteObject(*clip);
    // The same bytes marked compressed: the plain list is read and dropped,
    // the compressed list is empty.
    bytes[4] = 1;
    ObjectHandle<AnimationClip> copy = MakeClip();
    ReadObject(bytes, *copy);
    EXPECT_TRUE(copy->GetCompressed());
    EXPECT_TRUE(copy->GetRotationCurves().empty());
}

TEST(AnimationClip, RegistersItsRenameAndItsClass)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(Object::ClassIDToBaseClassID(kClassIDAnimationClip), kClassIDNamedObject);
    const FieldRenameRegistry& fields = GetFieldRenameRegistry();
    // The registry is keyed by class and current field name, and the entry holds the former names
    // that are accepted for it.
    auto renamed = fields.find({"AnimationClip", "m_Compressed"});
    ASSERT_NE(renamed, fields.end());
    EXPECT_EQ(renamed->second.count("m_UseCompression"), 1u);
    // A new clip has no curves, so its size is that of the object alone.
    EXPECT_EQ(clip->GetRuntimeMemorySize(), int(sizeof(AnimationClip)));
}

// The clip is empty, yet the tree describes the records of each list: "Array.data" in a path
// stands for the element type and does not need an element.
TEST(AnimationClip, TheTypeTreeDescribesVersionThreeWithPackedVectors)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    TypeTree tree;
    GenerateTypeTree(*clip, tree);
    EXPECT_EQ(tree.m_Type, "AnimationClip");
    EXPECT_EQ(tree.m_Version, 3);
    const TypeTree* compressed = FindTypeTreeChild(tree, "m_Compressed");
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(compressed->m_MetaFlag & 0x10, 0x10);
    const TypeTree* curve = FindTypeTreeChild(tree, "m_RotationCurves.Array.data.curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_Version, 2);
    const char* const packed[] = {"m_Times", "m_Values", "m_Slopes"};
    for (const char* name : packed)
    {
        const TypeTree* node =
            FindTypeTreeChild(tree, (std::string("m_CompressedRotationCurves.Array.data.") + name).c_str());
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->m_Type, "PackedBitVector");
    }
    const TypeTree* record = FindTypeTreeChild(tree, "m_CompressedRotationCurves.Array.data");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_Type, "CompressedAnimationCurve");
    std::vector<std::string> order;
    for (const TypeTree& child : tree.m_Children)
        order.push_back(child.m_Name);
    // The children come in the order in which the fields are written, so moving a field in the
    // transfer breaks this list as well as the stored layout.
    EXPECT_EQ(order, (std::vector<std::string>{"m_Name", "m_Compressed", "m_RotationCurves",
                                               "m_CompressedRotationCurves", "m_PositionCurves", "m_ScaleCurves",
                                               "m_FloatCurves", "m_SampleRate", "m_WrapMode", "m_Bounds", "m_Events"}));
}

// Notes each id it is asked about and returns it unchanged, so the walk leaves the clip as it was.
struct RecordingIDs : GenerateIDFunctor
{
    std::vector<InstanceID> seen;
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, int) override
    {
        seen.push_back(oldInstanceID);
        return oldInstanceID;
    }
};

// Both passes expect the same ids, because the rotation curves hold no references whichever list
// they are in. An empty reference is visited too and shows up as 0.
TEST(AnimationClip, TheReferenceWalkVisitsScriptsAndEventObjectsOnly)
{
    for (bool compressed : {false, true})
    {
        ObjectHandle<AnimationClip> clip = MakeClip();
        FillClip(*clip);
        clip->SetCompressed(compressed);
        RecordingIDs ids;
        PPtrRemapTransfer transfer(&ids, 0, false);
        clip->VirtualRedirectTransfer(transfer);
        // The two events (the second has none) and the float curve's script.
        EXPECT_EQ(ids.seen, (std::vector<InstanceID>{12, 14, 0}));
    }
}

TEST(AnimationClip, TheRangeCoversKeysAndEventsAndIsComputedAgainAfterARead)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    EXPECT_EQ(clip->GetCachedRange(), std::make_pair(0.0F, 0.0F));
    // These records have no keys. With no time to go by, the range falls back to 0 .. 1 instead of
    // staying empty.
    clip->GetRotationCurves().emplace_back();
    clip->GetFloatCurves().emplace_back();
    clip->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0F, 1.0F));

    SetKeys(clip->GetFloatCurves()[0].curve, {{0.5F, 1.0F}, {2.0F, 3.0F}});
    clip->GetEvents().resize(1);
    clip->GetEvents()[0].time = 3.0F;
    const std::vector<UInt8> bytes = WriteObject(*clip);
    ReadObject(bytes, *clip);
    // Infinity as the start marks the range as not computed; the next GetRange works it out from
    // the keys at 0.5 and 2 and the event at 3.
    EXPECT_EQ(clip->GetCachedRange().first, std::numeric_limits<float>::infinity());
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5F, 3.0F));

    clip->GetEvents()[0].time = 5.0F;
    // Changing an event does not touch the cached range, so the old end of 3 is still returned
    // until a read resets it.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5F, 3.0F));
    ReadObject(WriteObject(*clip), *clip);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5F, 5.0F));
}

// One call of the handler. The list is kept as an address for comparison only, since it belongs to
// the clip and is gone once the clip is.
struct HandlerCall
{
    AnimationClip* clip;
    AnimationClip::AnimationStateList* states;
    int mode;
};
// Global because the recording handler is a lambda without captures and has no other place to put
// its calls.
std::vector<HandlerCall> gHandlerCalls;

TEST(AnimationClip, TheHandlerHearsOfEveryReadAndOfTheDestruction)
{
    InitializeAnimationTests();
    // The handler is shared by the whole process, so the installed one is kept and put back for
    // the tests that follow.
    const AnimationClip::ClipChangedHandler installed = AnimationClip::GetClipChangedHandler();
    gHandlerCalls.clear();
    AnimationClip::SetClipChangedHandler(
        [](AnimationClip* clip, AnimationClip::AnimationStateList& states, int mode) {
            gHandlerCalls.push_back(HandlerCall{clip, &states, mode});
        });
    ObjectHandle<AnimationClip> clip = MakeClip();
    AnimationClip* raw = clip.get();
    // Taken while the clip exists, to be compared with the address that the handler is given
    // during the destruction.
    AnimationClip::AnimationStateList* states = &clip->GetStateList();
    ReadObject(WriteObject(*clip), *clip);
    ASSERT_EQ(gHandlerCalls.size(), 1u);
    EXPECT_EQ(gHandlerCalls[0].clip, raw);
    EXPECT_EQ(gHandlerCalls[0].states, states);
    EXPECT_EQ(gHandlerCalls[0].mode, int(kAfterLoadFromDisk));
    // The recording handler must still be installed here, because the destruction is the second
    // call. It is told apart from a read by its null clip.
    clip.reset();
    AnimationClip::SetClipChangedHandler(installed);
    ASSERT_EQ(gHandlerCalls.size(), 2u);
    EXPECT_EQ(gHandlerCalls[1].clip, nullptr);
    EXPECT_EQ(gHandlerCalls[1].states, states);
}

// At 10 frames a second, frames 20 and 10 are seconds 2 and 1, put in order as 1 .. 2. Curve "a"
// has a key at 1.5 and survives, while "b" runs from 5 to 6 and is removed. The events and the
// sample rate stay as they were.
TEST(AnimationClip, CroppingOrdersTheFramesClampsSurvivorsAndRemovesEmptiedCurves)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    clip->SetSampleRate(10.0F);
    AddFloatCurve(*clip, "", 4, "a", {{0.0F, 0.0F}, {1.5F, 1.0F}, {3.0F, 2.0F}});
    AddFloatCurve(*clip, "", 4, "b", {{5.0F, 0.0F}, {6.0F, 1.0F}});
    AddVector3Curve(clip->GetPositionCurves(), "", {{1.0F, Vector3f(0, 0, 0)}, {2.0F, Vector3f(1, 1, 1)}});
    // Set to repeat beforehand, so that the clamp found after the crop must come from the crop.
    clip->GetFloatCurves()[0].curve.SetPostWrapMode(kWrapModeRepeat);
    clip->GetEvents().resize(1);
    clip->CropToFrames(20, 10, false);
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->GetFloatCurves()[0].attribute, "a");
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    for (const AnimationCurve* curve : {&clip->GetFloatCurves()[0].curve})
    {
        EXPECT_EQ(curve->GetPreInfinity(), int(InfinityMode::Clamp));
        EXPECT_EQ(curve->GetPostInfinity(), int(InfinityMode::Clamp));
    }
    EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetPostInfinity(), int(InfinityMode::Clamp));
    EXPECT_EQ(clip->GetEvents().size(), 1u);
    EXPECT_EQ(clip->GetSampleRate(), 10.0F);
}

// Frames 0 to 29 at 30 a second end at 29/30, and the loop frame adds a key at frame 30, which is
// 1.0. It repeats the first rotation with the sign nearer to the last key: the product with "away"
// is -1, so the key is negated, while with kTurned it is 0.707 and the key is kept. The wrong sign
// would make the last segment turn the long way round.
TEST(AnimationClip, ALoopFrameRepeatsTheFirstRotationOnTheNearHemisphere)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    clip->SetSampleRate(30.0F);
    // The last key points away from the first: the loop key is negated.
    const Quaternionf away(0.0F, 0.0F, 0.0F, -1.0F);
    const Quaternionf first(0.0F, 0.0F, 0.0F, 1.0F);
    AddRotationCurve(*clip, "", {{0.0F, first}, {29.0F / 30.0F, away}});
    AddRotationCurve(*clip, "near", {{0.0F, first}, {29.0F / 30.0F, kTurned}});
    clip->CropToFrames(0, 29, true);
    ASSERT_EQ(clip->GetRotationCurves().size(), 2u);
    const AnimationCurveQuat& negated = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(negated.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(negated.GetKey(2).time, 1.0F);
    EXPECT_EQ(negated.GetKey(2).value, Quaternionf(0.0F, 0.0F, 0.0F, -1.0F));
    const AnimationCurveQuat& kept = clip->GetRotationCurves()[1].curve;
    ASSERT_EQ(kept.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(kept.GetKey(2).time, 1.0F);
    EXPECT_EQ(kept.GetKey(2).value, first);
}

TEST(AnimationClip, TheWidestFrameRangeKeepsItsLoopFrameInRange)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    AddFloatCurve(*clip, "", 4, "a", {{0.0F, 0.0F}, {1.0F, 1.0F}});
    // The loop frame lies one past the last frame, and the largest int plus one does not fit an
    // int. Wrapped round, it would become a large negative frame, so a last key later than 0 shows
    // that the sum was made in range.
    clip->CropToFrames(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), true);
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_GT(clip->GetFloatCurves()[0].curve.GetKeys().back().time, 0.0F);
}

// These fields are not part of the stored data, so a round trip cannot cover them and the copies
// are checked directly.
TEST(AnimationClip, CopiesOfRecordsCarryTheUnstoredFields)
{
    FloatCurve curve;
    curve.bindingHash = 77;
    FloatCurve copy = curve;
    EXPECT_EQ(copy.bindingHash, 77);
    AnimationEvent event;
    // Any distinct address will do, as the pointer is only compared and never followed.
    event.eventObject = reinterpret_cast<MonoObject*>(&curve);
    AnimationEvent eventCopy = event;
    EXPECT_EQ(eventCopy.eventObject, event.eventObject);
}
} // namespace
