/*
 * Builds small hierarchies of game objects, clones them and checks names, component lists, parent
 * links, references and after-load calls. The cloning functions that take a CloneRemapTable fill
 * it with pairs of source ID and clone ID; CloneOf finds a copy through it and KeepClones hands
 * the copies to the fixture for clean-up. With a table, AfterLoadClones is a separate step that
 * the caller takes, whereas CloneSingle returns a component that has already had its call. Further
 * tests cover the flag that keeps hierarchy links out of a transfer, looped links, and hierarchies
 * too deep for recursion.
 */
#include "Runtime/Misc/CloneObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/IDCollectorFunctor.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Tests/Misc/AssetTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <functional>

using Orvex::Component;
using Orvex::GameObject;

namespace
{
class CloneObjectTest : public PersistentFilesTest
{
protected:
    // Makes a game object with a Transform, both kept by the fixture. Without a father it is the
    // root of its own hierarchy. Nothing here activates it, which the test of inactive sources
    // relies on.
    GameObject* MakeGameObject(const char* name, Transform* father = nullptr)
    {
        GameObject* gameObject = static_cast<GameObject*>(Make(kClassIDGameObject));
        gameObject->SetName(name);
        std::string error;
        Transform* transform =
            static_cast<Transform*>(Keep(AddComponent(*gameObject, kClassIDTransform, nullptr, &error)));
        EXPECT_NE(transform, nullptr) << error;
        if (father != nullptr)
            transform->SetParent(father, kNoSetParentOption);
        return gameObject;
    }

    // The holder is the component whose m_Targets, m_Value and m_AfterLoads the tests read to see
    // what cloning did to a component's own data.
    ReferenceHolder* AddHolder(GameObject& gameObject)
    {
        std::string error;
        ReferenceHolder* holder =
            static_cast<ReferenceHolder*>(Keep(AddComponent(gameObject, kClassIDReferenceHolder, nullptr, &error)));
        EXPECT_NE(holder, nullptr) << error;
        return holder;
    }

    // Every clone of the table is destroyed with the test.
    void KeepClones(const CloneRemapTable& table)
    {
        // The second ID of a pair is the clone's; the sources are already kept by whoever made
        // them. Tests call this before their first ASSERT on the clone, because a failed ASSERT
        // returns at once and would leave the clones behind.
        for (const CloneRemapTable::Pair& pair : table.GetPairs())
            Keep(Object::LookupInstanceID(pair.second));
    }

    // Gives pointers of different classes one element type, so they can stand in the same target
    // list.
    static PPtr<Object> Ref(Object* object) { return PPtr<Object>(object); }

    // outside -> root (Transform, holder) -> a (Transform, holder) -> b
    //                                     -> c
    void BuildScene()
    {
        m_Outside = MakeGameObject("Outside");
        m_Root = MakeGameObject("Root", m_Outside->QueryTransform());
        m_RootHolder = AddHolder(*m_Root);
        m_A = MakeGameObject("A", m_Root->QueryTransform());
        m_AHolder = AddHolder(*m_A);
        m_B = MakeGameObject("B", m_A->QueryTransform());
        m_C = MakeGameObject("C", m_Root->QueryTransform());
        m_Asset = Make(kClassIDTexture2D);
        m_Asset->SetName("Texture");

        m_RootHolder->m_Value = 17;
        // One slot for each kind of reference: a game object inside the hierarchy, a transform
        // inside it, an asset, an object outside, the holder itself and null. In a clone of the
        // root, slots 0, 1 and 4 must change and slots 2, 3 and 5 must stay. Slots 0 and 1 name
        // objects that are cloned later than the holder.
        m_RootHolder->m_Targets = {Ref(m_A),       Ref(m_B->QueryTransform()), Ref(m_Asset),
                                   Ref(m_Outside), Ref(m_RootHolder),          Ref(nullptr)};
        // These point back up the hierarchy, to objects that are cloned before this holder.
        m_AHolder->m_Targets = {Ref(m_Root), Ref(m_RootHolder)};
    }

