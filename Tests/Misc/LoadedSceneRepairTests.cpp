// Damaged scenes as a file can state them, loaded on each path that makes
// read objects live (main-thread reads, whole-list and step integration): the
// loader's repairs leave a consistent hierarchy, and destroying the scene
// afterwards frees everything once (the address sanitizer reads along).

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/BaseClasses/GameObjectTestSupport.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Misc/AssetTestSupport.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Orvex::GameObject;

namespace
{
// A reference as a file stores it: (0, local ID) names an object of the same
// file, (0, 0) is null.
struct StoredReference
{
    SInt32 fileID = 0;
    SInt32 pathID = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

StoredReference Local(SInt32 localID)
{
    return StoredReference{0, localID};
}

struct StoredComponent
{
    SInt32 classID = kClassIDTransform;
    StoredReference component;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(classID, "first");
        transfer.Transfer(component, "second");
    }
};

// The stored layouts of a game object and of a transform.
struct StoredGameObject
{
    std::vector<StoredComponent> components;
    UInt32 layer = 0;
    std::string name;
    UInt16 tag = 0;
    UInt8 active = 1;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(components, "m_Component");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
};

struct StoredTransform
{
    StoredReference gameObject;
    Quaternionf rotation = Quaternionf::identity;
    Vector3f position = Vector3f::zero;
    Vector3f scale = Vector3f::one;
    std::vector<StoredReference> children;
    StoredReference father;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(rotation, "m_LocalRotation");
        transfer.Transfer(position, "m_LocalPosition");
        transfer.Transfer(scale, "m_LocalScale");
        transfer.Transfer(children, "m_Children");
        transfer.Transfer(father, "m_Father");
    }
};

// A scene of n game objects, each with its transform: game object i has
// local ID 2i + 1, its transform 2i + 2. Built consistent; a case damages it.
struct StoredScene
{
    std::vector<StoredGameObject> gameObjects;
    std::vector<StoredTransform> transforms;

    static SInt32 GameObjectID(int index) { return 2 * index + 1; }
    static SInt32 TransformID(int index) { return 2 * index + 2; }

    explicit StoredScene(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            StoredGameObject gameObject;
            gameObject.name = "Object" + std::to_string(i);
            gameObject.components.push_back(StoredComponent{kClassIDTransform, Local(TransformID(i))});
            gameObjects.push_back(gameObject);
            StoredTransform transform;
            transform.gameObject = Local(GameObjectID(i));
            transforms.push_back(transform);
        }
    }

    // Object child becomes a child of object father, in both directions.
    void Attach(int child, int father)
    {
        transforms[std::size_t(child)].father = Local(TransformID(father));
        transforms[std::size_t(father)].children.push_back(Local(TransformID(child)));
    }

    // Each object the child of the one before it.
    static StoredScene Chain(int count)
    {
        StoredScene scene(count);
        for (int i = 1; i < count; ++i)
            scene.Attach(i, i - 1);
        return scene;
    }

    std::vector<UInt8> Write() const
    {
        SerializedFileWriter writer;
        for (std::size_t i = 0; i < gameObjects.size(); ++i)
        {
            StoredGameObject gameObject = gameObjects[i];
            StoredTransform transform = transforms[i];
            writer.AddValue(GameObjectID(int(i)), kClassIDGameObject, gameObject);
            writer.AddValue(TransformID(int(i)), kClassIDTransform, transform);
        }
        return writer.WriteToMemory();
    }
};

enum class LoadPath
{
    // Every object read on demand on the main thread, as start-up reads the
    // managers of the main data.
    MainThreadRead,
    // Read by the loading thread into a preallocated range and made live all
    // at once, as a level is.
    WholeList,
    // Read by the loading thread and integrated entry by entry during frames,
    // as shared assets are.
    StepIntegration,
};

const char* PathName(LoadPath path)
{
    switch (path)
    {
    case LoadPath::MainThreadRead:
        return "MainThreadRead";
    case LoadPath::WholeList:
        return "WholeList";
    case LoadPath::StepIntegration:
        return "StepIntegration";
    }
    return "";
}

class LoadedSceneRepairTest : public PersistentFilesTest, public testing::WithParamInterface<LoadPath>
{
protected:
    void SetUp() override
    {
        GameObjectTests::InitializeGameObjectTestClasses();
        PersistentFilesTest::SetUp();
    }

    void TearDown() override
    {
        DestroyScene();
        PersistentFilesTest::TearDown();
    }

