#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/RigidbodyInterpolationInfo.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/LoadAheadOrder.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

class PhysicsSDK;
class Ray;
class Rigidbody;
class Transform;
struct NxScene;
struct NxControllerManager;

// The physic-material asset the settings refer to. The engine has no such
// class: references to it are kept in the stored form and resolve to nothing.
class PhysicMaterial
{
public:
    static constexpr ClassID GetClassIDStatic() { return ClassID(134); }
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
};

// The physics world's settings manager (manager slot 10, read from
// "mainData"). The kit itself (SDK, the main scene, the never-simulated
// scene of inactive bodies, the cloth scene table) is process-wide: made by
// InitializePhysics before any manager exists and released by
// CleanupPhysics after the last one is gone. Five settings live only in the
// kit's parameters; without the kit their setters do nothing and their
// getters answer the kit's start values (the minimum penetration 1.0). Every
// operation that needs the kit does nothing without it. Main thread only.
class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, kClassIDPhysicsManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // With the kit: parameters 1 = 0.01, 8 = 1, 73 = 0.01, the default
    // material, this manager's report objects on the main scene (replacing
    // any other manager's) and the list of collider classes. A manager made
    // by the loading thread does this in its first AfterLoad.
    PhysicsManager(MemLabel label, ObjectCreationMode mode);
    // Takes its report objects off the main scene when they are still there
    // (the manager of slot 10, when another, gets its own back).
    ~PhysicsManager() override;

    // Object. AfterLoad applies gravity and the layer matrix to the main
    // scene, and the default material when slot 10 holds this manager.
    void AfterLoad(AfterLoadMode mode) override;
    // Gravity, a 32-row matrix (rows present stay), solver count 6,
    // parameter 1 = 0.01.
    void Reset() override;

    // GameManager
    // Replaces an empty main scene after a level's objects were destroyed;
    // a scene still holding an actor, a static shape or a joint stays.
    void ResetScene() override;
    // Smooths the cloth frame time and runs the cloth pass.
    void UpdateCloth() override;
    Vector3f GetGravity() const override { return m_Gravity; }
    // One fixed step: the interpolation entries take the poses before it,
    // the main scene advances by the fixed delta time, the awake bodies'
    // poses go into their Transforms over the depth lists (parents first,
    // collider transform messages off meanwhile), then the step's trigger,
    // collision and joint-break records are delivered with immediate
    // destruction refused. The queues are empty when it returns.
    void FixedUpdate() override;
    // The awake interpolated bodies' Transforms back to their physics poses,
    // without messages (the matrix caches of each subtree are cleared).
    void ResetInterpolations() override;
    // Smooths (mode 1) or extrapolates (mode 2) the Transforms of the
    // interpolated bodies that are awake and not teleported, by the time
    // since the last fixed step.
    void Interpolate() override;
    // The paused step: simulate by 0 (bounds of moved objects up to date);
    // nothing is written back, reported or delivered.
    void UpdateWhilePaused() override;
    // Whether the ray meets any collider of the main scene on a layer of
    // layerMask within distance (+infinity: the largest float).
    bool RaycastAny(const Ray& ray, float distance, int layerMask) override;
    // Once a frame after Update and the animations: the controller manager
    // updates, then each live character controller's Transform is placed
    // so that its centre lands on the controller's position (the
    // controllers do not hear of it). Nothing without the kit.
    void UpdateCharacterControllers() override;

    // Ray queries over the main scene's colliders on the layers of layerMask,
    // static and dynamic; triggers whose shape hides from rays are skipped.
    // A distance of +infinity is passed as the largest float, 3.4028235e38;
    // 0 or below finds nothing. Without the kit nothing is found.
    // The closest hit.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask);
    // Every collider hit, once, in the kit's order (not sorted by distance).
    // One process-wide vector, emptied at each call: valid until the next.
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int layerMask);

    // Sets the main scene's gravity too when the kit exists.
    void SetGravity(const Vector3f& gravity);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    bool GetColliderTransformMessagesEnabled() const { return m_ColliderTransformMessagesEnabled; }
    // Switches OnTransformChanged for every collider class, and stores the
    // flag rigid bodies read: off while physics itself writes transforms.
    void SetColliderTransformMessagesEnabled(bool enabled);
    // Kept in [1, 100]; unchanged without the kit.
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }

    // The kit-held settings (parameters 4 negated, 2 and 3 squared, 7, 1).
    void SetBounceThreshold(float threshold);
    float GetBounceThreshold() const;
    void SetSleepVelocity(float velocity);
    float GetSleepVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMinPenetrationForPenalty(float penetration);
    float GetMinPenetrationForPenalty() const;

    // Bit j of row i: layers i and j collide. The stored rows, as read.
    const std::vector<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void SetLayerCollisionMatrix(const std::vector<UInt32>& matrix) { m_LayerCollisionMatrix = matrix; }
    // The upper triangle into the main scene's group table; rows the stored
    // matrix lacks count as all ones, rows past 32 are ignored.
    void ApplyLayerCollisionMatrix();
    // Material 0 of the main scene from the default material (friction 0.6
    // while no physic-material class exists).
    void ApplyDefaultMaterial();

    // Replaces the main scene's report objects with ones bound to this
    // manager's queues.
    void SetupReportObjects();
    // Takes the report objects off the main scene and deletes them.
    static void ReleaseReportObjects();

    float GetClothFrameTime() const { return m_ClothFrameTime; }
    const std::vector<ClassID>& GetColliderClasses() const { return m_ColliderClasses; }
    TriggerQueue& GetTriggerQueue() { return m_TriggerQueue; }
    CollisionQueue& GetCollisionQueue() { return m_CollisionQueue; }
    JointBreakQueue& GetJointBreakQueue() { return m_JointBreakQueue; }

    // Depth lists: list d holds the main scene's bodies whose transform has
    // d ancestors; 63 and deeper share list 63 (logged, each time).
    static const int kDepthListCount = 64;
    typedef List<ListNode<Rigidbody>> RigidbodyList;
    void AddRigidbodyToDepthList(int depth, ListNode<Rigidbody>& node);
    RigidbodyList& GetDepthList(int depth) { return m_DepthLists[std::size_t(depth)]; }
    List<RigidbodyInterpolationInfo>& GetInterpolationList() { return m_InterpolationList; }
    // The running write-back pass (counted from 1), 0 outside one (see
    // Rigidbody::SetWrittenBackInPass).
    UInt32 GetWriteBackPass() const { return m_InWriteBack ? m_WriteBackPass : 0; }

    static void RegisterClass();

    // Interpolate's blend factor for a frame time and the last fixed step's
    // time (seconds): the difference taken in double, then divided by the
    // fixed delta and clamped to [0, 1]. Also answers the unclamped dt.
    static float InterpolationFactor(double currentTime, double fixedStepTime, float fixedDelta, float* dt = nullptr);