    GameObject* m_Outside = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
    GameObject* m_C = nullptr;
    ReferenceHolder* m_RootHolder = nullptr;
    ReferenceHolder* m_AHolder = nullptr;
    Object* m_Asset = nullptr;
};

// Finds the copy of a source through the table. The cast is unchecked, so T has to match the class
// of the source.
template <class T> T* CloneOf(const CloneRemapTable& table, Object* source)
{
    return static_cast<T*>(Object::LookupInstanceID(table.FindClone(source->GetInstanceID())));
}

TEST_F(CloneObjectTest, HierarchyCloneRemapsInsideReferencesAndKeepsOutsideOnes)
{
    BuildScene();
    CloneRemapTable table;
    GameObject* clone =
        static_cast<GameObject*>(CloneAndPlace(*m_Root, Vector3f(1, 2, 3), Quaternionf::identity, table));
    KeepClones(table);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Root(Clone)");
    // Root, A, B, C with a transform each, and two holders.
    EXPECT_EQ(table.GetSize(), 10u);
    // Outside is the root's father and also a target of the root's holder, and neither link pulls
    // it into the clone.
    EXPECT_FALSE(table.Contains(m_Outside->GetInstanceID()));

    // The root clone has no father; the source's father still has one child.
    Transform* cloneTransform = clone->QueryTransform();
    ASSERT_NE(cloneTransform, nullptr);
    EXPECT_EQ(cloneTransform->GetParent(), nullptr);
    // A count of 2 would mean that the clone had been hung beside its source.
    EXPECT_EQ(m_Outside->QueryTransform()->GetChildrenCount(), 1);
    EXPECT_EQ(m_Root->QueryTransform()->GetParent(), m_Outside->QueryTransform());
    EXPECT_EQ(cloneTransform->GetGameObjectPtr(), clone);
    // Without a father, the clone's world position is the position passed in.
    EXPECT_NEAR(cloneTransform->GetPosition().x, 1.0F, 1e-5F);
    EXPECT_NEAR(cloneTransform->GetPosition().z, 3.0F, 1e-5F);

    // The hierarchy below is copied slot by slot and wired to the copies.
    ASSERT_EQ(cloneTransform->GetChildrenCount(), 2);
    GameObject* cloneA = CloneOf<GameObject>(table, m_A);
    GameObject* cloneB = CloneOf<GameObject>(table, m_B);
    GameObject* cloneC = CloneOf<GameObject>(table, m_C);
    // Slot order has to survive: A was added under the root before C, so its copy is in slot 0.
    EXPECT_EQ(cloneTransform->GetChildPtr(0), cloneA->QueryTransform());
    EXPECT_EQ(cloneTransform->GetChildPtr(1), cloneC->QueryTransform());
    EXPECT_EQ(cloneA->QueryTransform()->GetParent(), cloneTransform);
    EXPECT_EQ(cloneB->QueryTransform()->GetParent(), cloneA->QueryTransform());
    EXPECT_STREQ(cloneB->GetName(), "B");
    // Wiring the copies together must not touch the child lists of the sources.
    EXPECT_EQ(m_A->QueryTransform()->GetChildPtr(0), m_B->QueryTransform());

    // Component lists name the copies with the source entries' class IDs.
    ASSERT_EQ(clone->GetComponentCount(), 2);
    // A component list holds a class ID beside each pointer, so both are checked.
    EXPECT_EQ(clone->GetComponentClassIDAtIndex(0), kClassIDTransform);
    EXPECT_EQ(clone->GetComponentClassIDAtIndex(1), kClassIDReferenceHolder);
    ReferenceHolder* holder = CloneOf<ReferenceHolder>(table, m_RootHolder);
    EXPECT_EQ(clone->GetComponentPtrAtIndex(1), holder);
    EXPECT_EQ(holder->GetGameObjectPtr(), clone);

    // References inside the hierarchy name the copies; others stay.
    EXPECT_EQ(holder->m_Value, 17);
    // The size is asserted first because a shorter list would make the indexing below invalid.
    ASSERT_EQ(holder->m_Targets.size(), 6u);
    EXPECT_EQ(holder->m_Targets[0].GetInstanceID(), cloneA->GetInstanceID());
    EXPECT_EQ(holder->m_Targets[1].GetInstanceID(), cloneB->QueryTransform()->GetInstanceID());
    EXPECT_EQ(holder->m_Targets[2].GetInstanceID(), m_Asset->GetInstanceID());
    EXPECT_EQ(holder->m_Targets[3].GetInstanceID(), m_Outside->GetInstanceID());
    // A reference of the holder to itself becomes one from the copy to itself.
    EXPECT_EQ(holder->m_Targets[4].GetInstanceID(), holder->GetInstanceID());
    EXPECT_EQ(holder->m_Targets[5].GetInstanceID(), 0);
    ReferenceHolder* holderA = CloneOf<ReferenceHolder>(table, m_AHolder);
    // Upward references are remapped too, to the copies of the root and of its holder.
    EXPECT_EQ(holderA->m_Targets[0].GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(holderA->m_Targets[1].GetInstanceID(), holder->GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(m_RootHolder->m_Targets[0].GetInstanceID(), m_A->GetInstanceID());

    // No AfterLoad before AfterLoadClones, exactly one (mode 4) after it.
    EXPECT_TRUE(holder->m_AfterLoads.empty());
    // Drops what the source recorded earlier, so that the empty list at the end shows that
    // AfterLoadClones addresses the clones and not their sources.
    m_RootHolder->m_AfterLoads.clear();
    AfterLoadClones(table);
    EXPECT_EQ(holder->m_AfterLoads, (std::vector<AfterLoadMode>{kAfterLoadInstantiateOrCode}));
    EXPECT_EQ(holderA->m_AfterLoads, (std::vector<AfterLoadMode>{kAfterLoadInstantiateOrCode}));
    EXPECT_TRUE(m_RootHolder->m_AfterLoads.empty());
}

TEST_F(CloneObjectTest, ClonesAreNumberedInProductionOrder)
{
    BuildScene();
    CloneRemapTable table;
    Object* clone = CloneObjectGraph(*m_Root, table);
    KeepClones(table);
    ASSERT_NE(clone, nullptr);
    // The game object, its components in list order, then each child in slot
    // order, depth first: run-time IDs go down by 2 per object made.
    const std::vector<Object*> order = {m_Root,
                                        m_Root->QueryTransform(),
                                        m_RootHolder,
                                        m_A,
                                        m_A->QueryTransform(),
                                        m_AHolder,
                                        m_B,
                                        m_B->QueryTransform(),
                                        m_C,
                                        m_C->QueryTransform()};
    const InstanceID first = table.FindClone(m_Root->GetInstanceID());
    // With ten objects the IDs run from first to first - 18. A, at index 3, must have first - 6.
    // An extra object made in between, or another order of the walk, would shift the rest.
    for (std::size_t index = 0; index < order.size(); ++index)
        EXPECT_EQ(table.FindClone(order[index]->GetInstanceID()), first - InstanceID(2 * index)) << index;
    // The table itself is sorted by source ID, not by the order of cloning, and holds each source
    // once.
    for (std::size_t index = 1; index < table.GetPairs().size(); ++index)
        EXPECT_LT(table.GetPairs()[index - 1].first, table.GetPairs()[index].first);
}

// Records every reference a remap transfer visits and changes none.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID instanceID, int) override
    {
        visited.insert(instanceID);
        return instanceID;
    }
    std::set<InstanceID> visited;
};

// Runs the object's own transfer code through a remap that only records. Which references show up
// depends on the flags, so one object can be compared with and without kIsCloningObject.
std::set<InstanceID> VisitedReferences(Object& object, int flags)
{
    RecordingFunctor functor;
    PPtrRemapTransfer transfer(&functor, flags, false);
    object.VirtualRedirectTransfer(transfer);
    return functor.visited;
}

// Gives the bytes the object writes under these flags, copied to a standard vector so that gtest
// can compare and print them.
std::vector<UInt8> WrittenBytes(Object& object, int flags)
{
    dynamic_array<UInt8> buffer;
    WriteObjectToBuffer(object, buffer, flags);
    return std::vector<UInt8>(buffer.begin(), buffer.end());
}

TEST_F(CloneObjectTest, CloningFlagLeavesHierarchyLinksOutOfStreamAndRemapping)
{
    BuildScene();
    // The root's data without its links: no father, no children, no holder.
    GameObject* twin = MakeGameObject("Root");
    // The twin has the same name, because the name is part of the data and would make the streams
    // differ by itself.
    const std::pair<Object*, Object*> cases[] = {{m_Root, twin}, {m_Root->QueryTransform(), twin->QueryTransform()}};
    for (const auto& [object, sameData] : cases)
    {
        SCOPED_TRACE(object->GetClassName());
        EXPECT_EQ(WrittenBytes(*object, kIsCloningObject), WrittenBytes(*sameData, kIsCloningObject));
        // The counter-check: without the flag the links are written, so the same two objects must
        // differ. Otherwise the equality above would prove nothing.
        EXPECT_NE(WrittenBytes(*object, 0), WrittenBytes(*sameData, 0));
        EXPECT_TRUE(VisitedReferences(*object, kIsCloningObject).empty());
        EXPECT_FALSE(VisitedReferences(*object, 0).empty());
    }
    // A component keeps its own references; only its game object is left out.
    const std::set<InstanceID> visited = VisitedReferences(*m_RootHolder, kIsCloningObject);
    // None of the holder's targets is the root game object, so its ID could only come from the
    // link to the owner. A is a target and must still be visited.
    EXPECT_EQ(visited.count(m_Root->GetInstanceID()), 0u);
    EXPECT_EQ(visited.count(m_A->GetInstanceID()), 1u);
    EXPECT_EQ(VisitedReferences(*m_RootHolder, 0).count(m_Root->GetInstanceID()), 1u);
}

TEST_F(CloneObjectTest, AHierarchyThatLoopsBackClonesEachObjectOnce)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", root->QueryTransform());
    // Links as a damaged file could leave them: the child lists the root.
    Transform::TransformList& loop = child->QueryTransform()->GetChildrenInternal();
    // The list is changed directly and not through SetParent, so only one side of the link exists:
    // the child lists the root, but the root has no father.
    loop.push_back(root->QueryTransform());
    CloneRemapTable table;
    Object* clone = CloneObjectGraph(*root, table);
    KeepClones(table);
    // The loop is undone before the checks, since a failed ASSERT would otherwise leave it to the
    // fixture's clean-up.
    loop.clear();
    ASSERT_NE(clone, nullptr);
    // Two game objects and two transforms: meeting the root a second time makes no second copy.
    EXPECT_EQ(table.GetSize(), 4u);
    Transform* childClone = CloneOf<Transform>(table, child->QueryTransform());
    ASSERT_NE(childClone, nullptr);
    // The slot for the looped link is kept but left empty, so the clone has one child entry that
    // is null and contains no loop.
    ASSERT_EQ(childClone->GetChildrenCount(), 1);
    EXPECT_EQ(childClone->GetChildPtr(0), nullptr);
}

TEST_F(CloneObjectTest, CloningAComponentClonesItsGameObjectAndBelowOnly)
{
    BuildScene();
    // CloneSingle returns the copy of the object passed in, here the component, and not the copy
    // of its game object.
    Object* clone = CloneSingle(*m_AHolder);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassID(), kClassIDReferenceHolder);
    ReferenceHolder* holder = static_cast<ReferenceHolder*>(clone);
    GameObject* gameObject = holder->GetGameObjectPtr();
    ASSERT_NE(gameObject, nullptr);
    // There is no table to go by, so the five copies are kept one by one: A with its transform and
    // holder, and B with its transform.
    Keep(gameObject);
    Keep(gameObject->QueryTransform());
    Keep(holder);
    ASSERT_EQ(gameObject->QueryTransform()->GetChildrenCount(), 1);
    GameObject* childClone = gameObject->QueryTransform()->GetChildPtr(0)->GetGameObjectPtr();
    Keep(childClone);
    Keep(childClone->QueryTransform());
    // Renaming a component renames its game object.
    EXPECT_STREQ(gameObject->GetName(), "A(Clone)");
    EXPECT_STREQ(childClone->GetName(), "B");
    // A has a father, but its copy is not attached to it.
    EXPECT_EQ(gameObject->QueryTransform()->GetParent(), nullptr);
    // The root and its holder were not cloned: references to them stay.
    EXPECT_EQ(holder->m_Targets[0].GetInstanceID(), m_Root->GetInstanceID());
    EXPECT_EQ(holder->m_Targets[1].GetInstanceID(), m_RootHolder->GetInstanceID());
    // The test made no call to AfterLoadClones, so CloneSingle did that step, and did it once.
    EXPECT_EQ(holder->m_AfterLoads, (std::vector<AfterLoadMode>{kAfterLoadInstantiateOrCode}));
}