    // Loads the scene through the path under test; afterwards m_IDs[i] is the
    // instance ID of local ID i + 1.
    void Load(const StoredScene& scene, LoadPath path)
    {
        // A file of its own per load: the manager keeps a file it has opened.
        const std::string name = "scene" + std::to_string(m_Loads++) + ".assets";
        const std::string file = Path(name);
        WriteFile(name, scene.Write());
        const int count = int(scene.gameObjects.size()) * 2;
        m_IDs.clear();
        switch (path)
        {
        case LoadPath::MainThreadRead:
            for (SInt32 localID = 1; localID <= count; ++localID)
                m_IDs.push_back(m_Manager->GetInstanceIDFromPathAndLocalID(file, localID));
            for (InstanceID instanceID : m_IDs)
                Object::IDToPointer(instanceID);
            break;
        case LoadPath::WholeList:
        case LoadPath::StepIntegration:
        {
            const bool wholeList = path == LoadPath::WholeList;
            std::vector<SInt32> localIDs;
            std::vector<InstanceID> instanceIDs;
            ASSERT_EQ(m_Manager->LoadFileCompletelyThreaded(file, localIDs, instanceIDs, -1, wholeList, nullptr), 0);
            ASSERT_EQ(int(instanceIDs.size()), count);
            m_IDs = instanceIDs;
            if (wholeList)
                m_Manager->IntegrateAllThreadedObjects();
            else
                IntegrateInSteps();
            break;
        }
        }
    }

    // Integration steps as frames run them, while a loading thread waits.
    void IntegrateInSteps()
    {
        std::thread waiter([this] { m_Manager->AllowIntegrationAndWait(); });
        while (!m_Manager->IsIntegrationAllowed())
            std::this_thread::yield();
        while (m_Manager->HasThreadedObjectsToIntegrate())
            m_Manager->IntegrateThreadedObjectsStep(0.0F);
        waiter.join();
    }

    GameObject* LoadedGameObject(int index) const
    {
        return dynamic_cast<GameObject*>(Object::LookupInstanceID(m_IDs[std::size_t(2 * index)]));
    }
    Transform* LoadedTransform(int index) const
    {
        return dynamic_cast<Transform*>(Object::LookupInstanceID(m_IDs[std::size_t(2 * index + 1)]));
    }
    int IndexOf(const Transform* transform) const
    {
        for (std::size_t i = 1; i < m_IDs.size(); i += 2)
        {
            if (transform != nullptr && m_IDs[i] == transform->GetInstanceID())
                return int(i / 2);
        }
        return -1;
    }
    // The loaded transform's father and children, as object indices (-1 for
    // null or a transform not from the file).
    int FatherOf(int index) const { return IndexOf(LoadedTransform(index)->GetParent()); }
    std::vector<int> ChildrenOf(int index) const
    {
        std::vector<int> children;
        const Transform& transform = *LoadedTransform(index);
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            children.push_back(IndexOf(transform.GetChildPtr(i)));
        return children;
    }

    // What every scene must satisfy after the repairs: each father lists its
    // child exactly once, each listed child names its father, and every father
    // chain ends at a root.
    void ExpectConsistentHierarchy() const
    {
        const int count = int(m_IDs.size()) / 2;
        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE("object " + std::to_string(i));
            Transform* transform = LoadedTransform(i);
            ASSERT_NE(transform, nullptr);
            for (int child : ChildrenOf(i))
            {
                ASSERT_GE(child, 0);
                EXPECT_EQ(FatherOf(child), i);
            }
            if (Transform* father = transform->GetParent())
            {
                int listed = 0;
                for (int i2 = 0; i2 < father->GetChildrenCount(); ++i2)
                    listed += father->GetChildPtr(i2) == transform ? 1 : 0;
                EXPECT_EQ(listed, 1);
            }
            int steps = 0;
            for (const Transform* up = transform; up != nullptr && steps <= count; up = up->GetParent())
                ++steps;
            EXPECT_LE(steps, count);
        }
    }

    // Destroys what is left of the scene: every loaded game object that is
    // still alive, as a level change does; then nothing of the file may be
    // left alive but components without a game object.
    void DestroyScene()
    {
        for (std::size_t i = 0; i < m_IDs.size(); i += 2)
        {
            if (Object* object = Object::LookupInstanceID(m_IDs[i]))
            {
                if (!static_cast<GameObject*>(object)->IsDestroying())
                    DestroyObjectImmediate(object, true);
            }
        }
        for (std::size_t i = 0; i < m_IDs.size(); ++i)
        {
            if (Object* object = Object::LookupInstanceID(m_IDs[i]))
                DestroySingleObject(object);
        }
        m_IDs.clear();
    }

    std::vector<InstanceID> m_IDs;
    int m_Loads = 0;
};