private:
    void SetUpWithKit();
    void WriteBackPoses();
    // Tells the transforms WriteBackPoses wrote since the last call.
    void SendPendingPoseChanges();
    void DispatchRecords();
    // One of the five kit-held settings: its field name and accessors.
    struct KitSetting
    {
        const char* name;
        float (PhysicsManager::*get)() const;
        void (PhysicsManager::*set)(float);
    };
    static const KitSetting kKitSettings[5];
    template <class TransferFunction> void TransferKitSetting(TransferFunction& transfer, std::size_t index);
    void ApplyPendingSettings();

    Vector3f m_Gravity = Vector3f(0.0F, -9.81F, 0.0F);
    bool m_RaycastsHitTriggers = true;
    bool m_ColliderTransformMessagesEnabled = true;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    // The last resolution of m_DefaultMaterial.
    Object* m_CachedDefaultMaterial = nullptr;
    TriggerQueue m_TriggerQueue;
    CollisionQueue m_CollisionQueue;
    JointBreakQueue m_JointBreakQueue;
    int m_SolverIterationCount = 6;
    std::vector<ClassID> m_ColliderClasses;
    float m_ClothFrameTime = 0.0F;
    std::vector<UInt32> m_LayerCollisionMatrix;
    bool m_KitSetUpPending = false;
    // The five kit-held settings as the loading thread read them, in field
    // order, for the main thread to set when the manager wakes.
    std::array<std::optional<float>, 5> m_PendingSettings;
    std::array<RigidbodyList, kDepthListCount> m_DepthLists;
    List<RigidbodyInterpolationInfo> m_InterpolationList;
    // The write-back's written transforms, parents first (kept between steps
    // for its capacity).
    std::vector<Transform*> m_PendingPoseChanges;
    // What the write-back, the telling of its transforms and the dispatch of
    // collision records read, pass after pass, for loading ahead.
    LoadAheadOrder m_WriteBackOrder;
    LoadAheadOrder m_TellingOrder;
    LoadAheadOrder m_DispatchOrder;
    UInt32 m_WriteBackPass = 0;
    bool m_InWriteBack = false;
};

