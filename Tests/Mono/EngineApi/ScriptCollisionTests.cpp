/*
 * Checks how a native collision report becomes the managed object that one of its two sides
 * receives. One test fixes the layout of the managed contact type. The other, run once per side,
 * sets the receiver in the record, converts it and reads the private managed fields by name,
 * expecting the other collider, and velocity and normals signed for that side. FieldOffset and
 * FieldValue do the reading, and the offsets they use count the object header, which array
 * elements do not have.
 */
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptCollisionConversion.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
// The offset is counted from the start of a boxed object, header included; for a value inside an
// array subtract sizeof(MonoObject). An unknown name fails the test and gives 0.
std::size_t FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    EXPECT_NE(field, nullptr) << name;
    return field != nullptr ? std::size_t(mono_field_get_offset(field)) : 0;
}

// Copies the raw bytes, so T must have the field's exact size and layout; for a reference field T
// is a pointer type.
template <class T> T FieldValue(MonoObject* object, const char* name)
{
    T value{};
    std::memcpy(&value, reinterpret_cast<char*>(object) + FieldOffset(mono_object_get_class(object), name),
                sizeof(T));
    return value;
}

// The managed ContactPoint is two vectors and two references: 40 bytes with
// 8-byte references. The conversion finds the fields by name, but a changed
// order or size would break scripts reading contacts by layout: pin both.
TEST(ScriptCollisionTest, ContactPointIsTwoVectorsThenTwoReferences)
{
    MonoClass* contact = GetScriptingClassTable().GetClass(kScriptingContactPoint);
    ASSERT_NE(contact, nullptr);
    const std::size_t header = sizeof(MonoObject);
    EXPECT_EQ(FieldOffset(contact, "m_Point") - header, 0U);
    EXPECT_EQ(FieldOffset(contact, "m_Normal") - header, 12U);
    EXPECT_EQ(FieldOffset(contact, "m_ThisCollider") - header, 24U);
    // Written with sizeof(void*) so that the check holds for 4-byte references too; the two
    // vectors before the references take 12 bytes each.
    EXPECT_EQ(FieldOffset(contact, "m_OtherCollider") - header, 24U + sizeof(void*));
    // The size of the unboxed value, so no header is subtracted here.
    EXPECT_EQ(std::size_t(mono_class_value_size(contact, nullptr)), 24U + 2 * sizeof(void*));
}

// A report between two static colliders with two contacts, delivered to
// each side in turn.
class ScriptCollisionConversionTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        for (Collider*& collider : m_Colliders)
            collider = static_cast<Collider*>(
                Object::Produce(BoxCollider::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The order matters: collider 0 of the record is colliderA of each contact, and
        // receiverSide picks one of the two by this index.
        m_Record.collider[0] = m_Colliders[0];
        m_Record.collider[1] = m_Colliders[1];
        m_Record.relativeVelocity = Vector3f(1, -2, 3);
        for (int index = 0; index < 2; ++index)
        {
            ContactPoint contact;
            contact.colliderA = m_Colliders[0];
            contact.colliderB = m_Colliders[1];
            contact.point = Vector3f(float(index), 0.5F, 0);
            // Point and normal differ between the two contacts, so a contact written twice or out
            // of order is noticed.
            contact.normal = Vector3f(0, 1, float(index));
            m_Record.contacts.push_back(contact);
        }
    }
    void TearDown() override
    {
        for (Collider* collider : m_Colliders)
            DestroySingleObject(collider);
    }

    Collider* m_Colliders[2] = {nullptr, nullptr};
    Collision m_Record;
};

// Runs the same record from either side; the expected object is worked out from the side number
// alone.
TEST_P(ScriptCollisionConversionTest, TheReceiverSeesTheOtherSide)
{
    const int side = GetParam();
    m_Record.receiverSide = UInt8(side);
    MonoObject* collision = CreateScriptCollision(m_Record);
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(mono_object_get_class(collision), GetScriptingClassTable().GetClass(kScriptingCollision));

    // The recorded velocity is kept for side 1 and negated for side 0, so (1, -2, 3) reaches side
    // 0 as (-1, 2, -3). The normals below go the opposite way: kept for side 0, negated for side
    // 1.
    const float sign = side == 0 ? -1.0F : 1.0F;
    const Vector3f velocity = FieldValue<Vector3f>(collision, "m_RelativeVelocity");
    EXPECT_EQ(velocity, m_Record.relativeVelocity * sign);
    // The fixture gives the colliders no rigidbody, so the field must be null.
    EXPECT_EQ(FieldValue<MonoObject*>(collision, "m_Rigidbody"), nullptr);
    // 1 - side is the opposite index: receiver 0 sees collider 1, and receiver 1 sees collider 0.
    Collider* other = m_Colliders[1 - side];
    Collider* self = m_Colliders[side];
    EXPECT_EQ(FieldValue<MonoObject*>(collision, "m_Collider"), ScriptingObjectOf(other));

    MonoArray* contacts = FieldValue<MonoArray*>(collision, "m_Contacts");
    ASSERT_NE(contacts, nullptr);
    ASSERT_EQ(mono_array_length(contacts), 2U);
    MonoClass* contactClass = GetScriptingClassTable().GetClass(kScriptingContactPoint);
    const int elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(contacts)));
    const std::size_t header = sizeof(MonoObject);
    for (std::size_t index = 0; index < 2; ++index)
    {
        // Elements lie in the array as unboxed values, which is why the header is subtracted from
        // each field offset below.
        const char* element = mono_array_addr_with_size(contacts, elementSize, index);
        Vector3f point, normal;
        MonoObject* thisCollider = nullptr;
        MonoObject* otherCollider = nullptr;
        std::memcpy(&point, element + FieldOffset(contactClass, "m_Point") - header, sizeof(point));
        std::memcpy(&normal, element + FieldOffset(contactClass, "m_Normal") - header, sizeof(normal));
        std::memcpy(&thisCollider, element + FieldOffset(contactClass, "m_ThisCollider") - header, sizeof(void*));
        std::memcpy(&otherCollider, element + FieldOffset(contactClass, "m_OtherCollider") - header, sizeof(void*));
        EXPECT_EQ(point, m_Record.contacts[index].point) << index;
        EXPECT_EQ(normal, m_Record.contacts[index].normal * (side == 0 ? 1.0F : -1.0F)) << index;
        // In a contact, this collider is the receiver's own, whichever position it has in the
        // record.
        EXPECT_EQ(thisCollider, ScriptingObjectOf(self)) << index;
        EXPECT_EQ(otherCollider, ScriptingObjectOf(other)) << index;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSides, ScriptCollisionConversionTest, testing::Values(0, 1));
} // namespace