// Hierarchy damage ------------------------------------------------------------

struct HierarchyCase
{
    const char* name;
    int objects;
    std::function<void(StoredScene&)> damage;
    // Expected father of each object after the repairs (-1: a root).
    std::vector<int> fathers;
    // Log lines expected with that text, at least once.
    const char* message;
};

std::vector<HierarchyCase> HierarchyCases()
{
    const char* anotherParent = "CheckConsistency: Transform child has another parent";
    const char* loop =
        "CheckConsistency: Transform parent chain loops back to the transform. Making it a root transform.";
    return {
        {"child listed twice",
         2,
         [](StoredScene& s)
         {
             s.Attach(1, 0);
             s.transforms[0].children.push_back(Local(StoredScene::TransformID(1)));
         },
         {-1, 0},
         anotherParent},
        {"father disagrees",
         3,
         [](StoredScene& s)
         {
             // 2 names 1 as father, but 0 lists it as well.
             s.Attach(2, 1);
             s.transforms[0].children.push_back(Local(StoredScene::TransformID(2)));
         },
         {-1, -1, 1},
         anotherParent},
        {"father null",
         2,
         [](StoredScene& s) { s.transforms[0].children.push_back(Local(StoredScene::TransformID(1))); },
         {-1, -1},
         anotherParent},
        {"father does not list",
         2,
         [](StoredScene& s) { s.transforms[1].father = Local(StoredScene::TransformID(0)); },
         {-1, 0},
         nullptr},
        {"self-parent", 1, [](StoredScene& s) { s.Attach(0, 0); }, {-1}, loop},
        {"two-cycle",
         2,
         [](StoredScene& s)
         {
             s.Attach(1, 0);
             s.Attach(0, 1);
         },
         {},
         loop},
        {"three-cycle",
         3,
         [](StoredScene& s)
         {
             s.Attach(1, 0);
             s.Attach(2, 1);
             s.Attach(0, 2);
         },
         {},
         loop},
        {"cycle above a chain",
         4,
         [](StoredScene& s)
         {
             s.Attach(0, 1);
             s.Attach(1, 2);
             s.Attach(2, 3);
             s.Attach(3, 1);
         },
         {},
         loop},
        {"father of the wrong class",
         2,
         [](StoredScene& s)
         {
             // The father names object 0's game object.
             s.transforms[1].father = Local(StoredScene::GameObjectID(0));
         },
         {-1, -1},
         nullptr},
        {"child of the wrong class",
         2,
         [](StoredScene& s) { s.transforms[0].children.push_back(Local(StoredScene::GameObjectID(1))); },
         {-1, -1},
         "CheckConsistency: Transform child can't be loaded"},
    };
}

TEST_P(LoadedSceneRepairTest, HierarchyDamageIsRepairedAndTheSceneDestroysCleanly)
{
    for (const HierarchyCase& testCase : HierarchyCases())
    {
        SCOPED_TRACE(testCase.name);
        StoredScene scene(testCase.objects);
        testCase.damage(scene);
        LogCapture log;
        Load(scene, GetParam());
        ASSERT_EQ(int(m_IDs.size()), 2 * testCase.objects);

        ExpectConsistentHierarchy();
        if (!testCase.fathers.empty())
        {
            for (int i = 0; i < testCase.objects; ++i)
            {
                EXPECT_EQ(FatherOf(i), testCase.fathers[std::size_t(i)]) << "object " << i;
            }
        }
        if (testCase.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(testCase.message)) << testCase.message;
        }
        // A pose change at each root reaches every transform once.
        for (int i = 0; i < testCase.objects; ++i)
        {
            if (LoadedTransform(i)->GetParent() == nullptr)
                LoadedTransform(i)->SetLocalPosition(Vector3f(1.0F, 2.0F, 3.0F));
        }
        DestroyScene();
    }
}

// Component damage -------------------------------------------------------------

TEST_P(LoadedSceneRepairTest, ComponentListedTwiceIsKeptOnce)
{
    StoredScene scene(1);
    scene.gameObjects[0].components.push_back(scene.gameObjects[0].components[0]);
    Load(scene, GetParam());

    GameObject* gameObject = LoadedGameObject(0);
    ASSERT_NE(gameObject, nullptr);
    ASSERT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), LoadedTransform(0));
}