TEST_F(CloneObjectTest, InactiveSourceGivesAnActiveCloneAndNamesGrow)
{
    GameObject* cube = MakeGameObject("Cube");
    // The precondition of the test: the source is inactive, yet its clone has to come out active.
    ASSERT_FALSE(cube->IsActive());
    cube->SetHideFlags(kDontSave);
    CloneRemapTable table;
    GameObject* clone = static_cast<GameObject*>(CloneObjectGraph(*cube, table));
    KeepClones(table);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsActive());
    EXPECT_FALSE(cube->IsActive());
    AfterLoadClones(table);
    EXPECT_EQ(clone->GetHideFlags(), 0);

    // CloneObjectGraph does not add the suffix, so the name is set by hand. The second clone keeps
    // "Cube(Clone)" and CloneSingle appends once more, which gives "Cube(Clone)(Clone)". A suffix
    // already present is neither merged nor counted.
    clone->SetName("Cube(Clone)");
    CloneRemapTable again;
    GameObject* second = static_cast<GameObject*>(CloneObjectGraph(*clone, again));
    KeepClones(again);
    ASSERT_NE(second, nullptr);
    Object* third = CloneSingle(*second);
    ASSERT_NE(third, nullptr);
    Keep(third);
    Keep(static_cast<GameObject*>(third)->QueryTransform());
    EXPECT_STREQ(third->GetName(), "Cube(Clone)(Clone)");
}

