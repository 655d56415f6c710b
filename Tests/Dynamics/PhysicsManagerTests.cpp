/*
 * Checks the life of the physics kit and its manager: start-up, clean-up, failed start-up,
 * settings, stored form, scene reset, cloth time and message logging. The recording kit writes its
 * calls as text into m_Log, and the tests compare those lines, so the order of calls is part of
 * what is checked. Tests clear the log just before the step they examine. In most of them scene1
 * is the inactive scene and scene2 the active one, and a scene reset moves the active one on to
 * scene3.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/ErrorStream.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Ray.h"
#include "Tests/Dynamics/PhysicsTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <cmath>
#include <limits>

namespace
{
// Drops the lines that start with "get", so that a comparison covers the calls that change the kit
// and does not depend on how often it is asked for a value. The order of the remaining lines is
// kept.
std::vector<std::string> WithoutQueries(const std::vector<std::string>& lines)
{
    std::vector<std::string> calls;
    for (const std::string& line : lines)
        if (line.compare(0, 3, "get") != 0)
            calls.push_back(line);
    return calls;
}

// Floats are logged with nine significant digits, which is why -9.81F appears as -9.81000042.
// Expected lines have to spell out the rounded float, not the literal from the source.
const char kGravityCall[] = "setGravity(scene2, (0, -9.81000042, 0))";
} // namespace

TEST_F(PhysicsTest, StartUpMakesTheKitInOrder)
{
    std::vector<std::string> expected = {
        "createSDK(0x02080300, 65536, 256, 2048, 0, 2147483648, 128, 4294967295)",
        "NxInitCooking()",
        "setParameter(98, 0)",
        "createScene(flags=0x0) -> scene1",
        "createScene(flags=0x0) -> scene2",
        kGravityCall,
        "setTiming(scene2, 1, 8, 1)",
    };
    // Symmetric table, yet the kit is told about both orders of a pair, so nine calls follow, row
    // by row.
    const int flags[3][3] = {{0, 6, 14}, {6, 6, 14}, {14, 14, 14}};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            expected.push_back(Format("setActorGroupPairFlags(scene2, %d, %d, %d)", a, b, flags[a][b]));
    expected.push_back("createMaterial(scene2, friction=0/0 restitution=0 flags=0x0) -> 1");
    expected.push_back("createMaterial(scene2, friction=0/0 restitution=0 flags=0x10) -> 2");
    expected.push_back("createControllerManager() -> controllers1");
    EXPECT_EQ(m_Log, expected);
    EXPECT_EQ(GetClothScenes().size(), std::size_t(ClothSceneSlotCount(GetProcessorCount())));
}

TEST_F(PhysicsTest, ConstructionSetsItsParametersAndCleanUpReleasesInOrder)
{
    m_Log.clear();
    PhysicsManager* manager = MakeManager();
    // Parameter 1 is set twice during construction, and the list is exact, so an added, dropped or
    // moved call shows up here.
    EXPECT_EQ(Calls("setParameter("),
              (std::vector<std::string>{"setParameter(1, 0.00999999978)", "setParameter(8, 1)",
                                        "setParameter(73, 0.00999999978)", "setParameter(1, 0.00999999978)"}));
    EXPECT_FALSE(Calls("setUserTriggerReport(scene2, set)").empty());
    EXPECT_FALSE(manager->GetColliderClasses().empty());
    for (ClassID classID : manager->GetColliderClasses())
        EXPECT_TRUE(IsDerivedFromClassID(classID, kClassIDCollider)) << classID;

    // The player destroys its managers first; the clean-up reaches none.
    SetGameManager(ManagerContext::kPhysicsManager, nullptr);
    DestroySingleObject(manager);
    // The manager is already destroyed, so the fixture must not destroy it again.
    m_Managers.clear();
    EXPECT_EQ(Kit().getUserTriggerReport(Scene()), nullptr);
    m_Log.clear();
    CleanupPhysics();
    // Dependents go before what they depend on: the controllers before their manager, the report
    // objects before the scene that points to them, both scenes before the kit itself.
    EXPECT_EQ(WithoutQueries(m_Log),
              (std::vector<std::string>{"purgeControllers(controllers1)", "releaseControllerManager(controllers1)",
                                        "setUserTriggerReport(scene2, null)",
                                        "setUserContactReport(scene2, null)", "setUserNotify(scene2, null)",
                                        "releaseScene(scene2)", "releaseScene(scene1)", "release()"}));
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
}

// Tells which manager is bound to the scene: the result is the address of the queue its trigger
// report fills, to be compared with the address of a manager's own queue. It is null when nothing
// is bound, since dynamic_cast passes a null pointer through.
const std::vector<TriggerRecord>* BoundTriggerQueue(PhysicsSDK& kit, NxScene* scene)
{
    const TriggerMessage* trigger = dynamic_cast<TriggerMessage*>(kit.getUserTriggerReport(scene));
    return trigger != nullptr ? &trigger->GetQueue() : nullptr;
}

TEST_F(PhysicsTest, ANewManagersReportObjectsReplaceTheOldOnesAndOutliveThem)
{
    PhysicsManager* first = MakeManager(false);
    PhysicsManager* second = MakeManager(false);
    EXPECT_EQ(BoundTriggerQueue(Kit(), Scene()), &second->GetTriggerQueue());
    DestroySingleObject(first);
    // The first manager was made first, so it is the front entry; taking it out keeps the fixture
    // from destroying it twice.
    m_Managers.erase(m_Managers.begin());
    // The older manager's destruction must not unbind report objects that are no longer its own.
    EXPECT_EQ(BoundTriggerQueue(Kit(), Scene()), &second->GetTriggerQueue());
    DestroySingleObject(second);
    m_Managers.clear();
    // With no manager installed in the slot there is nothing to fall back on, so all three reports
    // end up null.
    EXPECT_EQ(Kit().getUserTriggerReport(Scene()), nullptr);
    EXPECT_EQ(Kit().getUserContactReport(Scene()), nullptr);
    EXPECT_EQ(Kit().getUserNotify(Scene()), nullptr);
}

TEST_F(PhysicsTest, TheInstalledManagerGetsItsReportObjectsBackFromAPassingOne)
{
    PhysicsManager* installed = MakeManager();
    PhysicsManager* passing = MakeManager(false);
    EXPECT_EQ(BoundTriggerQueue(Kit(), Scene()), &passing->GetTriggerQueue());
    DestroySingleObject(passing);
    m_Managers.pop_back();
    // Unlike in the test above, a manager is installed here, so the end of the passing one binds
    // the installed one's reports again instead of leaving the scene without any.
    EXPECT_EQ(BoundTriggerQueue(Kit(), Scene()), &installed->GetTriggerQueue());
    EXPECT_NE(Kit().getUserContactReport(Scene()), nullptr);
    EXPECT_NE(Kit().getUserNotify(Scene()), nullptr);
}

// The kit is the main thread's: the loading thread reads the settings
// without touching it, and the manager sets them up when woken.
TEST_F(PhysicsTest, AManagerReadByTheLoadingThreadSetsUpWhenWoken)
{
    PhysicsManager* stored = MakeManager(false);
    stored->SetBounceThreshold(3);
    stored->SetSleepVelocity(0.5F);
    stored->SetMinPenetrationForPenalty(0.04F);
    const std::vector<UInt8> form = WriteStoredForm(*stored);

    m_Log.clear();
    // No second thread runs in this test. The creation flag here and the serialization flag below
    // tell the manager that it is being handled by the loading thread, which is what holds it back
    // from the kit.
    PhysicsManager* loaded = static_cast<PhysicsManager*>(
        Object::Produce(kClassIDPhysicsManager, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
    m_Managers.push_back(loaded);
    ReadStoredForm(*loaded, form, kThreadedSerialization);
    EXPECT_EQ(m_Log, std::vector<std::string>()) << "the loading thread reached the kit";
    EXPECT_TRUE(loaded->GetColliderClasses().empty());

    // This call makes up for the set-up skipped so far: it binds the reports, collects the
    // collider classes and passes the settings to the kit.
    loaded->AfterLoad(kAfterLoadFromDiskThreaded);
    EXPECT_EQ(BoundTriggerQueue(Kit(), Scene()), &loaded->GetTriggerQueue());
    EXPECT_FALSE(loaded->GetColliderClasses().empty());
    // Construction's parameters first, then the stored ones in field order.
    EXPECT_EQ(
        Calls("setParameter("),
        (std::vector<std::string>{"setParameter(1, 0.00999999978)", "setParameter(8, 1)",
                                  "setParameter(73, 0.00999999978)", "setParameter(4, -3)", "setParameter(2, 0.25)",
                                  "setParameter(3, 1)", "setParameter(7, 100)", "setParameter(1, 0.0399999991)"}));
    EXPECT_EQ(loaded->GetBounceThreshold(), 3.0F);
    EXPECT_EQ(loaded->GetMinPenetrationForPenalty(), 0.04F);
}

TEST(PhysicsClothTable, SlotsFollowTheProcessorCount)
{
    // The rows fit four slots per processor with a limit of 32: 2 give 8, 8 give 32, and 12 give
    // 32 instead of 48. With no processor reported or just one, there is a single slot.
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 8}, {8, 32}, {12, 32}};
    for (const int* row : cases)
        EXPECT_EQ(ClothSceneSlotCount(row[0]), row[1]) << row[0] << " processors";
}

// Runs the kit as if the machine had two processors. The override must be set before the base
// SetUp, because the cloth table gets its size when the kit starts, and it is lifted only after
// the kit has been torn down.
class PhysicsTwoProcessorTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        SetProcessorCountOverride(2);
        PhysicsTest::SetUp();
    }
    void TearDown() override
    {
        PhysicsTest::TearDown();
        SetProcessorCountOverride(0);
    }
};

TEST_F(PhysicsTwoProcessorTest, TheSceneGetsEightEmptyClothSlots)
{
    EXPECT_EQ(GetClothScenes(), std::vector<NxScene*>(8, nullptr));
}

// Failures --------------------------------------------------------------------

class PhysicsWithoutSDKTest : public PhysicsTest
{
protected:
    // The flag is set in the constructor because gtest runs it before SetUp, where the kit is
    // started.
    PhysicsWithoutSDKTest() { m_FailSDK = true; }
    // The capture covers the start of the kit and nothing else. Its entries are copied out and it
    // is deleted before the test body runs, which opens a capture of its own.
    void SetUp() override
    {
        LogCapture* log = new LogCapture();
        PhysicsTest::SetUp();
        m_Entries = log->Entries();
        delete log;
    }
    std::vector<LoggedEntry> m_Entries;
};

TEST_F(PhysicsWithoutSDKTest, LogsAndMakesNoSceneAndEveryOperationDoesNothing)
{
    ASSERT_EQ(m_Entries.size(), 1u);
    EXPECT_EQ(m_Entries[0].message, "Couldn't load physics");
    EXPECT_EQ(m_Entries[0].mode, 0x8011);
    // One recorded call: start-up gives up after the first failure. The same count is checked
    // again at the end, so none of the manager calls below may reach the kit.
    EXPECT_EQ(m_Log.size(), 1u);
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetInactivePhysicsScene(), nullptr);

    // Collects what the manager calls log from here on; it has to stay empty.
    LogCapture log;
    PhysicsManager* manager = MakeManager();
    manager->SetBounceThreshold(5);
    manager->SetSleepVelocity(5);
    manager->SetSleepAngularVelocity(5);
    manager->SetMaxAngularVelocity(5);
    manager->SetMinPenetrationForPenalty(5);
    manager->SetSolverIterationCount(50);
    manager->ResetScene();
    manager->UpdateCloth();
    manager->FixedUpdate();
    manager->Interpolate();
    manager->UpdateWhilePaused();
    manager->UpdateCharacterControllers();
    manager->ResetInterpolations();
    EXPECT_FALSE(manager->RaycastAny(Ray(Vector3f(0, 0, 0), Vector3f(0, -1, 0)), 10, -1));
    RaycastHit hit;
    EXPECT_FALSE(manager->Raycast(Ray(Vector3f(0, 0, 0), Vector3f(0, -1, 0)), 10, hit, -1));
    EXPECT_TRUE(manager->RaycastAll(Ray(Vector3f(0, 0, 0), Vector3f(0, -1, 0)), 10, -1).empty());
    // The setters were given 5, but without a kit there is nowhere to keep it, so this getter
    // falls back to 1.
    EXPECT_EQ(manager->GetMinPenetrationForPenalty(), 1.0F);
    // The other getters fall back to the kit's start parameters, converted as usual: the threshold
    // is negated, and the sleep velocities are square roots because the kit holds squares.
    EXPECT_EQ(manager->GetBounceThreshold(), -BulletPhysicsSDK::GetStartParameter(4));
    EXPECT_EQ(manager->GetSleepVelocity(), std::sqrt(BulletPhysicsSDK::GetStartParameter(2)));
    EXPECT_EQ(manager->GetSleepAngularVelocity(), std::sqrt(BulletPhysicsSDK::GetStartParameter(3)));
    EXPECT_EQ(manager->GetMaxAngularVelocity(), BulletPhysicsSDK::GetStartParameter(7));
    // The 50 from above is ignored as well, and the default of 6 is reported.
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    EXPECT_EQ(manager->GetClothFrameTime(), 0.0F);
    EXPECT_TRUE(manager->GetColliderClasses().empty());
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(m_Log.size(), 1u);

    // Gravity is the manager's own, with or without the kit.
    manager->SetGravity(Vector3f(1, 2, 3));
    EXPECT_EQ(GetGameManager(ManagerContext::kPhysicsManager).GetGravity(), Vector3f(1, 2, 3));
}

class PhysicsWithoutCookingTest : public PhysicsWithoutSDKTest
{
protected:
    // The base constructor has already asked for a failing SDK. This body runs after it and swaps
    // that for a failure of the cooking library alone, still ahead of SetUp.
    PhysicsWithoutCookingTest()
    {
        m_FailSDK = false;
        m_FailCooking = true;
    }
};

TEST_F(PhysicsWithoutCookingTest, LogsWithItsTrailingBlankAndTheKitStillStarts)
{
    ASSERT_EQ(m_Entries.size(), 1u);
    // The text ends in a blank that the message for a missing SDK lacks, and the comparison is
    // exact, so the two failures can be told apart.
    EXPECT_EQ(m_Entries[0].message, "Couldn't load physics ");
    EXPECT_EQ(m_Entries[0].mode, 0x8011);
    EXPECT_NE(GetPhysicsScene(), nullptr);
}

// Settings -----------------------------------------------------------------------

TEST_F(PhysicsTest, SettingsLiveInTheKitsParameters)
{
    PhysicsManager* manager = MakeManager();
    // A setting under test: its setter and getter, the value passed in, the kit parameter that
    // holds it, and the number expected there when the kit's form differs from the manager's.
    struct Case
    {
        const char* name;
        void (PhysicsManager::*set)(float);
        float (PhysicsManager::*get)() const;
        float value;
        int parameter;
        float stored;
    };
    const Case cases[] = {
        {"bounce threshold", &PhysicsManager::SetBounceThreshold, &PhysicsManager::GetBounceThreshold, 2, 4, -2},
        {"sleep velocity", &PhysicsManager::SetSleepVelocity, &PhysicsManager::GetSleepVelocity, 0.15F, 2,
         0.15F * 0.15F},
        {"angular sleep velocity", &PhysicsManager::SetSleepAngularVelocity, &PhysicsManager::GetSleepAngularVelocity,
         0.15F, 3, 0.15F * 0.15F},
        {"maximum angular velocity", &PhysicsManager::SetMaxAngularVelocity, &PhysicsManager::GetMaxAngularVelocity, 9,
         7, 9},
        {"minimum penetration", &PhysicsManager::SetMinPenetrationForPenalty,
         &PhysicsManager::GetMinPenetrationForPenalty, 0.02F, 1, 0.02F},
    };
    for (const Case& c : cases)
    {
        (manager->*c.set)(c.value);
        // The comparisons are exact. A bounce threshold of 2 is held as -2, and a sleep velocity
        // of 0.15 as its square, so a value used for those rows must come back unchanged after
        // squaring and taking the root in float.
        EXPECT_EQ(Kit().getParameter(c.parameter), c.stored) << c.name;
        EXPECT_EQ((manager->*c.get)(), c.value) << c.name;
    }

    // The count is clamped to the range 1 to 100, so zero and negative input gives 1 and 1000
    // gives 100.
    const int counts[][2] = {{0, 1}, {-5, 1}, {50, 50}, {100, 100}, {1000, 100}};
    for (const int* row : counts)
    {
        manager->SetSolverIterationCount(row[0]);
        EXPECT_EQ(manager->GetSolverIterationCount(), row[1]) << row[0];
    }

    // Gravity is kept twice, by the manager and by the kit's scene, and both must agree after the
    // call.
    manager->SetGravity(Vector3f(0, -3, 1));
    EXPECT_EQ(GetGameManager(ManagerContext::kPhysicsManager).GetGravity(), Vector3f(0, -3, 1));
    EXPECT_EQ(Kit().getGravity(Scene()), Vector3f(0, -3, 1));
}

// Uses a time manager as an example of a game manager that has no gravity of its own. No kit is
// started here, so the object model has to be initialised by hand.
TEST(PhysicsGravityHook, AManagerWithoutPhysicsAnswersTheDefault)
{
    InitializeObjectModelForTests();
    ObjectHandle<GameManager> time(
        static_cast<GameManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault)));
    EXPECT_EQ(time->GetGravity(), Vector3f(0, -9.81F, 0));
}

// Stored form ------------------------------------------------------------------------

TEST_F(PhysicsTest, TheStoredFormRoundTripsAndReadsSettingsInFieldOrder)
{
    PhysicsManager* manager = MakeManager();
    manager->SetGravity(Vector3f(1, -20, 3));
    manager->SetBounceThreshold(3);
    manager->SetSleepVelocity(0.25F);
    manager->SetSleepAngularVelocity(0.5F);
    manager->SetMaxAngularVelocity(11);
    manager->SetMinPenetrationForPenalty(0.03F);
    manager->SetSolverIterationCount(12);
    manager->SetRaycastsHitTriggers(false);
    // One row differs from the rest, so a matrix that is read back shifted or filled with defaults
    // does not compare equal.
    std::vector<UInt32> matrix(32, 0xFFFFFFFFu);
    matrix[4] = 0x0F0F0F0Fu;
    manager->SetLayerCollisionMatrix(matrix);
    const std::vector<UInt8> first = WriteStoredForm(*manager);

    PhysicsManager* other = MakeManager(false);
    // Removes the calls made by the second manager's construction, leaving those caused by
    // reading.
    m_Log.clear();
    ReadStoredForm(*other, first);
    // The lines follow the fields of the stored form, not the order of the setters' parameter
    // numbers. The velocities are converted on the way in: 0.25 becomes 0.0625 and 0.5 becomes
    // 0.25.
    EXPECT_EQ(Calls("setParameter("),
              (std::vector<std::string>{"setParameter(4, -3)", "setParameter(2, 0.0625)", "setParameter(3, 0.25)",
                                        "setParameter(7, 11)", "setParameter(1, 0.0299999993)"}));
    // Writing again must give the same bytes, which also covers fields that have no check of their
    // own below.
    EXPECT_EQ(WriteStoredForm(*other), first);
    EXPECT_EQ(other->GetGravity(), Vector3f(1, -20, 3));
    EXPECT_EQ(other->GetSolverIterationCount(), 12);
    EXPECT_FALSE(other->GetRaycastsHitTriggers());
    EXPECT_EQ(other->GetLayerCollisionMatrix(), matrix);

    // Older data named the bounce threshold "m_BounceTreshold".
    const FieldRenameRegistry& renames = GetFieldRenameRegistry();
    auto renamed = renames.find({"PhysicsManager", "m_BounceThreshold"});
    ASSERT_NE(renamed, renames.end());
    EXPECT_EQ(renamed->second.count("m_BounceTreshold"), 1u);
}

TEST_F(PhysicsTest, StoredMatricesOfAnyLengthApplyTheirFirst32Rows)
{
    PhysicsManager* manager = MakeManager();
    manager->SetLayerCollisionMatrix({0, 0, 0});
    manager->ApplyLayerCollisionMatrix();
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            EXPECT_EQ(Kit().getGroupCollisionFlag(Scene(), i, j), i >= 3 && j >= 3) << i << ", " << j;
    // Applying a short matrix must not pad the stored one.
    EXPECT_EQ(manager->GetLayerCollisionMatrix().size(), 3u);

    // Even rows are all ones and odd rows zero. The matrix has 40 rows, eight more than there are
    // layers, and the surplus must do no harm.
    std::vector<UInt32> rows(40, 0);
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = row % 2 == 0 ? 0xFFFFFFFFu : 0;
    manager->SetLayerCollisionMatrix(rows);
    manager->ApplyLayerCollisionMatrix();
    // Row i decides the pairs (i, j >= i).
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(Kit().getGroupCollisionFlag(Scene(), i, 31), i % 2 == 0) << i;
}

TEST_F(PhysicsTest, ResetKeepsRowsAndAddsTheMissingOnesAsAllOnes)
{
    PhysicsManager* manager = MakeManager();
    // A full matrix has nothing missing, so Reset has to leave even these unusual rows alone.
    std::vector<UInt32> full(32, 0x12345678u);
    manager->SetLayerCollisionMatrix(full);
    manager->Reset();
    EXPECT_EQ(manager->GetLayerCollisionMatrix(), full);

    manager->SetLayerCollisionMatrix({1, 2, 3});
    manager->Reset();
    std::vector<UInt32> grown(32, 0xFFFFFFFFu);
    grown[0] = 1;
    grown[1] = 2;
    grown[2] = 3;
    EXPECT_EQ(manager->GetLayerCollisionMatrix(), grown);
}

// Default material and scenes ---------------------------------------------------------

TEST_F(PhysicsTest, MaterialZeroHasTheDefaultFrictionAndANewSceneHasTwoMore)
{
    MakeManager();
    NxMaterialDesc material;
    ASSERT_TRUE(Kit().getMaterialDesc(Scene(), 0, material));
    EXPECT_EQ(material.dynamicFriction, 0.6F);
    EXPECT_EQ(material.staticFriction, 0.6F);
    EXPECT_EQ(material.restitution, 0.0F);
    EXPECT_EQ(material.dirOfAnisotropy, Vector3f(1, 0, 0));
    NxMaterialDesc second;
    // Materials 1 and 2 are the frictionless ones made along with the scene; index 3 has not been
    // handed out yet.
    ASSERT_TRUE(Kit().getMaterialDesc(Scene(), 2, second));
    EXPECT_EQ(second.flags, 0x10u);
    EXPECT_EQ(second.dynamicFriction, 0.0F);
    EXPECT_TRUE(Kit().getMaterialDesc(Scene(), 1, second));
    EXPECT_FALSE(Kit().getMaterialDesc(Scene(), 3, second));

    // Released indices are handed out again.
    Kit().releaseMaterial(Scene(), 1);
    EXPECT_FALSE(Kit().getMaterialDesc(Scene(), 1, second));
    // The freed index 1 is used before a new one: the next material after it gets 3.
    EXPECT_EQ(Kit().createMaterial(Scene(), NxMaterialDesc()), 1);
    EXPECT_EQ(Kit().createMaterial(Scene(), NxMaterialDesc()), 3);
}

TEST_F(PhysicsTest, ResetSceneKeepsASceneThatHoldsAnActor)
{
    PhysicsManager* manager = MakeManager();
    ASSERT_NE(StaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0), nullptr);
    // Set in the kit behind the manager's back, so the two now disagree. If ResetScene applied the
    // settings to the kept scene, this value would be overwritten.
    Kit().setGravity(Scene(), Vector3f(0, -2, 0));
    NxScene* before = Scene();
    m_Log.clear();
    manager->ResetScene();
    EXPECT_EQ(Scene(), before);
    EXPECT_EQ(Kit().getGravity(Scene()), Vector3f(0, -2, 0));
    EXPECT_TRUE(Calls("releaseScene").empty());
    EXPECT_TRUE(Calls("createScene").empty());
}

TEST_F(PhysicsTest, ResetSceneReplacesAnEmptySceneAndAppliesTheSettingsAgain)
{
    PhysicsManager* manager = MakeManager();
    manager->SetGravity(Vector3f(0, -4, 0));
    std::vector<UInt32> matrix(32, 0xFFFFFFFFu);
    // Turns off the pair of layers 2 and 7 in the row of the lower index, which leaves a single
    // cell to look for after the reset.
    matrix[2] &= ~(1u << 7);
    manager->SetLayerCollisionMatrix(matrix);
    m_Log.clear();
    manager->ResetScene();
    const std::vector<std::string> calls = WithoutQueries(m_Log);
    // Guards the access to the first call below.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "setUserTriggerReport(scene2, null)");
    // A missing line yields end(), which compares greater than any position. In the chain of
    // comparisons below, a missing line therefore fails as the left side of its own comparison;
    // the last one is never a left side and is checked separately.
    const auto at = [&calls](const std::string& line) { return std::find(calls.begin(), calls.end(), line); };
    EXPECT_NE(at("releaseScene(scene2)"), calls.end());
    EXPECT_NE(at("createScene(flags=0x0) -> scene3"), calls.end());
    EXPECT_TRUE(Calls("createScene(flags=0x0) -> scene4").empty()) << "the inactive scene is made once";
    // The expected order on the new scene is reports, gravity, layer pairs, then the default
    // material.
    EXPECT_LT(at("setUserTriggerReport(scene3, set)"), at("setGravity(scene3, (0, -4, 0))"));
    EXPECT_LT(at("setGravity(scene3, (0, -4, 0))"), at("setGroupCollisionFlag(scene3, 2, 7, false)"));
    EXPECT_LT(at("setGroupCollisionFlag(scene3, 2, 7, false)"),
              at("setMaterialDesc(scene3, 0, friction=0.600000024/0.600000024 restitution=0 flags=0x0)"));
    EXPECT_NE(at("setMaterialDesc(scene3, 0, friction=0.600000024/0.600000024 restitution=0 flags=0x0)"), calls.end());
    EXPECT_EQ(Kit().getGravity(Scene()), Vector3f(0, -4, 0));
    // Asked with the layers swapped compared with the call above, since the flag belongs to the
    // pair and not to an order.
    EXPECT_FALSE(Kit().getGroupCollisionFlag(Scene(), 7, 2));
    NxMaterialDesc material;
    EXPECT_TRUE(Kit().getMaterialDesc(Scene(), 2, material));
}

// Cloth -------------------------------------------------------------------------------

TEST_F(PhysicsTest, TheClothFrameTimeSmoothsTheFrameDelta)
{
    PhysicsManager* manager = MakeManager();
    // The test moves this clock by hand, so the frame delta does not depend on how fast the
    // machine runs.
    ManualPlatformClock clock;
    ScopedPlatformClock scope(clock);
    ObjectHandle<TimeManager> time = ProduceForTest<TimeManager>();
    time->Reset();
    time->AfterLoad(kAfterLoadDefault);
    SetGameManager(ManagerContext::kTimeManager, time.get());
    // The first pass takes the frame's delta as it is.
    manager->UpdateCloth();
    EXPECT_FLOAT_EQ(manager->GetClothFrameTime(), 0.02F);
    // Past the two special updates after a reset, the delta follows the
    // clock.
    time->Update();
    time->Update();
    clock.Advance(0.12);
    time->Update();
    const float delta = time->GetDeltaTime();
    // The delta is read back from the time manager and not assumed to be 0.12. It only has to be
    // well away from the 0.02 of the first pass, or smoothing would be hard to tell from no
    // change.
    ASSERT_GT(delta, 0.05F);
    manager->UpdateCloth();
    // One hundredth of the new delta is blended into the old value: a delta of 0.12 would give
    // 0.0012 + 0.0198 = 0.021.
    EXPECT_FLOAT_EQ(manager->GetClothFrameTime(), 0.01F * delta + 0.99F * 0.02F);
    EXPECT_EQ(GetClothScenes(), std::vector<NxScene*>(GetClothScenes().size(), nullptr));
    // Empties the slot while the local handle still holds the time manager, so that the context is
    // not left pointing at it afterwards.
    SetGameManager(ManagerContext::kTimeManager, nullptr);
}

// Messages ----------------------------------------------------------------------------

TEST(PhysicsErrorStream, ReportsKitMessagesToTheLog)
{
    struct Case
    {
        int code;
        bool logged;
    };
    // Code 206 is the one that gets dropped; its neighbour 207 and code 1 show that the filter
    // covers neither a range nor low codes in general.
    for (const Case& c : {Case{206, false}, Case{207, true}, Case{1, true}})
    {
        // A fresh capture for each code, so that entries[0] belongs to this call.
        LogCapture log;
        ErrorStream::LogError(c.code, "kit text", "kit.cpp", 42);
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), c.logged ? 1u : 0u) << c.code;
        if (c.logged)
        {
            EXPECT_EQ(entries[0].message, "kit text");
            EXPECT_EQ(entries[0].mode, kLogEngineError);
            EXPECT_EQ(entries[0].instanceID, 0);
            EXPECT_EQ(entries[0].file, "kit.cpp");
            EXPECT_EQ(entries[0].line, 42);
        }
    }
    {
        LogCapture log;
        // The kit expects an answer from its assertion handler, and that answer is 0. The
        // assertion is logged with its file and line, while the plain message that follows is
        // passed without either.
        EXPECT_EQ(ErrorStream::LogAssert("kit assertion", "kit.cpp", 7), 0);
        ErrorStream::LogMessage("kit print");
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].message, "kit assertion");
        EXPECT_EQ(entries[0].mode, kLogEngineAssert);
        EXPECT_EQ(entries[0].file, "kit.cpp");
        EXPECT_EQ(entries[0].line, 7);
        EXPECT_EQ(entries[1].message, "kit print");
        EXPECT_EQ(entries[1].mode, kLogEngineLog);
    }
}
