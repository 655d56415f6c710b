/*
 * Checks the order in which a queue of loaded objects gets its after-load call, and how the two
 * rename registries treat a repeated entry. The queue tests make objects, add them, run the queue
 * and compare the whole AfterLoadLog with the InstanceIDs they expect. That log is shared by the
 * tests, so it is emptied before each one and again between two runs within one test.
 */
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Tests/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class AfterLoadQueueTest : public testing::Test
{
protected:
    void SetUp() override { AfterLoadLog().clear(); }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    Object* Make(ClassID classID)
    {
        m_Objects.push_back(ProduceTestObject(classID, 0));
        return m_Objects.back();
    }

    // Everything in here is destroyed in TearDown, so an object that a test destroys itself must
    // stay out of it.
    std::vector<Object*> m_Objects;
};

TEST_F(AfterLoadQueueTest, GroupsRunInFixedOrderWhateverTheAddOrder)
{
    Object* rigidbody = Make(kTestClassRigidbody);
    Object* renderer = Make(kTestClassMeshRenderer);
    Object* script = Make(kTestClassScriptBehaviour);
    Object* material = Make(kTestClassMaterial);
    AfterLoadQueue queue;
    queue.Reserve(4);
    // The add order is the exact reverse of the expected one, so a queue that kept it would fail.
    queue.Add(*script);
    queue.Add(*renderer);
    queue.Add(*rigidbody);
    queue.Add(*material);
    queue.AfterLoadAll(kAfterLoadFromDisk);
    const std::vector<InstanceID> expected = {material->GetInstanceID(), rigidbody->GetInstanceID(),
                                              renderer->GetInstanceID(), script->GetInstanceID()};
    EXPECT_EQ(AfterLoadLog(), expected);
}

TEST_F(AfterLoadQueueTest, SortingOrdersEachGroupByInstanceID)
{
    // Run-time IDs fall: the transform-like component made second has the
    // lower ID.
    Object* gameObject = Make(kTestClassGameObject);
    Object* component = Make(kTestClassComponent);
    Object* fileObject = ProduceTestObject(kTestClassMaterial, 4000);
    m_Objects.push_back(fileObject);
    Object* otherAsset = Make(kTestClassMaterial);
    AfterLoadQueue queue;
    queue.Add(*gameObject);
    queue.Add(*component);
    queue.Add(*fileObject);
    queue.Add(*otherAsset);

    // The unsorted run keeps the add order within a group but puts the materials first, though
    // they were added last.
    queue.AfterLoadAll(kAfterLoadFromDisk);
    const std::vector<InstanceID> inserted = {fileObject->GetInstanceID(), otherAsset->GetInstanceID(),
                                              gameObject->GetInstanceID(), component->GetInstanceID()};
    EXPECT_EQ(AfterLoadLog(), inserted);

    AfterLoadLog().clear();
    // The first run leaves the entries in the queue, so they can run again. Both groups turn
    // round, the materials because a run-time ID lies below 4000, and the order of the groups
    // stays.
    queue.SortAndAfterLoadAll(kAfterLoadFromDisk);
    const std::vector<InstanceID> sorted = {otherAsset->GetInstanceID(), fileObject->GetInstanceID(),
                                            component->GetInstanceID(), gameObject->GetInstanceID()};
    EXPECT_EQ(AfterLoadLog(), sorted);
}

TEST_F(AfterLoadQueueTest, ObjectsGoneBeforeProcessingAreSkippedSilently)
{
    Object* kept = Make(kTestClassMaterial);
    // Made without Make, since TearDown would destroy it a second time.
    Object* destroyed = ProduceTestObject(kTestClassMaterial, 0);
    AfterLoadQueue queue;
    queue.Add(*destroyed);
    queue.Add(*kept);
    DestroySingleObject(destroyed);
    LogRecorder log;
    queue.AfterLoadAll(kAfterLoadInstantiateOrCode);
    EXPECT_EQ(AfterLoadLog(), std::vector<InstanceID>{kept->GetInstanceID()});
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(FieldRenames, RegistriesKeepOneFieldRenameAndEveryTypeRename)
{
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    const FieldRenameRegistry& fields = GetFieldRenameRegistry();
    auto found = fields.find(std::make_pair("Camera", "orthographic"));
    ASSERT_NE(found, fields.end());
    EXPECT_EQ(found->second.size(), 1u);
    EXPECT_STREQ(*found->second.begin(), "is ortho graphic");

    // Counted relative to what is there already, as each repeated call adds one more entry.
    const std::size_t before = GetTypeRenameRegistry().count("PPtr<LodMesh>");
    RegisterTypeRename("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterTypeRename("PPtr<LodMesh>", "PPtr<Mesh>");
    EXPECT_EQ(GetTypeRenameRegistry().count("PPtr<LodMesh>"), before + 2);

    RegisterBuiltinTypeRenames();
    auto range = GetTypeRenameRegistry().equal_range("PPtr<FileTexture>");
    std::vector<std::string> targets;
    for (auto entry = range.first; entry != range.second; ++entry)
        targets.push_back(entry->second);
    // The targets are compared in order, so Texture2D has to come before Texture.
    EXPECT_EQ(targets, (std::vector<std::string>{"PPtr<Texture2D>", "PPtr<Texture>"}));
    EXPECT_EQ(GetTypeRenameRegistry().count("Vector3f"), 2u);
}
} // namespace