// The class callbacks of PhysicsManager: start and stop the kit. Nothing in
// CleanupPhysics reaches a manager object (the managers are gone by then).
void InitializePhysics();
void CleanupPhysics();

// The actor group for a game object's supported messages: 2 when a script
// wants OnCollisionStay, 1 for OnCollisionEnter or OnCollisionExit, else 0.
int ActorGroupForSupportedMessages(int mask);

// How the joint-break dispatch destroys a broken joint's component at once
// (the game-object utility's DestroyObjectImmediate, which lives above this
// library). Installed by the player's start-up; null: broken joints get
// their message and are not destroyed.
typedef void (*PhysicsDestroyImmediateFunction)(Object* object, bool force);
void SetPhysicsDestroyImmediateFunction(PhysicsDestroyImmediateFunction function);

// The ray and distance a ray query hands to the kit: +infinity as the
// largest float, every other distance as it is.
NxRay RaycastRayForKit(const Ray& ray);
float RaycastDistanceForKit(float distance);
// A kit hit as the engine's record (the collider is the shape's user data).
RaycastHit RaycastHitFromKit(const NxRaycastHit& hit);

// The manager of slot 10.
PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerIfExists();
// The kit, or null when it is not running.
PhysicsSDK* GetPhysicsSDK();
// The character controllers' manager; null without the kit.
NxControllerManager* GetControllerManager();
// The main scene and the scene of inactive bodies; null without the kit.
NxScene* GetPhysicsScene();
NxScene* GetInactivePhysicsScene();
// The cloth scene slots (every one empty while no cloth exists), and how
// many a scene gets: 1 for one processor or fewer, else four per processor,
// at most 32.
const std::vector<NxScene*>& GetClothScenes();
int ClothSceneSlotCount(int processorCount);

// In field order.
inline const PhysicsManager::KitSetting PhysicsManager::kKitSettings[5] = {
    {"m_BounceThreshold", &PhysicsManager::GetBounceThreshold, &PhysicsManager::SetBounceThreshold},
    {"m_SleepVelocity", &PhysicsManager::GetSleepVelocity, &PhysicsManager::SetSleepVelocity},
    {"m_SleepAngularVelocity", &PhysicsManager::GetSleepAngularVelocity, &PhysicsManager::SetSleepAngularVelocity},
    {"m_MaxAngularVelocity", &PhysicsManager::GetMaxAngularVelocity, &PhysicsManager::SetMaxAngularVelocity},
    {"m_MinPenetrationForPenalty", &PhysicsManager::GetMinPenetrationForPenalty,
     &PhysicsManager::SetMinPenetrationForPenalty},
};

template <class TransferFunction> void PhysicsManager::TransferKitSetting(TransferFunction& transfer, std::size_t index)
{
    const KitSetting& setting = kKitSettings[index];
    // The kit is the main thread's: the loading thread neither reads nor
    // sets it, and keeps what it reads for AfterLoad. A field the data lacks
    // leaves the quiet NaN in place and sets nothing (a stored NaN, which
    // the kit would refuse, likewise).
    if (transfer.IsReading() && (transfer.GetFlags() & kThreadedSerialization) != 0)
    {
        float value = std::numeric_limits<float>::quiet_NaN();
        transfer.Transfer(value, setting.name);
        if (!std::isnan(value))
            m_PendingSettings[index] = value;
        return;
    }
    // Written from the getter; read values are set at once, in field order.
    float value = (this->*setting.get)();
    transfer.Transfer(value, setting.name);
    if (transfer.IsReading())
        (this->*setting.set)(value);
}

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kDebugPropertyMask);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kDebugPropertyMask);
    for (std::size_t index = 0; index < std::size(kKitSettings); ++index)
        TransferKitSetting(transfer, index);
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
}
