// Curve fields of scripts through the script-field walk: the engine curve's
// stored form inside a behaviour's bytes, curves made for null fields, and
// their type trees.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Mono/EngineApi/ScriptFieldTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

namespace
{
// The text the managed probe gives for the sample: four numbers per key, in the order they are
// stored, then the two modes as scripts see them. These differ from the stored numbers: pre 4 is
// stored as 0 and post 2 as 1.
const char kSampleCurve[] = "(0 1 0 2)(1 3 4 0) pre 4 post 2";

std::string DescribeHolder(MonoObject* holder)
{
    return StringResult(CallStatic("CurveProbe", "DescribeHolder", {holder}));
}

std::string DescribeNested(MonoObject* holder)
{
    return StringResult(CallStatic("CurveProbe", "DescribeNested", {holder}));
}

// The stored curve of the sample: two 16-byte keys, then the modes as stored
// (PingPong 0, Repeat 1).
std::vector<UInt8> SampleCurveBytes()
{
    std::vector<UInt8> bytes;
    // The key count comes first. The whole curve takes 4 + 2 * 16 + 2 * 4 = 44 bytes.
    AppendInt(bytes, 2);
    for (float value : {0.0F, 1.0F, 0.0F, 2.0F, 1.0F, 3.0F, 4.0F, 0.0F})
        AppendFloat(bytes, value);
    AppendInt(bytes, 0);
    AppendInt(bytes, 1);
    return bytes;
}

// Fills a curve from script, checks the exact bytes, reads them into a second behaviour and writes
// that one again. The second write shows that nothing is lost that the text description might not
// reveal.
TEST(ScriptCurveField, BehaviourCurveFieldRoundTripsKeysAndModes)
{
    ScriptBehaviour source = MakeScriptBehaviour("CurveHolder");
    CallStatic("CurveProbe", "Fill", {source.behaviour->GetInstance()});
    const std::vector<UInt8> written = WriteScriptFields(source.behaviour->GetInstance());
    std::vector<UInt8> expected = SampleCurveBytes();
    // The int field stored after the curve. A reader that takes too many or too few bytes for the
    // curve would get a wrong value here.
    AppendInt(expected, 77);
    EXPECT_EQ(written, expected);

    ScriptBehaviour target = MakeScriptBehaviour("CurveHolder");
    EXPECT_EQ(ReadScriptFields(target.behaviour->GetInstance(), written), written.size());
    EXPECT_EQ(DescribeHolder(target.behaviour->GetInstance()), std::string(kSampleCurve) + " after 77");
    EXPECT_EQ(WriteScriptFields(target.behaviour->GetInstance()), written);
}

// The nested object adds no bytes of its own: the stream is again just the curve and the int that
// follows it.
TEST(ScriptCurveField, CurveInsideANestedSerializableObjectRoundTrips)
{
    ScriptBehaviour source = MakeScriptBehaviour("NestedCurveHolder");
    CallStatic("CurveProbe", "FillNested", {source.behaviour->GetInstance()});
    const std::vector<UInt8> written = WriteScriptFields(source.behaviour->GetInstance());
    std::vector<UInt8> expected = SampleCurveBytes();
    AppendInt(expected, 78);
    EXPECT_EQ(written, expected);

    ScriptBehaviour target = MakeScriptBehaviour("NestedCurveHolder");
    EXPECT_EQ(ReadScriptFields(target.behaviour->GetInstance(), written), written.size());
    EXPECT_EQ(DescribeNested(target.behaviour->GetInstance()), std::string(kSampleCurve) + " after 78");
}

// Writing, reading, remapping and describing all have to leave a curve in a field that was null.
// Except for reading, which fills it from the bytes, the new curve has no keys and 8 for both
// modes.
TEST(ScriptCurveField, EveryTransferKindGivesANullFieldANewCurve)
{
    const auto write = [](MonoObject* instance) { WriteScriptFields(instance); };
    const auto read = [](MonoObject* instance)
    {
        std::vector<UInt8> bytes = SampleCurveBytes();
        AppendInt(bytes, 5);
        EXPECT_EQ(ReadScriptFields(instance, bytes), bytes.size());
    };
    // Remapping neither reads nor writes the curve's bytes, yet it must still create the curve.
    const auto remap = [](MonoObject* instance)
    {
        PPtrRemapTransfer transfer(0, true);
        TransferScriptInstance(transfer, instance, mono_object_get_class(instance));
    };
    const auto describe = [](MonoObject* instance)
    {
        TypeTree tree;
        DescribeScriptFields(instance, tree);
    };
    struct Case
    {
        const char* kind;
        // A plain function pointer; the unary + in the table converts each lambda to one, which
        // works because they capture nothing.
        void (*run)(MonoObject*);
        const char* curve;
    };
    const Case cases[] = {
        {"write", +write, " pre 8 post 8 after 0"},
        {"read", +read, "(0 1 0 2)(1 3 4 0) pre 4 post 2 after 5"},
        {"remap", +remap, " pre 8 post 8 after 0"},
        {"type tree", +describe, " pre 8 post 8 after 0"},
    };
    for (const Case& c : cases)
    {
        ScriptBehaviour holder = MakeScriptBehaviour("CurveHolder");
        // Shows that the field really starts as null; otherwise the checks after the transfer
        // would prove nothing.
        ASSERT_EQ(DescribeHolder(holder.behaviour->GetInstance()), "null after 0");
        c.run(holder.behaviour->GetInstance());
        EXPECT_EQ(DescribeHolder(holder.behaviour->GetInstance()), c.curve) << c.kind;

        ScriptBehaviour nested = MakeScriptBehaviour("NestedCurveHolder");
        c.run(nested.behaviour->GetInstance());
        // Only the presence of the modes is checked, since a description containing "pre " already
        // means that the nested curve exists.
        EXPECT_NE(DescribeNested(nested.behaviour->GetInstance()).find("pre "), std::string::npos) << c.kind;
    }
}

// Shared by the tests that reach the node by different paths. The iterator moves forward inside
// the expectations, so their order follows the order of the children and must not be changed.
void ExpectCurveNode(const TypeTree* node)
{
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_Type, "AnimationCurve");
    EXPECT_EQ(node->m_Version, 2);
    ASSERT_EQ(node->m_Children.size(), 3u);
    auto child = node->m_Children.begin();
    EXPECT_EQ(child->m_Name, "m_Curve");
    EXPECT_EQ(child->m_Type, "vector");
    const TypeTree* key = FindTypeTreeChild(*child, "Array.data");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->m_Type, "Keyframe");
    EXPECT_EQ((++child)->m_Name, "m_PreInfinity");
    EXPECT_EQ(child->m_Type, "int");
    EXPECT_EQ((++child)->m_Name, "m_PostInfinity");
}