TEST_F(CloneObjectTest, CloningAnAssetMakesOneCopy)
{
    Object* asset = Make(kClassIDTexture2D);
    asset->SetName("Wood");
    asset->SetHideFlags(kHideInHierarchy);
    CloneRemapTable table;
    // A texture has no transform, so the position and rotation have nothing to act on and must do
    // no harm.
    Object* clone = CloneAndPlace(*asset, Vector3f(5, 5, 5), Quaternionf::identity, table);
    KeepClones(table);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(table.GetSize(), 1u);
    EXPECT_EQ(clone->GetClassID(), kClassIDTexture2D);
    EXPECT_STREQ(clone->GetName(), "Wood(Clone)");
    EXPECT_STREQ(asset->GetName(), "Wood");
    AfterLoadClones(table);
    // The source was hidden in the hierarchy; the copy must not inherit that.
    EXPECT_EQ(clone->GetHideFlags(), 0);
}

TEST_F(CloneObjectTest, InstantiatePlacesTheCloneInWorldSpace)
{
    GameObject* father = MakeGameObject("Father");
    // The father's offset tells world space from local space. A placement relative to the father
    // would put the clone at x = 11 and not at 1.
    father->QueryTransform()->SetPosition(Vector3f(10, 0, 0));
    GameObject* child = MakeGameObject("Child", father->QueryTransform());
    // A quarter turn about the y axis: the sine and cosine of 45 degrees are both sqrt(0.5), so
    // the quaternion has unit length.
    const Quaternionf rotation(0.0F, std::sqrt(0.5F), 0.0F, std::sqrt(0.5F));
    GameObject* clone = static_cast<GameObject*>(InstantiateSingle(*child, Vector3f(1, 2, 3), rotation));
    ASSERT_NE(clone, nullptr);
    Keep(clone);
    Keep(clone->QueryTransform());
    EXPECT_STREQ(clone->GetName(), "Child(Clone)");
    const Vector3f position = clone->QueryTransform()->GetPosition();
    EXPECT_NEAR(position.y, 2.0F, 1e-5F);
    EXPECT_NEAR(position.x, 1.0F, 1e-5F);
    EXPECT_NEAR(clone->QueryTransform()->GetRotation().y, rotation.y, 1e-5F);
    EXPECT_EQ(father->QueryTransform()->GetChildrenCount(), 1);
}

