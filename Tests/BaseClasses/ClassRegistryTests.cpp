/*
 * Compares the class registry with a hand-written table of IDs, names, bases and abstract flags,
 * whose base column alone supplies the expected derivation answers. The tests on the fixture share
 * one registry, set up once for the suite, and nothing they register is undone afterwards. The
 * start-up and maximum tests need a registry that no earlier test has touched, so each does its
 * work in a child process and reports through the exit code. In those children callbacks are
 * registered first, and InitializeClassRegistry must follow before the maximum or a derivation is
 * asked for.
 */
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace
{
// The player's class table: ID, registry name, base (-1 for none), abstract.
struct ExpectedClass
{
    ClassID classID;
    const char* name;
    ClassID baseClassID;
    bool isAbstract;
};

// Rows ascend by ID with gaps between them, but the lookups here do not depend on the order. Each
// base must have a row of its own, or a walk up the bases would end early.
const ExpectedClass kExpectedClasses[] = {
    {0, "Object", -1, true},
    {1, "GameObject", 18, false},
    {2, "Component", 18, false},
    {3, "LevelGameManager", 9, true},
    {4, "Transform", 2, false},
    {5, "TimeManager", 6, false},
    {6, "GlobalGameManager", 9, true},
    {8, "Behaviour", 2, true},
    {9, "GameManager", 0, true},
    {11, "AudioManager", 6, false},
    {12, "ParticleAnimator", 2, false},
    {13, "InputManager", 6, false},
    {15, "EllipsoidParticleEmitter", 88, false},
    {18, "EditorExtension", 0, false},
    {20, "Camera", 8, false},
    {21, "Material", 130, false},
    {23, "MeshRenderer", 25, false},
    {25, "Renderer", 2, true},
    {26, "ParticleRenderer", 25, false},
    {27, "Texture", 130, true},
    {28, "Texture2D", 27, false},
    {29, "Scene", 3, false},
    {30, "RenderManager", 6, false},
    {33, "MeshFilter", 2, false},
    {43, "Mesh", 130, false},
    {47, "QualitySettings", 6, false},
    {48, "Shader", 49, false},
    {49, "TextAsset", 130, false},
    {52, "NotificationManager", 6, false},
    {54, "Rigidbody", 2, false},
    {55, "PhysicsManager", 6, false},
    {56, "Collider", 2, true},
    {57, "Joint", 2, true},
    {59, "HingeJoint", 57, false},
    {64, "MeshCollider", 56, false},
    {65, "BoxCollider", 56, false},
    {71, "AnimationManager", 6, false},
    {74, "AnimationClip", 130, false},
    {75, "ConstantForce", 8, false},
    {78, "TagManager", 6, false},
    {81, "AudioListener", 180, false},
    {82, "AudioSource", 180, false},
    {83, "AudioClip", 130, false},
    {84, "RenderTexture", 27, false},
    {87, "MeshParticleEmitter", 88, false},
    {88, "ParticleEmitter", 2, true},
    {89, "Cubemap", 28, false},
    {92, "GUILayer", 8, false},
    {94, "ScriptMapper", 6, false},
    {96, "TrailRenderer", 25, false},
    {98, "DelayedCallManager", 6, false},
    {104, "RenderSettings", 3, false},
    {108, "Light", 8, false},
    {111, "Animation", 8, false},
    {114, "MonoBehaviour", 8, false},
    {115, "MonoScript", 49, false},
    {116, "MonoManager", 6, false},
    {120, "LineRenderer", 25, false},
    {124, "FlareLayer", 8, false},
    {126, "NavMeshLayers", 6, false},
    {127, "HaloManager", 3, false},
    {128, "Font", 130, false},
    {129, "PlayerSettings", 6, false},
    {130, "NamedObject", 18, true},
    {131, "GUITexture", 133, false},
    {132, "GUIText", 133, false},
    {133, "GUIElement", 8, true},
    {135, "SphereCollider", 56, false},
    {136, "CapsuleCollider", 56, false},
    {141, "BuildSettings", 6, false},
    {142, "AssetBundle", 130, false},
    {143, "CharacterController", 56, false},
    {147, "ResourceManager", 6, false},
    {148, "NetworkView", 8, false},
    {149, "NetworkManager", 6, false},
    {150, "PreloadData", 130, false},
    {155, "MasterServerInterface", 6, false},
    {157, "LightmapSettings", 3, false},
    {180, "AudioBehaviour", 8, true},
    {196, "NavMeshSettings", 3, false},
    {198, "ParticleSystem", 2, false},
    {199, "ParticleSystemRenderer", 25, false},
    {205, "LODGroup", 2, false},
};

// An ID without a row, such as 7 or the -1 above Object, gives null, and that null is what ends
// the walk in ExpectedDerivation.
const ExpectedClass* FindExpected(ClassID classID)
{
    for (const ExpectedClass& expected : kExpectedClasses)
    {
        if (expected.classID == classID)
            return &expected;
    }
    return nullptr;
}

// Derived from the base column alone: D derives from B when B is D or is
// reached from D by following bases.
bool ExpectedDerivation(ClassID derived, ClassID base)
{
    // For Transform the walk visits 4, 2, 18 and 0, then stops because -1 has no row. So 4 derives
    // from 18, but not from 25. A cycle in the base column would make this loop endless.
    for (const ExpectedClass* current = FindExpected(derived); current != nullptr;
         current = FindExpected(current->baseClassID))
    {
        // The test comes before the step to the base, so a class counts as derived from itself.
        if (current->classID == base)
            return true;
    }
    return false;
}

class ClassRegistryTest : public testing::Test
{
protected:
    // Runs once before the suite's first test, so all tests on this fixture see the same registry.
    static void SetUpTestSuite() { InitializeObjectModelForTests(); }
};

TEST_F(ClassRegistryTest, EveryClassOfTheTableIsRegisteredWithItsNameBaseAndAbstractFlag)
{
    // Pins the row count, so that the count of all registered classes at the end can be compared
    // with the same number.
    ASSERT_EQ(std::size(kExpectedClasses), 83u);
    // The highest ID in the table is 205, so this limit is not simply the last row plus one.
    EXPECT_EQ(Object::GetMaximumClassID(), 221);
    for (const ExpectedClass& expected : kExpectedClasses)
    {
        SCOPED_TRACE(expected.name);
        const Object::ClassRecord* record = Object::ClassIDToRecord(expected.classID);
        // An assertion that ends the test, because the lines below dereference the record.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->className, expected.name);
        EXPECT_EQ(record->isAbstract, expected.isAbstract);
        // The record links to its base by pointer. Object has none, which is mapped to the table's
        // -1.
        EXPECT_EQ(record->base != nullptr ? record->base->classID : -1, expected.baseClassID);
        // Asked for a base ID, the registry answers 0 for Object itself, not -1, hence the max. An
        // unregistered ID does get -1, as the name lookup test shows.
        EXPECT_EQ(Object::ClassIDToBaseClassID(expected.classID), std::max(expected.baseClassID, 0));
        EXPECT_EQ(Object::StringToClassID(expected.name), expected.classID);
        EXPECT_EQ(Object::ClassIDToString(expected.classID), expected.name);
        // Every class but Object and GlobalGameManager has its own callbacks.
        const bool ownCallbacks = expected.classID != kClassIDObject && expected.classID != kClassIDGlobalGameManager;
        EXPECT_EQ(Object::GetRegisterClassFunction(expected.classID) != nullptr, ownCallbacks);
    }
    // Nothing else is registered.
    std::vector<ClassID> all;
    // The result includes the starting class and, with false, the abstract ones. Each row was
    // found above, so an equal count leaves no room for a further class.
    Object::FindAllDerivedClasses(kClassIDObject, all, false);
    EXPECT_EQ(all.size(), 83u);
}

TEST_F(ClassRegistryTest, EveryDerivationAnswerMatchesTheBaseColumn)
{
    int mismatches = 0;
    for (const ExpectedClass& derived : kExpectedClasses)
    {
        for (const ExpectedClass& base : kExpectedClasses)
        {
            // Both loops run over the whole table, which makes 83 * 83 = 6889 pairs, including
            // each class with itself.
            const bool expected = ExpectedDerivation(derived.classID, base.classID);
            if (IsDerivedFromClassID(derived.classID, base.classID) != expected)
            {
                // Names the pair and carries on, so one run shows every wrong answer.
                ADD_FAILURE() << derived.name << " from " << base.name << ": expected " << expected;
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(IsDerivedFromClassID(kClassIDMonoBehaviour, kClassIDBehaviour));
    EXPECT_FALSE(IsDerivedFromClassID(kClassIDBehaviour, kClassIDMonoBehaviour));
    // Outside the registry's range nothing derives.
    EXPECT_FALSE(IsDerivedFromClassID(300, kClassIDObject));
    // -1 is the other end of the range: a negative base must be refused just as an ID above the
    // maximum is.
    EXPECT_FALSE(IsDerivedFromClassID(kClassIDTransform, -1));
}

TEST_F(ClassRegistryTest, FindAllDerivedClassesListsAscendingAndCanSkipAbstractClasses)
{
    std::vector<ClassID> concrete;
    Object::FindAllDerivedClasses(kClassIDComponent, concrete, true);
    EXPECT_TRUE(std::is_sorted(concrete.begin(), concrete.end()));
    // These are the abstract classes among Component's descendants in the table. The full list
    // must therefore be exactly seven longer than the concrete one.
    for (ClassID abstractID : {8, 25, 56, 57, 88, 133, 180})
        EXPECT_EQ(std::count(concrete.begin(), concrete.end(), abstractID), 0) << abstractID;
    // Component is not abstract, so the starting class stays in the list even when abstract
    // classes are skipped.
    EXPECT_EQ(std::count(concrete.begin(), concrete.end(), kClassIDComponent), 1);
    EXPECT_EQ(std::count(concrete.begin(), concrete.end(), kClassIDMonoBehaviour), 1);

    std::vector<ClassID> all;
    Object::FindAllDerivedClasses(kClassIDComponent, all, false);
    EXPECT_EQ(all.size(), concrete.size() + 7);
    // Component's ID 2 is lower than that of any class derived from it, so ascending order puts it
    // first.
    EXPECT_EQ(all.front(), kClassIDComponent);
}

TEST_F(ClassRegistryTest, NameLookupsAnswerNoneForUnknownNamesAndIDs)
{
    EXPECT_EQ(Object::StringToClassID("Transform"), 4);
    // A longer name that begins with a registered one must not match.
    EXPECT_EQ(Object::StringToClassID("Transformer"), -1);
    EXPECT_EQ(Object::StringToClassID(""), -1);
    // 7 is a gap between registered IDs and below the maximum, so a range check alone would not
    // catch it.
    EXPECT_EQ(Object::ClassIDToString(7), "");
    EXPECT_EQ(Object::ClassIDToRecord(7), nullptr);
    EXPECT_EQ(Object::ClassIDToBaseClassID(7), -1);
}

TEST_F(ClassRegistryTest, AClassOutsideThePlayersListCannotBeProduced)
{
    // 22 lies below the highest ID but is not one of the player's classes.
    EXPECT_EQ(Object::ClassIDToRecord(22), nullptr);
    // The answer is a null object, so code that produces by ID has to check the result.
    EXPECT_EQ(Object::Produce(22, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::GetMaximumClassID(), 221);
}

TEST_F(ClassRegistryTest, SecondCallbackRegistrationIsLoggedAndReplacesTheFirst)
{
    // Two separate functions, so that the pointer read back at the end tells which registration is
    // in force.
    struct Callbacks
    {
        static void First() {}
        static void Second() {}
    };
    LogCapture log;
    // 219 is below the maximum of 221 and belongs to no row of the table, so no real class loses
    // its callbacks.
    Object::RegisterClassIDCallbacks(219, &Callbacks::First, nullptr, nullptr);
    EXPECT_TRUE(log.Empty());
    Object::RegisterClassIDCallbacks(219, &Callbacks::Second, nullptr, nullptr);
    // Must hold before the entry is indexed below.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ClassID: 219 is already registered. ClassID's have to be unique");
    EXPECT_EQ(log.Entries()[0].mode, 0x8011);
    EXPECT_EQ(Object::GetRegisterClassFunction(219), &Callbacks::Second);
}

TEST_F(ClassRegistryTest, SecondClassRegistrationIsIgnored)
{
    // Name, base and abstract flag all differ from the real Transform. Unlike callbacks, where the
    // later registration wins, the first class record is kept.
    Object::RegisterClass(kClassIDTransform, kClassIDObject, "NotATransform", 4, nullptr, true);
    EXPECT_EQ(Object::ClassIDToString(kClassIDTransform), "Transform");
    EXPECT_EQ(Object::ClassIDToBaseClassID(kClassIDTransform), kClassIDComponent);
}

TEST(ClassRegistryStartUpTest, RegisteringAllClassesLogsNothing)
{
    // In this style the child starts the test program afresh and runs just this test, so it does
    // not inherit a registry filled by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's log cannot be seen from the parent, so the exit code carries the verdict. The
    // empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            LogCapture log;
            RegisterAllClasses();
            Object::InitializeClassRegistry();
            std::exit(log.Empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A maximum below the highest ID is logged; the classes above it get no bits.
TEST(ClassRegistryMaximumTest, TooLowAMaximumIsLoggedAndKept)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // GlobalGameManager (6) and GameManager (9) lie below 10 and still answer correctly.
    // TagManager (78) does not derive from GameManager here, although its bases lead there through
    // 6. Registering TagManager's callback alone is expected to bring in those bases.
    EXPECT_EXIT(
        {
            LogCapture log;
            RegisterMaximumClassID(10);
            Object::RegisterClassIDCallbacks(kClassIDTagManager, &TagManager::RegisterClass, nullptr, nullptr);
            Object::InitializeClassRegistry();
            const bool logged =
                log.Count("Predefined maximum classID is too low. Please change RegisterMaximumClassID in "
                          "RegisterAllClasses to the highest possible classID used in a player + 1.") == 1 &&
                log.Entries()[0].mode == 0x8011;
            const bool ok = logged && Object::GetMaximumClassID() == 10 &&
                            IsDerivedFromClassID(kClassIDGlobalGameManager, kClassIDGameManager) &&
                            !IsDerivedFromClassID(kClassIDTagManager, kClassIDGameManager);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ClassRegistryMaximumTest, WithoutAMaximumTheHighestIDPlusOneIsTaken)
{
    // A fresh process is needed because a maximum registered earlier would hide the fallback.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No maximum is registered here, so 78 + 1 = 79 is expected. TagManager then has its bits and
    // reaches Object through 6 and 9.
    EXPECT_EXIT(
        {
            Object::RegisterClassIDCallbacks(kClassIDTagManager, &TagManager::RegisterClass, nullptr, nullptr);
            Object::InitializeClassRegistry();
            const bool ok = Object::GetMaximumClassID() == kClassIDTagManager + 1 &&
                            IsDerivedFromClassID(kClassIDTagManager, kClassIDObject);
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