TEST_P(LoadedSceneRepairTest, ComponentOwnedByAnotherGameObjectStaysWithItsOwner)
{
    StoredScene scene(2);
    // Game object 0 lists object 1's transform as well.
    scene.gameObjects[0].components.push_back(StoredComponent{kClassIDTransform, Local(StoredScene::TransformID(1))});
    Load(scene, GetParam());

    GameObject* first = LoadedGameObject(0);
    GameObject* second = LoadedGameObject(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->GetComponentCount(), 1);
    EXPECT_EQ(first->GetComponentPtrAtIndex(0), LoadedTransform(0));
    ASSERT_EQ(second->GetComponentCount(), 1);
    EXPECT_EQ(second->GetComponentPtrAtIndex(0), LoadedTransform(1));
    EXPECT_EQ(LoadedTransform(1)->GetGameObjectPtr(), second);
}

// A component pair whose stored class disagrees with the object, or whose
// reference names an object that is no component at all.
TEST_P(LoadedSceneRepairTest, ComponentReferencesOfTheWrongClassAreNotTrusted)
{
    StoredScene scene(2);
    // A "Transform" that is object 1's game object.
    scene.gameObjects[0].components.push_back(StoredComponent{kClassIDTransform, Local(StoredScene::GameObjectID(1))});
    // Object 1's transform listed under another class ID.
    scene.gameObjects[1].components[0].classID = kClassIDCamera;
    // A transform whose game object is a transform.
    scene.transforms[1].gameObject = Local(StoredScene::TransformID(0));
    Load(scene, GetParam());

    GameObject* first = LoadedGameObject(0);
    GameObject* second = LoadedGameObject(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->GetComponentCount(), 1);
    EXPECT_EQ(first->QueryTransform(), LoadedTransform(0));
    // The class ID now says what the component is.
    EXPECT_EQ(second->QueryTransform(), LoadedTransform(1));
    EXPECT_EQ(second->FindComponentExactClassID(kClassIDCamera), nullptr);
    EXPECT_EQ(LoadedTransform(1)->GetGameObjectPtr(), second);
    ExpectConsistentHierarchy();
}

INSTANTIATE_TEST_SUITE_P(Paths, LoadedSceneRepairTest,
                         testing::Values(LoadPath::MainThreadRead, LoadPath::WholeList, LoadPath::StepIntegration),
                         [](const testing::TestParamInfo<LoadPath>& info) { return PathName(info.param); });

// A deep chain ----------------------------------------------------------------------

// A chain of 100 000 game objects on every load path: loading, a pose change
// at the root, deactivation, activation and destruction walk it without
// recursion (a recursive walk exhausts the stack long before). Activation
// tells every transform to clear and notify its whole subtree, which costs
// the square of the depth: the lower part of the chain is activated again.
TEST_P(LoadedSceneRepairTest, HundredThousandDeepChainLoadsMovesTogglesAndIsDestroyed)
{
    const int kDepth = 100000;
    const int kActivatedDepth = 2000;
    LogCapture log;
    Load(StoredScene::Chain(kDepth), GetParam());
    EXPECT_TRUE(log.Empty()) << log.Entries().front().message;

    GameObject* root = LoadedGameObject(0);
    Transform* leaf = LoadedTransform(kDepth - 1);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetDepth(), kDepth - 1);
    EXPECT_EQ(&leaf->GetRoot(), LoadedTransform(0));

    LoadedTransform(0)->SetLocalPosition(Vector3f(0.0F, 5.0F, 0.0F));
    EXPECT_FLOAT_EQ(leaf->GetLocalToWorldMatrix().GetPosition().y, 5.0F);

    root->SetActiveRecursively(false);
    EXPECT_FALSE(LoadedGameObject(kDepth - 1)->IsActive());
    LoadedGameObject(kDepth - kActivatedDepth)->SetActiveRecursively(true);
    EXPECT_TRUE(LoadedGameObject(kDepth - 1)->IsActive());
    EXPECT_FALSE(LoadedGameObject(kDepth - kActivatedDepth - 1)->IsActive());

    DestroyObjectImmediate(root, true);
    EXPECT_EQ(Object::LookupInstanceID(m_IDs.back()), nullptr);
    EXPECT_TRUE(log.Empty()) << log.Entries().front().message;
}
} // namespace
