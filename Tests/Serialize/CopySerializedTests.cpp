/*
 * Checks copying one object's serialized state to another, directly with CopySerialized and by way
 * of a byte buffer with WriteObjectToBuffer and ReadObjectFromBuffer. The direct copy must also
 * reset the destination's hide flags and call its AfterLoad, leaving the source alone. The buffer
 * path is tried with too many and too few bytes, where the log tells a tolerated surplus from an
 * error.
 */
#include "Runtime/Serialize/CopySerialized.h"

#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Lets unique_ptr release engine objects through DestroySingleObject instead of a plain delete.
struct Destroy
{
    void operator()(Object* object) const { DestroySingleObject(object); }
};
typedef std::unique_ptr<SerializeTestObject, Destroy> TestObjectHandle;

TestObjectHandle MakeTestObject()
{
    // The cast is unchecked, so the class ID must be the one that produces a SerializeTestObject.
    return TestObjectHandle(static_cast<SerializeTestObject*>(ProduceTestObject(kTestClassSerializable, 0)));
}

TEST(CopySerialized, CopiesDataAndReferencesThenWakesTheDestination)
{
    TestObjectHandle source = MakeTestObject();
    TestObjectHandle target = MakeTestObject();
    TestObjectHandle referenced = MakeTestObject();
    source->m_Value = 42;
    source->m_Text = "copied text";
    // One live and one null reference, so both forms pass through the copy; the null one must come
    // out as instance ID 0.
    source->m_References = {PPtr<Object>(referenced.get()), PPtr<Object>()};
    source->m_Samples.push_back(1.5F);
    source->SetHideFlags(kDontSave);
    // Source and target start with different flags, so the later zero can come neither from a
    // copied value nor from one left alone.
    target->SetHideFlags(kHideInHierarchy);

    LogRecorder log;
    CopySerialized(*source, *target);
    EXPECT_EQ(target->m_Value, 42);
    EXPECT_EQ(target->m_Text, "copied text");
    ASSERT_EQ(target->m_References.size(), 2u);
    // The very same objects, not copies of them.
    EXPECT_EQ(target->m_References[0].GetInstanceID(), referenced->GetInstanceID());
    EXPECT_EQ(target->m_References[1].GetInstanceID(), 0);
    ASSERT_EQ(target->m_Samples.size(), 1u);
    EXPECT_EQ(target->m_Samples[0], 1.5F);
    // Copied links cleared (the hide flags for a plain object), then AfterLoad.
    EXPECT_EQ(target->GetHideFlags(), 0);
    EXPECT_EQ(target->m_AfterLoadCalls, 1);
    EXPECT_EQ(source->m_AfterLoadCalls, 0);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(CopySerialized, BufferRoundTripAcceptsSpareBytesAndReportsMissingOnes)
{
    TestObjectHandle source = MakeTestObject();
    source->m_Value = 7;
    source->m_Text = "round trip";

    dynamic_array<UInt8> buffer(kMemSerializationTemp);
    // A leftover byte that the write must discard; if it were kept, the size below would be 29.
    buffer.push_back(99);
    LogRecorder log;
    WriteObjectToBuffer(*source, buffer, 0);
    const std::size_t size = buffer.size();
    // Four bytes for the value, four for the text's length, its 10 characters padded to 12, and
    // four for the count of each of the two empty arrays: 28 in all.
    EXPECT_EQ(size, 4u + 4u + 12u + 4u + 4u);

    // A longer buffer: the object is read and nothing is logged.
    for (int extra = 0; extra < 5; ++extra)
        buffer.push_back(0xAB);
    TestObjectHandle longer = MakeTestObject();
    ReadObjectFromBuffer(*longer, buffer, 0);
    EXPECT_EQ(longer->m_Value, 7);
    EXPECT_EQ(longer->m_Text, "round trip");
    EXPECT_TRUE(log.GetMessages().empty());

    // A shorter buffer: the fields read so far stay, the error is logged.
    buffer.resize_uninitialized(dynamic_array<UInt8>::size_type(size - 6));
    TestObjectHandle shorter = MakeTestObject();
    ReadObjectFromBuffer(*shorter, buffer, 0);
    // The cut leaves 22 bytes. Value and padded text end at 20, so the data runs out inside the
    // next count, after both fields have been read.
    EXPECT_EQ(shorter->m_Value, 7);
    EXPECT_EQ(log.Count("Error while reading serialized data."), 1);
}
} // namespace
