/*
 * Holds the physics kit and its scenes, applies the physics settings to them and runs the fixed
 * step. InitializePhysics makes the kit, the scenes and the controllers' manager; CleanupPhysics
 * takes them down, users before what they use. FixedUpdate simulates, copies the poses of awake
 * bodies into their Transforms and then sends messages for the records that the report objects
 * queued during the simulation. Between steps, Interpolate places Transforms for drawing and
 * ResetInterpolations puts the simulated poses back. The kit and scenes are file-level pointers
 * that may be null, which is why HasKit guards the work on them.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ControllerManagerAllocator.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Utilities/LogAssert.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"

#include <algorithm>
#include <cmath>

namespace
{
const UInt32 kSDKVersion = 0x02080300;
const NxPhysicsSDKDesc kSDKDesc = {{65536, 256, 2048, 0, 0x80000000u, 128, 0xFFFFFFFFu}};
const int kLayerCount = 32;
const UInt32 kAllLayers = 0xFFFFFFFFu;
const Vector3f kDefaultGravity(0.0F, -9.81F, 0.0F);
const float kDefaultMinPenetration = 0.01F;
// Contact-report flags of the three actor groups: none; start and end of
// touch; start, end and continued touch.
const UInt32 kActorGroupFlags[kNxActorGroupCount] = {0, 6, 14};
// Material flag of the second material each scene gets.
const UInt32 kSecondMaterialFlags = 0x10;
const float kDefaultFriction = 0.6F;
// Cloth slots: one per processor's four, at most 32.
const int kMaxClothScenes = 32;

PhysicsSDK* gPhysicsSDK = nullptr;
NxScene* gMainScene = nullptr;
NxScene* gInactiveScene = nullptr;
// A slot may be null: CreatePhysicsScene fills the list with nulls, and the loops over it skip
// those.
std::vector<NxScene*> gClothScenes;
// The character controllers' manager with the allocator it was made with.
struct ControllerManagerHolder
{
    ControllerManagerAllocator allocator;
    NxControllerManager* manager = nullptr;
};
ControllerManagerHolder* gControllerManager = nullptr;

// Also false when the kit exists but its main scene could not be made, so a failed scene leaves
// the manager idle rather than crashing on a null scene.
bool HasKit()
{
    return gPhysicsSDK != nullptr && gMainScene != nullptr;
}

void CreatePhysicsScene()
{
    NxSceneDesc desc;
    desc.flags &= ~kNxSceneSimulateSeparateThread;
    // ResetScene comes through here again after releasing the main scene alone; the inactive scene
    // is kept, not made twice.
    if (gInactiveScene == nullptr)
        gInactiveScene = gPhysicsSDK->createScene(desc);
    gMainScene = gPhysicsSDK->createScene(desc);
    if (gMainScene == nullptr)
        return;
    gPhysicsSDK->setGravity(gMainScene, kDefaultGravity);
    gPhysicsSDK->setTiming(gMainScene, 1.0F, 8, kNxTimingVariable);

    // Every slot is overwritten with null, so cloth scenes must be released before this runs
    // again, as ResetScene does; otherwise their pointers would be lost.
    gClothScenes.assign(std::size_t(ClothSceneSlotCount(GetProcessorCount())), nullptr);

    // A pair reports what either group asks for. Groups 0 and 0 give 0, no reports; 0 and 1 give
    // 6, start and end; 1 and 2 give 6 | 14 = 14, which adds continued touch. The bits are the
    // ones DispatchRecords tests: 2, 4 and 8.
    for (int a = 0; a < kNxActorGroupCount; ++a)
        for (int b = 0; b < kNxActorGroupCount; ++b)
            gPhysicsSDK->setActorGroupPairFlags(gMainScene, a, b, kActorGroupFlags[a] | kActorGroupFlags[b]);

    NxMaterialDesc material;
    gPhysicsSDK->createMaterial(gMainScene, material);
    material.flags |= kSecondMaterialFlags;
    gPhysicsSDK->createMaterial(gMainScene, material);
}

void ReleaseClothScenes()
{
    // Taken by reference so that the null lands in the slot itself; the list keeps its length.
    for (NxScene*& scene : gClothScenes)
    {
        if (scene != nullptr)
            gPhysicsSDK->releaseScene(scene);
        scene = nullptr;
    }
}

// The character controllers' manager: made with the scenes, released first.
void CreateControllerManager()
{
    gControllerManager = OrvexNew<ControllerManagerHolder>(kMemPhysics);
    // The kit is given the address of the allocator inside the holder, so the holder must stay
    // where it is until the manager has been released.
    gControllerManager->manager = gPhysicsSDK->createControllerManager(&gControllerManager->allocator);
}

// The controllers still alive are emptied out of the manager (their
// components forget them) before it goes.
void ReleaseControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    CharacterController::ForgetAllControllers();
    if (gControllerManager->manager != nullptr)
    {
        gPhysicsSDK->purgeControllers(gControllerManager->manager);
        gPhysicsSDK->releaseControllerManager(gControllerManager->manager);
    }
    // Last, because the holder contains the allocator the manager was made with. A holder whose
    // manager was never made is deleted here too.
    OrvexDelete(gControllerManager, kMemPhysics);
    gControllerManager = nullptr;
}

// Steps a cloth scene with the smoothed cloth frame time. Cloth scenes hold
// the cloths of a cloth component, which this engine does not have.
void StepClothScene(NxScene& scene, float frameTime)
{
    gPhysicsSDK->simulate(&scene, frameTime);
    gPhysicsSDK->flushStream(&scene);
    gPhysicsSDK->fetchResults(&scene, true);
}

float ReadParameter(int parameter)
{
    // Without a kit the getters still answer, with the value a kit would start from.
    return gPhysicsSDK != nullptr ? gPhysicsSDK->getParameter(parameter)
                                  : BulletPhysicsSDK::GetStartParameter(parameter);
}

void WriteParameter(int parameter, float value)
{
    // Without a kit the value is dropped, and a later read gives the start value again.
    if (gPhysicsSDK != nullptr)
        gPhysicsSDK->setParameter(parameter, value);
}
} // namespace

// Class callbacks ---------------------------------------------------------------

void InitializePhysics()
{
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    // Before the kit's first object.
    NovodexAllocator::Install();
    gPhysicsSDK = GetPhysicsSDKFactory()(kSDKVersion, kSDKDesc);
    // Nothing further is made without a kit: the scenes and the controllers' manager stay null,
    // and HasKit keeps the manager's methods from using them.
    if (gPhysicsSDK == nullptr)
    {
        FatalErrorString("Couldn't load physics");
        return;
    }
    // Meshes cook without the kit's help; a kit that cannot cook still runs.
    if (!gPhysicsSDK->NxInitCooking())
        FatalErrorString("Couldn't load physics ");
    gPhysicsSDK->setParameter(kNxParam98, 0.0F);
    CreatePhysicsScene();
    CreateControllerManager();
}

void CleanupPhysics()
{
    if (gPhysicsSDK == nullptr)
        return;
    ReleaseControllerManager();
    // Must come before the main scene is released, since the report objects are found by asking
    // that scene.
    PhysicsManager::ReleaseReportObjects();
    if (gMainScene != nullptr)
        gPhysicsSDK->releaseScene(gMainScene);
    gMainScene = nullptr;
    if (gInactiveScene != nullptr)
        gPhysicsSDK->releaseScene(gInactiveScene);
    gInactiveScene = nullptr;
    ReleaseClothScenes();
    gClothScenes.clear();
    // The kit goes last, as each release above is a call on it. The null stored next makes a
    // second CleanupPhysics return at once.
    gPhysicsSDK->release();
    gPhysicsSDK = nullptr;
}

// The manager -----------------------------------------------------------------------

PhysicsManager::PhysicsManager(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(kLayerCount, kAllLayers)
{
    // The kit is the main thread's: a manager read by the loading thread
    // (only damaged level data holds one) sets up when it is woken there.
    if (mode == kCreateObjectFromNonMainThread)
        m_KitSetUpPending = true;
    else
        SetUpWithKit();
}

PhysicsManager::~PhysicsManager()
{
    if (!HasKit())
        return;
    // The report objects hold a reference to the queues of the manager that installed them.
    // Comparing the queue's address tells whether they are this manager's; if they are another's,
    // they are left in place. If they are this one's, they must go now, or the scene would write
    // into destroyed queues.
    const TriggerMessage* trigger = dynamic_cast<TriggerMessage*>(gPhysicsSDK->getUserTriggerReport(gMainScene));
    if (trigger == nullptr || &trigger->GetQueue() != &m_TriggerQueue)
        return;
    ReleaseReportObjects();
    // Another manager made after the one in slot 10 took its report
    // objects: they go back to it.
    PhysicsManager* installed = GetPhysicsManagerIfExists();
    if (installed != nullptr && installed != this)
        installed->SetupReportObjects();
}

void PhysicsManager::SetUpWithKit()
{
    if (!HasKit())
        return;
    gPhysicsSDK->setParameter(kNxParamMinPenetration, kDefaultMinPenetration);
    gPhysicsSDK->setParameter(kNxParam8, 1.0F);
    gPhysicsSDK->setParameter(kNxParam73, 0.01F);
    ApplyDefaultMaterial();
    SetupReportObjects();
    // Collects the collider classes whose Transform messages SetColliderTransformMessagesEnabled
    // switches; until this has run, that switch affects no class.
    Object::FindAllDerivedClasses(kClassIDCollider, m_ColliderClasses, true);
}

void PhysicsManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_KitSetUpPending)
    {
        m_KitSetUpPending = false;
        SetUpWithKit();
    }
    // After SetUpWithKit, which writes default parameters such as the minimum penetration: a
    // loaded value has to replace the default, not the other way round.
    ApplyPendingSettings();
    if (!HasKit())
        return;
    gPhysicsSDK->setGravity(gMainScene, m_Gravity);
    ApplyLayerCollisionMatrix();
    // Material 0 belongs to the scene and not to a manager, so here only the manager in the
    // physics slot sets it.
    if (GetGameManagerIfExists(ManagerContext::kPhysicsManager) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::ApplyPendingSettings()
{
    for (std::size_t index = 0; index < m_PendingSettings.size(); ++index)
    {
        // The two tables run in parallel: entry n of m_PendingSettings is passed to the setter in
        // entry n of kKitSettings, so their order and length must agree.
        const KitSetting& setting = kKitSettings[index];
        if (m_PendingSettings[index].has_value())
            (this->*setting.set)(*m_PendingSettings[index]);
        // Emptied once applied, so that a later AfterLoad, such as the one ResetScene makes, does
        // not put an old loaded value over one set since.
        m_PendingSettings[index].reset();
    }
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (!HasKit())
        return;
    m_Gravity = kDefaultGravity;
    // Only missing rows are added, with every layer colliding; rows already there keep their bits.
    // A matrix of 30 rows gains rows 30 and 31.
    if (m_LayerCollisionMatrix.size() < std::size_t(kLayerCount))
        m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    m_SolverIterationCount = 6;
    gPhysicsSDK->setParameter(kNxParamMinPenetration, kDefaultMinPenetration);
}

void PhysicsManager::ResetScene()
{
    if (!HasKit())
        return;
    // Objects kept across the level load keep their scene.
    if (gPhysicsSDK->getNbActors(gMainScene) != 0 || gPhysicsSDK->getNbStaticShapes(gMainScene) != 0 ||
        gPhysicsSDK->getNbJoints(gMainScene) != 0)
        return;
    // Both releases come before the scene is replaced: the report objects are reached through the
    // old scene, and CreatePhysicsScene overwrites the cloth slots.
    ReleaseReportObjects();
    ReleaseClothScenes();
    gPhysicsSDK->releaseScene(gMainScene);
    gMainScene = nullptr;
    CreatePhysicsScene();
    if (gMainScene == nullptr)
        return;
    // The new scene knows nothing of this manager. The report objects are made anew, and AfterLoad
    // sends gravity, the layer matrix and the default material again.
    SetupReportObjects();
    AfterLoad(kAfterLoadDefault);
}

void PhysicsManager::UpdateCloth()
{
    if (!HasKit())
        return;
    const TimeManager* time = GetTimeManagerIfExists();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0F;
    // A running average that takes 1% of each new frame, so one long frame hardly shows: at 0.02,
    // a frame of 0.12 gives 0.0012 + 0.0198 = 0.021. Zero means no frame has been counted yet, and
    // the first delta is then taken whole.
    m_ClothFrameTime = m_ClothFrameTime == 0.0F ? delta : 0.01F * delta + 0.99F * m_ClothFrameTime;

    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false);
    for (NxScene* scene : gClothScenes)
        if (scene != nullptr)
            StepClothScene(*scene, m_ClothFrameTime);
    SkinnedMeshRenderer::UploadClothVertices();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (HasKit())
        gPhysicsSDK->setGravity(gMainScene, gravity);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    if (!HasKit())
        return;
    // Kept within 1 to 100: 0 becomes 1 and 250 becomes 100. Without a kit the call has returned
    // already and the old count stands.
    m_SolverIterationCount = std::clamp(count, 1, 100);
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    // The kit holds this threshold with its sign turned and the getter turns it back: 2 is stored
    // as -2 and read as 2.
    WriteParameter(kNxParamBounceThreshold, -threshold);
}

float PhysicsManager::GetBounceThreshold() const
{
    return -ReadParameter(kNxParamBounceThreshold);
}

void PhysicsManager::SetSleepVelocity(float velocity)
{
    // The kit holds the square: 0.5 is stored as 0.25 and read back through a root as 0.5. The
    // sign is lost on the way, so -0.5 also reads as 0.5.
    WriteParameter(kNxParamSleepVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetSleepVelocity() const
{
    // A negative parameter is raised to 0 first, since the root of a negative number would be NaN.
    return std::sqrt(std::max(0.0F, ReadParameter(kNxParamSleepVelocitySquared)));
}

void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    WriteParameter(kNxParamSleepAngularVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return std::sqrt(std::max(0.0F, ReadParameter(kNxParamSleepAngularVelocitySquared)));
}

void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    WriteParameter(kNxParamMaxAngularVelocity, velocity);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return ReadParameter(kNxParamMaxAngularVelocity);
}

void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    WriteParameter(kNxParamMinPenetration, penetration);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    // Has its own answer of 1 when there is no kit, instead of the start parameter that
    // ReadParameter would give.
    return gPhysicsSDK != nullptr ? gPhysicsSDK->getParameter(kNxParamMinPenetration) : 1.0F;
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (!HasKit())
        return;
    for (int i = 0; i < kLayerCount; ++i)
    {
        // A matrix with too few rows still gives a setting for every layer: a missing row lets its
        // layer collide with all.
        const UInt32 row =
            std::size_t(i) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[std::size_t(i)] : kAllLayers;
        // Bit j of row i decides the pair, and only j >= i is read. With row 2 at 0xFFFFFFDF, bit
        // 5 is clear and layers 2 and 5 do not collide; bit 2 of row 5 is never looked at.
        for (int j = i; j < kLayerCount; ++j)
            gPhysicsSDK->setGroupCollisionFlag(gMainScene, i, j, (row >> j & 1u) != 0);
    }
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (!HasKit())
        return;
    // A reference resolves to an object of the physic-material class or to
    // nothing. That class is not part of this engine, so material 0 always
    // takes the kit's default descriptor with friction 0.6; an asset would
    // hand over its own descriptor here.
    Object* resolved = Object::IDToPointer(m_DefaultMaterial.GetInstanceID());
    m_CachedDefaultMaterial =
        resolved != nullptr && IsDerivedFrom(resolved, PhysicMaterial::GetClassIDStatic()) ? resolved : nullptr;
    NxMaterialDesc desc;
    desc.dynamicFriction = kDefaultFriction;
    desc.staticFriction = kDefaultFriction;
    gPhysicsSDK->setMaterialDesc(gMainScene, 0, desc);
}

void PhysicsManager::SetupReportObjects()
{
    if (!HasKit())
        return;
    // Takes away whatever reports the scene has, even another manager's, before they are replaced;
    // else they would leak. The new ones write into this manager's queues, so the last manager to
    // call this receives the records.
    ReleaseReportObjects();
    gPhysicsSDK->setUserTriggerReport(gMainScene, OrvexNew<TriggerMessage>(kMemPhysics, *gPhysicsSDK, m_TriggerQueue));
    gPhysicsSDK->setUserContactReport(gMainScene,
                                      OrvexNew<ContactMessage>(kMemPhysics, *gPhysicsSDK, m_CollisionQueue));
    gPhysicsSDK->setUserNotify(gMainScene, OrvexNew<BrokenJointMessage>(kMemPhysics, m_JointBreakQueue));
}

void PhysicsManager::ReleaseReportObjects()
{
    if (!HasKit())
        return;
    // Each report is taken off the scene before it is deleted, so the scene never points at a
    // deleted object. The method is static and works on what the scene holds, whichever manager
    // installed it.
    NxUserTriggerReport* trigger = gPhysicsSDK->getUserTriggerReport(gMainScene);
    gPhysicsSDK->setUserTriggerReport(gMainScene, nullptr);
    OrvexDelete(trigger, kMemPhysics);
    NxUserContactReport* contact = gPhysicsSDK->getUserContactReport(gMainScene);
    gPhysicsSDK->setUserContactReport(gMainScene, nullptr);
    OrvexDelete(contact, kMemPhysics);
    NxUserNotify* notify = gPhysicsSDK->getUserNotify(gMainScene);
    gPhysicsSDK->setUserNotify(gMainScene, nullptr);
    OrvexDelete(notify, kMemPhysics);
}

static Object* ProducePhysicsManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<PhysicsManager>(label, mode, __FILE__, __LINE__);
}

void PhysicsManager::RegisterClass()
{
    RegisterDerivedClass<PhysicsManager>(&ProducePhysicsManager);
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

// Access -------------------------------------------------------------------------------

PhysicsManager& GetPhysicsManager()
{
    return static_cast<PhysicsManager&>(GetGameManager(ManagerContext::kPhysicsManager));
}

PhysicsManager* GetPhysicsManagerIfExists()
{
    return static_cast<PhysicsManager*>(GetGameManagerIfExists(ManagerContext::kPhysicsManager));
}

NxControllerManager* GetControllerManager()
{
    return gControllerManager != nullptr ? gControllerManager->manager : nullptr;
}

PhysicsSDK* GetPhysicsSDK()
{
    return gPhysicsSDK;
}

NxScene* GetPhysicsScene()
{
    return gMainScene;
}

NxScene* GetInactivePhysicsScene()
{
    return gInactiveScene;
}

const std::vector<NxScene*>& GetClothScenes()
{
    return gClothScenes;
}

int ClothSceneSlotCount(int processorCount)
{
    // Four slots per processor, with two exceptions: one processor or fewer gives a single slot,
    // and the count stops at 32. So 1 gives 1, 2 gives 8, 8 gives 32 and 16 still gives 32.
    return processorCount <= 1 ? 1 : std::min(4 * processorCount, kMaxClothScenes);
}

// Rigid-body bookkeeping -------------------------------------------------------------

void PhysicsManager::AddRigidbodyToDepthList(int depth, ListNode<Rigidbody>& node)
{
    // WriteBackPoses walks the lists by index and relies on a parent being in an earlier list than
    // its child. The last list collects every body of its depth or deeper, so among those the
    // order no longer follows the nesting; hence the message. A negative depth goes to list 0.
    if (depth >= kDepthListCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    m_DepthLists[std::size_t(std::max(depth, 0))].push_back(node);
}

void PhysicsManager::UpdateCharacterControllers()
{
    NxControllerManager* manager = GetControllerManager();
    if (!HasKit() || manager == nullptr)
        return;
    // The Transform writes below must not move the controllers again.
    MessageHandler& handler = GetMessageHandler();
    // Switched off only after the early return above, and the loop has no way out past the line
    // that switches it on again. A return added between the two would leave the controllers deaf
    // to Transform changes.
    handler.SetMessageEnabled(kClassIDCharacterController, kOnTransformChanged.messageID, false);
    gPhysicsSDK->updateControllers(manager);
    for (ListNode<CharacterController>& node : CharacterController::GetLiveControllers())
    {
        CharacterController& controller = *node.GetData();
        const NxExtendedVec3 position = gPhysicsSDK->getControllerPosition(controller.GetKitController());
        Transform* transform = controller.GetGameObject().QueryTransform();
        if (transform == nullptr)
            continue;
        const Vector3f current = transform->GetPosition();
        // The kit tells where the controller's centre is, so the centre offset is taken off to get
        // the Transform's position. With a centre of (0, 1, 0) and a kit position of (3, 5, 0), an
        // unturned and unscaled Transform goes to (3, 4, 0).
        const Vector3f target = transform->PositionWithLocalOffset(
            Vector3f(float(position.x), float(position.y), float(position.z)), -controller.GetCenter(), current);
        // Written only when it moves, since a write tells every component of
        // the game object and its children that the Transform changed.
        if (target != current)
            transform->SetPosition(target);
    }
    handler.SetMessageEnabled(kClassIDCharacterController, kOnTransformChanged.messageID, true);
}

void PhysicsManager::SetColliderTransformMessagesEnabled(bool enabled)
{
    // A plain switch per class, not a counter: calls do not nest, and the first call with true
    // ends the quiet period whoever began it.
    MessageHandler& handler = GetMessageHandler();
    for (ClassID classID : m_ColliderClasses)
        handler.SetMessageEnabled(classID, kOnTransformChanged.messageID, enabled);
    m_ColliderTransformMessagesEnabled = enabled;
}

int ActorGroupForSupportedMessages(int mask)
{
    // Continued touch is tested first because group 2 also reports start and end (14 contains 6),
    // so a mask with both bits loses nothing. The result is an index into kActorGroupFlags.
    if ((mask & Orvex::kHasCollisionStay) != 0)
        return 2;
    if ((mask & Orvex::kHasCollisionEnterExit) != 0)
        return 1;
    return 0;
}

// The fixed step -------------------------------------------------------------------

namespace
{
// While this is null, DispatchRecords still sends the joint-break message but leaves the joint's
// component in place.
PhysicsDestroyImmediateFunction gDestroyImmediate = nullptr;
const float kDefaultFixedDelta = 0.02F;
// Below this angular speed (rad/s) extrapolation keeps the rotation.
const float kMinExtrapolatedAngularSpeed = 0.00001F;

float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFixedDeltaTime() : kDefaultFixedDelta;
}

Transform* BodyTransform(Rigidbody& body)
{
    return body.GetGameObjectPtr() != nullptr ? body.GetGameObject().QueryTransform() : nullptr;
}

// The game object a message for this side goes to: the body's, else the
// collider's.
Orvex::GameObject* Receiver(Rigidbody* body, Collider* collider)
{
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        return body->GetGameObjectPtr();
    if (collider != nullptr && collider->GetGameObjectPtr() != nullptr)
        return collider->GetGameObjectPtr();
    return nullptr;
}

// The fixed step's passes over bodies, transforms and records are chains of
// misses per item (a body, its actor and Transform; a Transform, its game
// object and component list; a record, its bodies, their game objects and
// component lists). Each pass notes what it reads in a LoadAheadOrder and
// loads what the last pass read that many items ahead: distances in items
// and the addresses noted per item.
const std::size_t kItemsAhead = 12;
// Must equal what WriteBackPoses notes for one body: one Note and two NoteEnds of two addresses
// each, 1 + 2 * 2 = 5. Change the notes there and this number goes with them.
const std::size_t kWriteBackNotes = 5;
const std::size_t kTellingNotes = 6;
// Two sides, each with two Note calls and one NoteEnds: 2 * (2 + 2) = 8.
const std::size_t kDispatchNotes = 8;

const MessageIdentifier& TriggerMessageFor(int status)
{
    // A status other than 1 or 2 is treated as staying.
    if (status == 1)
        return kOnTriggerEnter;
    if (status == 2)
        return kOnTriggerExit;
    return kOnTriggerStay;
}
} // namespace

void SetPhysicsDestroyImmediateFunction(PhysicsDestroyImmediateFunction function)
{
    gDestroyImmediate = function;
}

void PhysicsManager::FixedUpdate()
{
    if (!HasKit())
        return;
    PhysicsSDK& kit = *gPhysicsSDK;
    for (RigidbodyInterpolationInfo& info : m_InterpolationList)
    {
        // Done before simulate, while the kit still has the poses of the last step: they are the
        // start of the blend in Interpolate. Only mode 1 needs them, since mode 2 works from
        // velocities. Clearing the teleport mark lets the body be interpolated again.
        info.teleported = 0;
        NxActor* actor = info.body->GetActor();
        if (info.body->GetInterpolation() == 1 && actor != nullptr)
            kit.getGlobalPose(actor, info.previousPosition, info.previousRotation);
    }
    // The inactive scene frees released actors at once: nothing to process.
    kit.simulate(gMainScene, FixedDeltaTime());
    kit.flushStream(gMainScene);
    kit.fetchResults(gMainScene, true);

    // The poses written now come from the kit, so the colliders' own handlers are kept from
    // answering them.
    SetColliderTransformMessagesEnabled(false);
    WriteBackPoses();
    SetColliderTransformMessagesEnabled(true);

    // Last, so that handlers see the new poses, and a Transform they move reaches the colliders
    // again.
    DispatchRecords();
}

void PhysicsManager::WriteBackPoses()
{
    // Each pose is written silently, parents first, and each written subtree
    // is told once after its last write, rather than at every write of the
    // body and of each of its ancestors. Every receiver keeps only the
    // latest pose (dirty flags, caches, a resting body's pose in the kit),
    // the awake bodies' own Rigidbodies ignore the write-back, and the first
    // telling of each transform comes in the same order as before.
    PhysicsSDK& kit = *gPhysicsSDK;
    // The pass number skips 0 when it wraps around, so no pass ever has the number 0.
    if (++m_WriteBackPass == 0)
        ++m_WriteBackPass;
    m_InWriteBack = true;
    m_WriteBackOrder.Begin();
    // Shallow lists first: a parent written after its child would carry the child away from the
    // pose it had just been given.
    for (RigidbodyList& list : m_DepthLists)
    {
        for (ListNode<Rigidbody>& node : list)
        {
            m_WriteBackOrder.LoadAhead(kItemsAhead * kWriteBackNotes, kWriteBackNotes);
            Rigidbody& body = *node.GetData();
            // Noted before the tests that skip a body, so that every body adds the same number of
            // notes and the distance ahead stays a whole number of bodies.
            m_WriteBackOrder.NoteEnds(&body);
            m_WriteBackOrder.Note(body.GetActor());
            m_WriteBackOrder.NoteEnds(body.GetDepthListTransform());
            NxActor* actor = body.GetActor();
            // Skipped are bodies without an actor, those whose pose is to come from the Transform,
            // and sleeping ones, whose pose has not changed.
            if (actor == nullptr || body.GetPoseFromTransform() || kit.isSleeping(actor))
                continue;
            Transform* transform = body.GetDepthListTransform();
            if (transform == nullptr)
                continue;
            Vector3f position;
            Quaternionf rotation;
            if (kit.readBodyFlag(actor, kNxBodyKinematic))
            {
                // Told of a moved ancestor, a kinematic body takes its pose
                // from the Transform and is not written: tell what is pending
                // first, then decide again.
                SendPendingPoseChanges();
                if (body.GetPoseFromTransform())
                    continue;
                kit.getGlobalPose(actor, position, rotation);
                transform->SetPositionAndRotation(position, rotation);
                continue;
            }
            kit.getGlobalPose(actor, position, rotation);
            transform->SetPositionAndRotationPending(position, rotation);
            // Marked before the change is told, since the telling may come as early as the next
            // kinematic body in this loop.
            body.SetWrittenBackInPass(m_WriteBackPass);
            m_PendingPoseChanges.push_back(transform);
        }
    }
    // Tells what has gathered since the last kinematic body. It has to happen while m_InWriteBack
    // is still set, as these changes are part of the write-back.
    SendPendingPoseChanges();
    m_InWriteBack = false;
}

void PhysicsManager::SendPendingPoseChanges()
{
    // Each pending transform is read (its mark), told or not; a told one
    // walks its hierarchy, whose transforms, game objects and component
    // lists the last telling's order names (a window of a few transforms'
    // notes per pending one: those not told do not move the position).
    m_TellingOrder.Begin();
    const std::size_t count = m_PendingPoseChanges.size();
    for (std::size_t pending = 0; pending < count; ++pending)
    {
        // The bound keeps the index inside the list: of 20 transforms, number 7 loads number 19
        // ahead, and from number 8 on nothing is loaded.
        if (pending + kItemsAhead < count)
            __builtin_prefetch(m_PendingPoseChanges[pending + kItemsAhead]);
        m_TellingOrder.LoadAhead(kItemsAhead * kTellingNotes, 3 * kTellingNotes);
        m_PendingPoseChanges[pending]->SendPendingTransformChanged(&m_TellingOrder);
    }
    // WriteBackPoses can call this several times in one pass; emptying the list keeps a transform
    // from being told again by the next call.
    m_PendingPoseChanges.clear();
}

void PhysicsManager::DispatchRecords()
{
    // Stands until the method returns, so it covers every message sent below.
    ImmediateDestructionGuard guard;

    for (const TriggerRecord& record : m_TriggerQueue)
    {
        const MessageIdentifier& message = TriggerMessageFor(record.status);
        // The trigger's message goes to the game object of the collider itself, even if a body
        // carries it, while the other side prefers its body. Each side is handed the other's
        // collider.
        if (Orvex::GameObject* trigger = Receiver(nullptr, record.triggerCollider))
            trigger->SendMessageWithArgument(message, MessageData::FromPointer(kClassIDCollider, record.otherCollider));
        if (Orvex::GameObject* other = Receiver(record.otherRigidbody, record.otherCollider))
            other->SendMessageWithArgument(message, MessageData::FromPointer(kClassIDCollider, record.triggerCollider));
    }
    m_TriggerQueue.clear();

    static const struct
    {
        // The same bits as in kActorGroupFlags. A collision with 2 and 8 set, 10 in all, sends
        // enter to both sides and then stay to both sides.
        UInt32 bit;
        const MessageIdentifier* message;
    } kCollisionEvents[] = {{2, &kOnCollisionEnter}, {4, &kOnCollisionExit}, {8, &kOnCollisionStay}};
    m_DispatchOrder.Begin();
    const std::size_t collisionCount = m_CollisionQueue.size();
    for (std::size_t index = 0; index < collisionCount; ++index)
    {
        Collision& collision = m_CollisionQueue[index];
        m_DispatchOrder.LoadAhead(kItemsAhead * kDispatchNotes, kDispatchNotes);
        for (UInt8 side = 0; side < 2; ++side)
        {
            const Orvex::GameObject* receiver = Receiver(collision.rigidbody[side], collision.collider[side]);
            m_DispatchOrder.Note(collision.rigidbody[side]);
            m_DispatchOrder.NoteEnds(receiver);
            m_DispatchOrder.Note(receiver != nullptr ? receiver->GetComponentContainerInternal().data() : nullptr);
        }
        for (const auto& event : kCollisionEvents)
        {
            if ((collision.events & event.bit) == 0)
                continue;
            for (UInt8 side = 0; side < 2; ++side)
            {
                Orvex::GameObject* receiver = Receiver(collision.rigidbody[side], collision.collider[side]);
                if (receiver == nullptr)
                    continue;
                // Both receivers get the same Collision object, so the side is set anew before
                // each send. The pointer leads into m_CollisionQueue and holds only until the
                // queue is cleared below.
                collision.receiverSide = side;
                receiver->SendMessageWithArgument(*event.message,
                                                  MessageData::FromPointer(kCollisionParameter, &collision));
            }
        }
    }
    m_CollisionQueue.clear();

    for (const JointBreakRecord& record : m_JointBreakQueue)
    {
        // The record holds an ID and not a pointer: a joint destroyed since it broke resolves to
        // null and is skipped.
        Object* joint = Object::IDToPointer(record.joint);
        Orvex::Component* component = dynamic_cast<Orvex::Component*>(joint);
        if (component == nullptr)
            continue;
        if (component->GetGameObjectPtr() != nullptr && component->IsActive())
            component->GetGameObject().SendMessageWithArgument(kOnJointBreak, MessageData::FromFloat(record.impulse));
        // Looked up a second time because a handler of the message may have destroyed the joint,
        // and the pointer from before would then dangle. An inactive joint gets no message but is
        // destroyed all the same.
        component = dynamic_cast<Orvex::Component*>(Object::IDToPointer(record.joint));
        if (component != nullptr && component->GetGameObjectPtr() != nullptr && gDestroyImmediate != nullptr)
        {
            // The inside-callbacks state is lifted for this one call and set again for the
            // messages of the records that follow.
            SetInsidePhysicsCallbacks(false);
            gDestroyImmediate(component, false);
            SetInsidePhysicsCallbacks(true);
        }
    }
    m_JointBreakQueue.clear();
}

void PhysicsManager::ResetInterpolations()
{
    if (!HasKit())
        return;
    PhysicsSDK& kit = *gPhysicsSDK;
    for (RigidbodyInterpolationInfo& info : m_InterpolationList)
    {
        // Undoes what Interpolate drew: each awake body's Transform gets the kit's pose back. The
        // store is silent, as the kit has this pose already and nobody needs to answer it.
        NxActor* actor = info.body->GetActor();
        if (actor == nullptr || kit.isSleeping(actor))
            continue;
        Transform* transform = BodyTransform(*info.body);
        if (transform == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        kit.getGlobalPose(actor, position, rotation);
        transform->SetPositionAndRotationSilently(position, rotation);
        // The silent store leaves the caches alone; renderers read them.
        transform->ClearMatrixCacheRecursive();
    }
}

float PhysicsManager::InterpolationFactor(double currentTime, double fixedStepTime, float fixedDelta, float* dt)
{
    // Subtracted as doubles and narrowed afterwards, so that small differences survive when the
    // game has run for long. With 1.03, 1.02 and a step of 0.02 the factor is 0.01 / 0.02 = 0.5.
    // An elapsed 0.03 gives a factor of 1, while dt stays at the full 0.03. The step must be
    // greater than 0.
    const float elapsed = float(currentTime - fixedStepTime);
    if (dt != nullptr)
        *dt = elapsed;
    return std::clamp(elapsed / fixedDelta, 0.0F, 1.0F);
}

void PhysicsManager::Interpolate()
{
    if (!HasKit())
        return;
    const TimeManager* time = GetTimeManagerIfExists();
    if (time == nullptr)
        return;
    PhysicsSDK& kit = *gPhysicsSDK;
    // The poses written below are for drawing only; the colliders must not take them into the kit.
    // The early returns stand above this line, so the messages are always switched on again.
    SetColliderTransformMessagesEnabled(false);
    float dt = 0.0F;
    const float t =
        InterpolationFactor(time->GetCurTime(), time->GetFixedTime().m_CurFrameTime, time->GetFixedDeltaTime(), &dt);
    for (RigidbodyInterpolationInfo& info : m_InterpolationList)
    {
        NxActor* actor = info.body->GetActor();
        // A teleported body is left where it was put until FixedUpdate clears the mark; blending
        // from its previous pose would draw it sliding across the gap.
        if (info.teleported != 0 || actor == nullptr || kit.isSleeping(actor))
            continue;
        Transform* transform = BodyTransform(*info.body);
        if (transform == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        kit.getGlobalPose(actor, position, rotation);
        if (info.body->GetInterpolation() == 1)
        {
            // Runs from the pose before the last step (t = 0) to the current one (t = 1): from x =
            // 0 to x = 4, t = 0.25 draws x = 1. What is drawn therefore trails the simulation by
            // up to one step.
            transform->SetPositionAndRotation(t * position + (1.0F - t) * info.previousPosition,
                                              Slerp(info.previousRotation, rotation, t));
        }
        else if (info.body->GetInterpolation() == 2)
        {
            const Vector3f omega = kit.getAngularVelocity(actor);
            const float speed = Magnitude(omega);
            Quaternionf turn = Quaternionf::identity;
            // The axis is omega / speed, which has no meaning near zero speed, so the turn then
            // stays the identity. Otherwise 2 rad/s over a dt of 0.01 turns the body by 0.02 rad.
            if (speed > kMinExtrapolatedAngularSpeed)
                turn = AxisAngleToQuaternion(omega / speed, speed * dt);
            // Uses dt in seconds, not the factor t, because velocities are per second: 5 units/s
            // over 0.01 s moves the body by 0.05. The turn stands on the left, so it is applied
            // after the body's own rotation, about a world axis.
            transform->SetPositionAndRotation(position + kit.getLinearVelocity(actor) * dt, turn * rotation);
        }
    }
    SetColliderTransformMessagesEnabled(true);
}

void PhysicsManager::UpdateWhilePaused()
{
    if (!HasKit())
        return;
    // A step of no time. No pose is written back and no message is sent here, so a record queued
    // by this step waits for the next FixedUpdate.
    gPhysicsSDK->simulate(gMainScene, 0.0F);
    gPhysicsSDK->flushStream(gMainScene);
    gPhysicsSDK->fetchResults(gMainScene, true);
}

float RaycastDistanceForKit(float distance)
{
    // Infinity becomes the largest finite float, which keeps it out of the kit's arithmetic; other
    // distances pass unchanged.
    return distance == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : distance;
}

RaycastHit RaycastHitFromKit(const NxRaycastHit& hit)
{
    RaycastHit record;
    record.point = hit.worldImpact;
    record.normal = hit.worldNormal;
    record.faceID = hit.faceID;
    record.distance = hit.distance;
    record.uv = Vector2f(hit.u, hit.v);
    // The shape's user data is cast unchecked, so every shape a ray can hit must carry its
    // Collider there. The kit must exist: the ray methods below check that before they come here.
    record.collider = static_cast<Collider*>(GetPhysicsSDK()->getShapeUserData(hit.shape));
    return record;
}

NxRay RaycastRayForKit(const Ray& ray)
{
    NxRay kitRay;
    kitRay.orig = ray.GetOrigin();
    kitRay.dir = ray.GetDirection();
    return kitRay;
}

namespace
{
// Appends each reported hit to the RaycastAll vector.
class RaycastCollector : public NxUserRaycastReport
{
public:
    explicit RaycastCollector(std::vector<RaycastHit>& hits) : m_Hits(hits) {}
    bool ReportHit(const NxRaycastHit& hit) override
    {
        m_Hits.push_back(RaycastHitFromKit(hit));
        // True asks for the next hit; false would end the collection early.
        return true;
    }

private:
    // A reference to the caller's list, which must outlive the collector.
    std::vector<RaycastHit>& m_Hits;
};
} // namespace

bool PhysicsManager::RaycastAny(const Ray& ray, float distance, int layerMask)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    if (kit == nullptr)
        return false;
    // The mask is converted bit for bit, so -1 selects all 32 layers.
    return kit->raycastAnyShape(GetPhysicsScene(), RaycastRayForKit(ray), UInt32(layerMask),
                                RaycastDistanceForKit(distance));
}

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    if (kit == nullptr)
        return false;
    NxRaycastHit kitHit;
    // On a miss the method returns before it writes hit, so the caller's record keeps its former
    // content.
    if (kit->raycastClosestShape(GetPhysicsScene(), RaycastRayForKit(ray), kitHit, UInt32(layerMask),
                                 RaycastDistanceForKit(distance)) == nullptr)
        return false;
    hit = RaycastHitFromKit(kitHit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float distance, int layerMask)
{
    // One list shared by all calls: the returned reference shows the hits of the latest call, so a
    // caller that casts again while reading must copy it first, and two threads must not call this
    // at once. The hits stay in the order the kit reported them. Without a kit the list is empty.
    static std::vector<RaycastHit> hits;
    hits.clear();
    if (PhysicsSDK* kit = GetPhysicsSDK())
    {
        RaycastCollector collector(hits);
        kit->raycastAllShapes(GetPhysicsScene(), RaycastRayForKit(ray), collector, UInt32(layerMask),
                              RaycastDistanceForKit(distance));
    }
    return hits;
}
