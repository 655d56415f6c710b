/*
 * Converts native raycast hits to a managed array and compares each element with the record it
 * came from. The fixture builds two colliders and three hits, and both tests pass the converted
 * array to ExpectArrayOfHits, which reads m_Hits again; the hits must therefore stay as they were
 * when converted. The second test installs a hook that forces garbage collections during the
 * conversion, to show that the array and its wrapper references survive them. The hook and its
 * counter are global, so the hook is removed after use.
 */
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/RaycastHitConversion.h"
#include "Tests/Mono/EngineApi/EngineApiTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace
{
int g_Collections = 0;
// Collects up to the oldest generation, so objects that have already been promoted are examined
// too. The counter is global because the hook is a plain function without arguments.
void CollectEverything()
{
    mono_gc_collect(mono_gc_max_generation());
    ++g_Collections;
}

// Three hits, two on colliders whose wrappers do not exist yet, one on none.
class RaycastHitArrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int index = 0; index < 2; ++index)
            m_Colliders[index] = static_cast<Collider*>(
                Object::Produce(BoxCollider::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        for (int index = 0; index < 3; ++index)
        {
            RaycastHit hit;
            hit.point = Vector3f(float(index), 1, 2);
            hit.normal = Vector3f(0, 1, 0);
            // Face, distance and point differ from hit to hit (faces 7, 8, 9), so swapped or
            // repeated elements show up.
            hit.faceID = UInt32(7 + index);
            hit.distance = 2.5F + float(index);
            hit.uv = Vector2f(0.25F, 0.5F);
            hit.collider = index < 2 ? m_Colliders[index] : nullptr;
            m_Hits.push_back(hit);
        }
    }
    void TearDown() override
    {
        // Also removes the hook when a test ends before its own reset, so it cannot run in a later
        // test.
        SetRaycastHitConversionWrapperHook(nullptr);
        for (Collider* collider : m_Colliders)
            DestroySingleObject(collider);
    }

    // Each element's values equal the record's and its collider field holds
    // the collider's wrapper (null for none).
    void ExpectArrayOfHits(MonoArray* array)
    {
        ASSERT_NE(array, nullptr);
        MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
        EXPECT_EQ(mono_class_get_element_class(arrayClass), GetScriptingClassTable().GetClass(kScriptingRaycastHit));
        ASSERT_EQ(mono_array_length(array), m_Hits.size());
        const int elementSize = mono_array_element_size(arrayClass);
        // The managed reference takes the place of the native collider pointer, so both layouts
        // must have the same size.
        ASSERT_EQ(std::size_t(elementSize), sizeof(RaycastHit));
        for (std::size_t index = 0; index < m_Hits.size(); ++index)
        {
            const char* element = mono_array_addr_with_size(array, elementSize, index);
            // Compares only the bytes before the collider: from there on the record holds a native
            // pointer and the element a managed reference.
            EXPECT_EQ(std::memcmp(element, &m_Hits[index], offsetof(RaycastHit, collider)), 0) << index;
            MonoObject* collider = nullptr;
            std::memcpy(&collider, element + offsetof(RaycastHit, collider), sizeof(collider));
            EXPECT_EQ(collider, ScriptingObjectOf(m_Hits[index].collider)) << index;
            if (m_Hits[index].collider != nullptr)
            {
                // Checks the link in the other direction, from the wrapper back to its native
                // collider.
                EXPECT_EQ(ScriptingObjectGetCachedPtr(collider), m_Hits[index].collider) << index;
            }
        }
    }

    Collider* m_Colliders[2] = {nullptr, nullptr};
    std::vector<RaycastHit> m_Hits;
};

TEST_F(RaycastHitArrayTest, HitsBecomeAnArrayOfRecordsWithWrappersAndNoneStaysNull)
{
    ExpectArrayOfHits(ConvertRaycastHitsToScriptArray(m_Hits));
    ExpectArrayOfHits(ConvertRaycastHitsToScriptArray(std::vector<RaycastHit>(m_Hits)));
    m_Hits.clear();
    // No hits must give an array of length 0, not null, since the check starts by asserting that
    // the array exists.
    ExpectArrayOfHits(ConvertRaycastHitsToScriptArray(m_Hits));
}

TEST_F(RaycastHitArrayTest, ACollectionWhileTheWrappersAreMadeLeavesTheArrayIntact)
{
    g_Collections = 0;
    SetRaycastHitConversionWrapperHook(&CollectEverything);
    MonoArray* array = ConvertRaycastHitsToScriptArray(m_Hits);
    SetRaycastHitConversionWrapperHook(nullptr);
    // Three collections for three hits, although only two of them have a collider.
    EXPECT_EQ(g_Collections, 3);
    // Garbage made after the array, then another collection.
    for (int index = 0; index < 1000; ++index)
        mono_string_new(mono_domain_get(), "garbage");
    CollectEverything();
    ExpectArrayOfHits(array);
}
} // namespace