TEST(ScriptCurveField, TypeTreeNodeIsAnAnimationCurveWithItsThreeChildren)
{
    ScriptBehaviour holder = MakeScriptBehaviour("CurveHolder");
    TypeTree tree;
    DescribeScriptFields(holder.behaviour->GetInstance(), tree);
    const TypeTree* curve = FindTypeTreeChild(tree, "curve");
    ExpectCurveNode(curve);
    // Every bit of the mask must be set; further flags are allowed.
    EXPECT_EQ(curve->m_MetaFlag & kScriptFieldMetaFlags, kScriptFieldMetaFlags);
}

// The array has no element to look into, so the element's tree comes from its class. The live
// count taken before must be the same afterwards: describing the type may not leave a curve
// behind.
TEST(ScriptCurveField, ArrayElementClassDescribesItsCurveFromTheTypeAlone)
{
    ScriptBehaviour holder = MakeScriptBehaviour("CurveBoxArrayHolder");
    const int live = GetLiveScriptAnimationCurveCount();
    TypeTree tree;
    DescribeScriptFields(holder.behaviour->GetInstance(), tree);
    ExpectCurveNode(FindTypeTreeChild(tree, "boxes.Array.data.curve"));
    EXPECT_EQ(GetLiveScriptAnimationCurveCount(), live);
}

// Each element of an array of nested objects now costs a managed and a native
// curve: a stored count is checked against 12 bytes (an empty curve) per
// element.
TEST(ScriptCurveField, ElementCountsAreCheckedAgainstTheEmptyCurvesBytes)
{
    struct Case
    {
        int count;
        int emptyCurves;
        int expected;
    };
    // With 12 bytes per empty curve, 2 elements in 24 bytes are accepted. 2 elements in 12 bytes
    // and 1000 in 24 claim more than the data can hold and give an empty array, not a partly
    // filled one.
    const Case cases[] = {{2, 2, 2}, {2, 1, 0}, {1000, 2, 0}};
    for (const Case& c : cases)
    {
        std::vector<UInt8> bytes;
        AppendInt(bytes, c.count);
        // Three ints make one empty curve: a key count of 0, then 2 for each of the modes.
        for (int i = 0; i < c.emptyCurves * 3; ++i)
            AppendInt(bytes, i % 3 == 0 ? 0 : 2);
        ScriptBehaviour holder = MakeScriptBehaviour("CurveBoxArrayHolder");
        // The number of bytes read is not checked; what counts is how many elements the array has
        // afterwards.
        ReadScriptFields(holder.behaviour->GetInstance(), bytes);
        EXPECT_EQ(IntResult(CallStatic("CurveProbe", "BoxCount", {holder.behaviour->GetInstance()})), c.expected)
            << c.count << " elements in " << bytes.size() << " bytes";
    }
}
} // namespace