TEST_F(CloneObjectTest, CollectingFollowsHierarchyLinksDownOnly)
{
    BuildScene();
    std::set<InstanceID> collected;
    // The walk starts at a transform and still reaches its game object, the other components and
    // everything below. The father is not followed, and neither are the holder's targets, which
    // name the root and its holder.
    CollectReferencedObjects(*m_A->QueryTransform(), collected);
    const std::set<InstanceID> expected = {m_A->GetInstanceID(), m_A->QueryTransform()->GetInstanceID(),
                                           m_AHolder->GetInstanceID(), m_B->GetInstanceID(),
                                           m_B->QueryTransform()->GetInstanceID()};
    EXPECT_EQ(collected, expected);

    std::set<InstanceID> asset;
    CollectReferencedObjects(*m_Asset, asset);
    EXPECT_EQ(asset, std::set<InstanceID>{m_Asset->GetInstanceID()});
}

// Runs work on a thread with a small stack, as deep walks would overflow one
// if they recursed.
void RunWithSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Over 10000 levels, 256 KiB leaves about 26 bytes of stack per level, far too little for a
    // call frame each.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create wants, so
    // the work travels through the void pointer.
    auto entry = [](void* argument) -> void*
    {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)), 0);
    // Waiting here keeps the work and the locals it refers to alive for as long as the thread uses
    // them.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(CloneObjectTest, DeepHierarchiesAreWalkedWithoutRecursion)
{
    const int depth = 10000;
    GameObject* root = MakeGameObject("Level 0");
    Transform* leaf = root->QueryTransform();
    // The root is level 0, so the loop makes 9999 more objects and leaf ends as the deepest
    // transform.
    for (int level = 1; level < depth; ++level)
        leaf = MakeGameObject("Level", leaf)->QueryTransform();

    std::set<InstanceID> collected;
    CloneRemapTable table;
    Object* clone = nullptr;
    // Only the two walks run on the small stack. Building the hierarchy and the checks stay on the
    // test's own thread.
    RunWithSmallStack(
        [&]
        {
            CollectReferencedObjects(*root, collected);
            clone = CloneObjectGraph(*root, table);
        });
    KeepClones(table);
    EXPECT_EQ(collected.size(), std::size_t(2 * depth));
    ASSERT_NE(clone, nullptr);
    // 10000 game objects with a transform each make 20000 entries.
    EXPECT_EQ(table.GetSize(), std::size_t(2 * depth));
    Transform* cloneLeaf = CloneOf<Transform>(table, leaf);
    ASSERT_NE(cloneLeaf, nullptr);
    // Climbing from the deepest copy to the root copy passes through every level, so one broken
    // parent link would show.
    EXPECT_EQ(cloneLeaf->GetRoot().GetGameObjectPtr(), clone);
}
} // namespace
