/*
 * Runs the physics kit on Bullet, with one discrete dynamics world per scene. The pair filter and
 * the process-wide callbacks apply the kit's groups and combine rules inside Bullet. simulate cuts
 * the time into substeps: owed velocities go in, the world steps, and the solver notes which
 * actors were awake, which is the list that damping and the spin limit then work through. Setters
 * refuse values that are not finite and keep the old state. Values that bodies or worlds hold as
 * copies are pushed out again when they change.
 */
#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BulletPhysicsSDKObjects.h"
#include "Runtime/Dynamics/ErrorStream.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Utilities/Format.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The Bullet kit: the SDK, its parameters, scenes and their materials, group
// tables and report objects, and the step.

using namespace BulletKit;

namespace
{
// True when at least one group in the first mask collides with at least one in the second. This is
// the coarse test for whole actors; single shapes are tested again by ShapesMeet.
bool GroupsMeet(const NxScene& scene, UInt32 groupsA, UInt32 groupsB)
{
    // Visits only the set bits, lowest first: for 0b101 it tests group 0, clears that bit, then
    // tests group 2. An empty mask meets nothing.
    for (UInt32 rest = groupsA; rest != 0; rest &= rest - 1)
    {
        const int group = __builtin_ctz(rest);
        if ((scene.groupCollision[group] & groupsB) != 0)
            return true;
    }
    return false;
}

// The group of a kit shape (its user index), or -1 for shapes of other
// Bullet users and for a compound itself.
int ShapeGroup(const btCollisionShape* shape)
{
    // The user index means a group only when the second index carries the kit's tag; other Bullet
    // code may use it for its own purposes.
    if (shape->getUserIndex2() != kKitObjectTag)
        return -1;
    return shape->getUserIndex();
}

// The compound child hooks: each child by its own group.
bool ShapesMeet(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const int group0 = ShapeGroup(shape0);
    const int group1 = ShapeGroup(shape1);
    // A compound has no single group, so it passes here and its children are decided one by one.
    if (group0 < 0 || group1 < 0)
        return true;
    const NxShape* kitShape = static_cast<const NxShape*>(shape0->getUserPointer());
    // Reads only the row of the first group, which is enough because setGroupCollisionFlag keeps
    // the table symmetric. The scene comes from the first shape, as both shapes of a pair are in
    // the same world.
    return (kitShape->actor->scene->groupCollision[group0] >> group1 & 1u) != 0;
}

// Equal values stay as they are; different ones meet at their average.
// Objects of other Bullet users combine as Bullet does.
btScalar CombineFriction(const btCollisionObject* body0, const btCollisionObject* body1)
{
    if (KitActor(body0) == nullptr || KitActor(body1) == nullptr)
        return btManifoldResult::calculateCombinedFriction(body0, body1);
    const btScalar a = body0->getFriction();
    const btScalar b = body1->getFriction();
    // For example, 0.4 against 0.8 gives 0.6, where Bullet's own rule would multiply them.
    return a == b ? a : (a + b) * btScalar(0.5);
}

btScalar CombineRestitution(const btCollisionObject* body0, const btCollisionObject* body1)
{
    if (KitActor(body0) == nullptr || KitActor(body1) == nullptr)
        return btManifoldResult::calculateCombinedRestitution(body0, body1);
    const btScalar a = body0->getRestitution();
    const btScalar b = body1->getRestitution();
    return a == b ? a : (a + b) * btScalar(0.5);
}

void InstallProcessHooks()
{
    // These are globals of the Bullet library, so they act on every world in the process. That is
    // why each hook has to cope with objects that are not the kit's.
    gCompoundChildShapePairCallback = &ShapesMeet;
    gCompoundCompoundChildShapePairCallback = &ShapesMeet;
    gCalculateCombinedFrictionCallback = &CombineFriction;
    gCalculateCombinedRestitutionCallback = &CombineRestitution;
}

// The scene's solver: Bullet's, noting the actors of the awake islands it is
// handed (every body awake after the step goes through it once), and when
// one of them was not awake in the substep before.
class IslandNotingSolver : public btSequentialImpulseConstraintSolver
{
public:
    explicit IslandNotingSolver(NxScene& scene) : m_Scene(scene) {}

    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override
    {
        for (int index = 0; index < numBodies; ++index)
        {
            NxActor* actor = const_cast<NxActor*>(KitActor(bodies[index]));
            // Skips objects of other Bullet users, objects that are not the actor's main body, and
            // sleeping bodies, so that the awake list holds only bodies whose velocities the
            // step's end may change.
            if (actor == nullptr || actor->body != bodies[index] || !bodies[index]->isActive())
                continue;
            // simulate raises the substep counter before stepping. In substep 7 an actor last
            // noted in 6 has stayed awake, while one last noted in 5 has just woken and sets the
            // flag.
            if (actor->awakeSubstep + 1 != m_Scene.substep)
                m_Scene.newlyAwake = true;
            actor->awakeSubstep = m_Scene.substep;
            m_Scene.awakeActors.push_back(actor);
        }
        // Noting comes first and changes nothing in the arguments, so the solving itself is
        // Bullet's own.
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                               numConstraints, info, debugDrawer, dispatcher);
    }

private:
    NxScene& m_Scene;
};

// Velocity changes owed to the step and the step's own additions of this
// kit: damping as clamp(1 - d x dt, 0, 1) and the maximum angular speed.
void ApplyPendingVelocities(NxActor& actor, btScalar step)
{
    btRigidBody& body = *actor.body;
    // A rate is an acceleration and is scaled by the step; a delta is a velocity change taken
    // whole. A rate of 10 over 0.02 s plus a delta of 1 adds 1.2.
    const btVector3 linear = actor.pendingLinearRate * step + actor.pendingLinearDelta;
    const btVector3 angular = actor.pendingAngularRate * step + actor.pendingAngularDelta;
    // The body's factor masks the change per axis, so an axis with factor 0 gains no velocity from
    // it.
    if (!linear.isZero())
        body.setLinearVelocity(body.getLinearVelocity() + linear * body.getLinearFactor());
    if (!angular.isZero())
        body.setAngularVelocity(body.getAngularVelocity() + angular * body.getAngularFactor());
    // Cleared once applied, or the next substep would add the same change again.
    actor.pendingLinearRate.setZero();
    actor.pendingLinearDelta.setZero();
    actor.pendingAngularRate.setZero();
    actor.pendingAngularDelta.setZero();
}

// The changes owed to the actors that have some; an actor that does not
// move (kinematic now) keeps its own until it moves again.
void ApplyPendingVelocities(NxScene& scene, btScalar step)
{
    // Compacts the list in place: kept never passes the read position, so no unread entry is
    // overwritten. Actors that stay keep pendingQueued set, matching their place in the list.
    std::size_t kept = 0;
    for (NxActor* actor : scene.pendingActors)
    {
        if (!IsMoving(*actor))
        {
            scene.pendingActors[kept++] = actor;
            continue;
        }
        ApplyPendingVelocities(*actor, step);
        actor->pendingQueued = false;
    }
    scene.pendingActors.resize(kept);
}

btScalar DampingFactor(float damping, btScalar step)
{
    // Damping 0.5 over a step of 0.02 gives 0.99. Damping 100 over the same step would give -1,
    // and the lower clamp turns that into a full stop instead of a reversed velocity.
    return std::clamp(btScalar(1) - btScalar(damping) * step, btScalar(0), btScalar(1));
}

// Damps both velocities of one body and then limits its spin. The limit is applied after damping,
// so a spin that damping already brings under the maximum is not scaled again.
void FinishStep(NxActor& actor, btScalar step, float maxAngularVelocity)
{
    btRigidBody& body = *actor.body;
    if (!body.isActive())
        return;
    // A factor of 1 leaves a velocity as it is: no store.
    const btScalar linearFactor = DampingFactor(actor.linearDamping, step);
    if (linearFactor != btScalar(1))
        body.setLinearVelocity(body.getLinearVelocity() * linearFactor);
    const btScalar angularFactor = DampingFactor(actor.angularDamping, step);
    btVector3 angular = body.getAngularVelocity();
    if (angularFactor != btScalar(1))
        angular *= angularFactor;
    const btScalar speed = angular.length();
    // Scaling keeps the axis of rotation: a speed of 200 under a limit of 100 is multiplied by
    // 0.5. The test against 0 keeps a body at rest out of the division.
    if (speed > maxAngularVelocity && speed > 0)
        angular *= btScalar(maxAngularVelocity) / speed;
    else if (angularFactor == btScalar(1))
        return;
    body.setAngularVelocity(angular);
}

// The end of a step reads each awake actor and its body's velocities: the
// actors eight ahead, their bodies four ahead.
[[gnu::always_inline]] inline void LoadAwakeActorAhead(const std::vector<NxActor*>& awake, std::size_t index)
{
    // The actor is fetched earlier than its body because the body pointer is read from the actor.
    // By the time an entry is four ahead, its actor was requested four iterations before. Both
    // bounds checks are needed near the end of the list.
    if (index + 8 < awake.size())
        __builtin_prefetch(awake[index + 8]);
    if (index + 4 < awake.size())
    {
        const btRigidBody* body = awake[index + 4]->body;
        __builtin_prefetch(&body->getLinearVelocity());
        __builtin_prefetch(&body->getAngularVelocity());
    }
}

// Pairs of parameter id and starting value, used until setParameter stores another. The ids are
// held as floats and cast back to int for the comparison. The two sleep values are squared speeds,
// and the bounce threshold is negative here but handed to Bullet with its sign turned.
const float kStartParameters[][2] = {
    {kNxParamMinPenetration, 0.0F},
    {kNxParamSleepVelocitySquared, 0.64F},
    {kNxParamSleepAngularVelocitySquared, 1.0F},
    {kNxParamBounceThreshold, -0.2F},
    {kNxParamMaxAngularVelocity, 100.0F},
};

// Returns the index of the new material, or 0, the default material's index, when the table is
// full.
NxMaterialIndex InsertMaterial(NxScene& scene, const NxMaterialDesc& desc)
{
    // Slot 0 is the default and is never given out. The lowest released slot is reused before the
    // table grows, so with 1 and 3 in use the next material becomes 2.
    std::size_t index = 1;
    while (index < scene.materials.size() && scene.materials[index].used)
        ++index;
    if (index >= 0xFFFF)
        return 0;
    // Growing the vector can move its elements, so a pointer to a slot must not be held across
    // this call.
    if (index == scene.materials.size())
        scene.materials.emplace_back();
    scene.materials[index].used = true;
    scene.materials[index].desc = desc;
    return NxMaterialIndex(index);
}

bool IsFiniteMaterial(const NxMaterialDesc& desc)
{
    return IsFinite(desc.dynamicFriction) && IsFinite(desc.staticFriction) && IsFinite(desc.restitution) &&
           IsFinite(desc.dynamicFrictionV) && IsFinite(desc.staticFrictionV) && IsFinite(desc.dirOfAnisotropy);
}
} // namespace

// Decides whether two broadphase proxies may form a pair at all. A pair with an object that is not
// the kit's falls back to Bullet's usual group and mask test in both directions.
bool BulletKit::ActorPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const NxActor* a = KitActor(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const NxActor* b = KitActor(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (a == nullptr || b == nullptr)
        return (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
               (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    // Two objects of one actor never pair, and the disable flag on either side is enough to drop
    // the pair.
    if (a == b || ((a->actorFlags | b->actorFlags) & kNxActorDisableCollision) != 0)
        return false;
    if (!GroupsMeet(m_Scene, a->groupMask, b->groupMask))
        return false;
    if (IsMoving(*a) || IsMoving(*b))
        return true;
    // Neither actor moves by itself here, so there is no contact to solve. The pair is still
    // needed for trigger reports, as when a kinematic actor is carried into a static trigger. Two
    // static actors cannot change their overlap and are dropped.
    return (a->hasTrigger || b->hasTrigger) && (a->dynamic || b->dynamic);
}

BulletPhysicsSDK::BulletPhysicsSDK(UInt32, const NxPhysicsSDKDesc& desc) : m_Desc(desc)
{
    NovodexAllocator::Install();
    static std::once_flag hooksInstalled;
    // The hooks are shared by the process, so further SDK objects, even ones made on other
    // threads, must not write them again.
    std::call_once(hooksInstalled, &InstallProcessHooks);
    // Bodies sleep after this long below their sleep speeds; a wake-up with
    // a counter starts the body's own deactivation time that much short.
    gDeactivationTime = kWakeCounter;
}

BulletPhysicsSDK::~BulletPhysicsSDK()
{
    // Managers go before scenes because a controller refers to an actor that its scene owns. Both
    // loops end only because each release takes its entry out of the list.
    while (!m_ControllerManagers.empty())
        releaseControllerManager(m_ControllerManagers.back());
    while (!m_Scenes.empty())
        releaseScene(m_Scenes.back());
}

PhysicsSDK* BulletPhysicsSDK::Create(UInt32 version, const NxPhysicsSDKDesc& desc)
{
    return OrvexNew<BulletPhysicsSDK>(kMemPhysics, version, desc);
}

float BulletPhysicsSDK::GetStartParameter(int parameter)
{
    // An id without an entry reads as 0.
    for (const float* entry : kStartParameters)
        if (int(entry[0]) == parameter)
            return entry[1];
    return 0.0F;
}

void BulletPhysicsSDK::release()
{
    // The object frees itself, with the same memory label Create used; the pointer is dead after
    // this call.
    OrvexDelete(this, kMemPhysics);
}

bool BulletPhysicsSDK::NxInitCooking()
{
    // Cooking (PhysicsMeshCooking) needs no preparation.
    return true;
}

void BulletPhysicsSDK::setParameter(int parameter, float value)
{
    if (!IsFinite(value))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a parameter value that is not a finite number.");
        return;
    }
    // Only parameters that were set are stored, each id once. getParameter falls back to the start
    // values for the rest, so the list may stay empty.
    std::vector<std::pair<int, float>>::iterator found =
        std::find_if(m_Parameters.begin(), m_Parameters.end(),
                     [parameter](const std::pair<int, float>& entry) { return entry.first == parameter; });
    if (found == m_Parameters.end())
        m_Parameters.emplace_back(parameter, value);
    else
        found->second = value;
    // The new value is already stored here, which matters because ApplySleepThresholds reads both
    // thresholds back through getParameter.
    if (parameter == kNxParamSleepVelocitySquared || parameter == kNxParamSleepAngularVelocitySquared)
        ApplySleepThresholds();
    // Each world holds its own copy, which must follow. A kit value of -0.2 becomes a Bullet
    // threshold of 0.2.
    if (parameter == kNxParamBounceThreshold)
        for (NxScene* scene : m_Scenes)
            scene->world->getSolverInfo().m_restitutionVelocityThreshold = -value;
}

float BulletPhysicsSDK::getParameter(int parameter) const
{
    for (const std::pair<int, float>& entry : m_Parameters)
        if (entry.first == parameter)
            return entry.second;
    return GetStartParameter(parameter);
}

void BulletPhysicsSDK::ApplySleepThresholds()
{
    // The kit stores squared speeds and Bullet takes plain ones, so 0.64 becomes 0.8. A negative
    // value is raised to 0 first, as its square root would be NaN.
    const float linear = std::sqrt(std::max(0.0F, getParameter(kNxParamSleepVelocitySquared)));
    const float angular = std::sqrt(std::max(0.0F, getParameter(kNxParamSleepAngularVelocitySquared)));
    for (NxScene* scene : m_Scenes)
        for (NxActor* actor : scene->actors)
            if (actor->dynamic)
                actor->body->setSleepingThresholds(linear, angular);
}

NxScene* BulletPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    // Builds the Bullet objects in order of dependence: the dispatcher takes its pools from the
    // configuration, and the world takes the other four. The world does not own them, so
    // releaseScene has to delete each one.
    NxScene* scene = OrvexNew<NxScene>(kMemPhysics);
    scene->sdk = this;
    scene->flags = desc.flags;
    // Bullet links every element of its contact and pair pools when it
    // builds them, so their size is paid in touched pages at each scene's
    // creation; a scene that outgrows them takes further blocks from the
    // physics allocator. The sizes cover a level of this game.
    btDefaultCollisionConstructionInfo poolSizes;
    poolSizes.m_defaultMaxPersistentManifoldPoolSize = 256;
    poolSizes.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    scene->configuration = new btDefaultCollisionConfiguration(poolSizes);
    scene->dispatcher = MakeManifoldListingDispatcher(scene->configuration);
    scene->broadphase = new btDbvtBroadphase();
    scene->solver = new IslandNotingSolver(*scene);
    scene->world =
        new btDiscreteDynamicsWorld(scene->dispatcher, scene->broadphase, scene->solver, scene->configuration);
    scene->world->setGravity(scene->gravity);
    // Scenes made after a setParameter call must start with the current value, not the initial
    // one.
    scene->world->getSolverInfo().m_restitutionVelocityThreshold = -getParameter(kNxParamBounceThreshold);
    // Objects move only through a step (which refreshes the active ones) or
    // a set (which refreshes the object at once).
    scene->world->setForceUpdateAllAabbs(false);
    scene->filter = OrvexNew<ActorPairFilter>(kMemPhysics, *scene);
    // Set while the world is still empty, so that no pair can form without passing the kit's
    // filter.
    scene->world->getPairCache()->setOverlapFilterCallback(scene->filter);
    // All bits set: every group collides with every other until a flag is cleared.
    std::fill(std::begin(scene->groupCollision), std::end(scene->groupCollision), 0xFFFFFFFFu);
    // Slot 0 exists from the start and stays used, so a material index of 0 can be resolved in
    // every scene.
    scene->materials.resize(1);
    scene->materials[0].used = true;
    m_Scenes.push_back(scene);
    return scene;
}

void BulletPhysicsSDK::releaseScene(NxScene* scene)
{
    if (scene == nullptr)
        return;
    // A controller's actor dies with its scene: the controller goes first.
    for (NxControllerManager* manager : m_ControllerManagers)
        for (NxController* controller : std::vector<NxController*>(manager->controllers))
            if (controller->actor->scene == scene)
                releaseController(manager, controller);
    // Taken from the back until empty, so each release must remove its entry from the list. Actors
    // and joints go while the world and its parts still exist.
    while (!scene->actors.empty())
        releaseActor(scene->actors.back());
    while (!scene->joints.empty())
        releaseJoint(scene->joints.back());
    // The world goes first because its destructor still uses the broadphase and dispatcher. The
    // dispatcher returns its memory to pools in the configuration, so the configuration goes last
    // of the Bullet objects. The filter outlives the broadphase whose pair cache points to it.
    delete scene->world;
    delete scene->solver;
    delete scene->broadphase;
    delete scene->dispatcher;
    delete scene->configuration;
    OrvexDelete(scene->filter, kMemPhysics);
    m_Scenes.erase(std::remove(m_Scenes.begin(), m_Scenes.end(), scene), m_Scenes.end());
    OrvexDelete(scene, kMemPhysics);
}

void BulletPhysicsSDK::setGravity(NxScene* scene, const Vector3f& gravity)
{
    if (!IsFinite(gravity))
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a gravity that is not a finite number; the scene keeps its gravity.");
        return;
    }
    // Stored on the scene as well, since getGravity answers from here.
    scene->gravity = ToBullet(gravity);
    // The world's own setter reaches only the bodies active right now; every
    // body keeps a copy.
    scene->world->setGravity(scene->gravity);
    for (NxActor* actor : scene->actors)
        ApplyGravity(*actor);
}

Vector3f BulletPhysicsSDK::getGravity(NxScene* scene) const
{
    return FromBullet(scene->gravity);
}

void BulletPhysicsSDK::setTiming(NxScene* scene, float maxTimestep, UInt32 maxIterations, int method)
{
    // The iteration count divides the elapsed time in simulate, so 0 cannot be allowed. On refusal
    // all three earlier settings stay.
    if (!IsFinite(maxTimestep) || maxTimestep <= 0 || maxIterations == 0)
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused a timing without a positive maximum step and at least one iteration.");
        return;
    }
    scene->maxTimestep = maxTimestep;
    scene->maxIterations = maxIterations;
    scene->timingMethod = method;
}

NxMaterialIndex BulletPhysicsSDK::createMaterial(NxScene* scene, const NxMaterialDesc& desc)
{
    if (!IsFiniteMaterial(desc))
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a material whose values are not finite.");
        return 0;
    }
    return InsertMaterial(*scene, desc);
}

void BulletPhysicsSDK::releaseMaterial(NxScene* scene, NxMaterialIndex index)
{
    // The default material stays.
    if (index == 0 || FindMaterial(*scene, index) == nullptr)
        return;
    // The slot is marked free but not erased, because the indices of later materials must stay
    // valid. Every actor then works out its material again, since bodies carry copies of the
    // values.
    scene->materials[index].used = false;
    for (NxActor* actor : scene->actors)
        ApplyMaterial(*actor);
}

bool BulletPhysicsSDK::getMaterialDesc(NxScene* scene, NxMaterialIndex index, NxMaterialDesc& desc) const
{
    const MaterialSlot* slot = FindMaterial(*scene, index);
    if (slot == nullptr)
        return false;
    desc = slot->desc;
    return true;
}

void BulletPhysicsSDK::setMaterialDesc(NxScene* scene, NxMaterialIndex index, const NxMaterialDesc& desc)
{
    if (FindMaterial(*scene, index) == nullptr)
        return;
    if (!IsFiniteMaterial(desc))
    {
        REFUSE(ErrorStream::kInvalidParameter, "The physics kit refused a material whose values are not finite.");
        return;
    }
    // Bodies hold values taken from the old description, so storing the new one is not enough; all
    // the scene's actors are refreshed.
    scene->materials[index].desc = desc;
    for (NxActor* actor : scene->actors)
        ApplyMaterial(*actor);
}

void BulletPhysicsSDK::setGroupCollisionFlag(NxScene* scene, int a, int b, bool collide)
{
    if (a < 0 || b < 0 || a >= kNxShapeGroupCount || b >= kNxShapeGroupCount)
        return;
    // An unchanged flag ends here, which spares the reinsertion of every concerned actor below.
    if (getGroupCollisionFlag(scene, a, b) == collide)
        return;
    if (collide)
    {
        // Both rows are written because the readers look up only the row of one side. With a equal
        // to b the same bit is simply set twice.
        scene->groupCollision[a] |= 1u << b;
        scene->groupCollision[b] |= 1u << a;
    }
    else
    {
        scene->groupCollision[a] &= ~(1u << b);
        scene->groupCollision[b] &= ~(1u << a);
    }
    // Bullet asks the filter when a pair forms, so pairs that already exist would not notice the
    // new flag. Actors with a shape in either group are therefore put back into the world; the
    // empty function means nothing else about them changes in between.
    const UInt32 concerned = (1u << a) | (1u << b);
    for (NxActor* actor : scene->actors)
        if ((actor->groupMask & concerned) != 0)
            Reinsert(*actor, [] {});
}

bool BulletPhysicsSDK::getGroupCollisionFlag(NxScene* scene, int a, int b) const
{
    if (a < 0 || b < 0 || a >= kNxShapeGroupCount || b >= kNxShapeGroupCount)
        return false;
    return (scene->groupCollision[a] >> b & 1u) != 0;
}

void BulletPhysicsSDK::setActorGroupPairFlags(NxScene* scene, int a, int b, UInt32 flags)
{
    if (a < 0 || b < 0 || a >= kNxActorGroupCount || b >= kNxActorGroupCount)
        return;
    scene->actorGroupPairFlags[a][b] = flags;
}

UInt32 BulletPhysicsSDK::getActorGroupPairFlags(NxScene* scene, int a, int b) const
{
    if (a < 0 || b < 0 || a >= kNxActorGroupCount || b >= kNxActorGroupCount)
        return 0;
    return scene->actorGroupPairFlags[a][b];
}

void BulletPhysicsSDK::setUserNotify(NxScene* scene, NxUserNotify* notify)
{
    scene->notify = notify;
}

NxUserNotify* BulletPhysicsSDK::getUserNotify(NxScene* scene) const
{
    return scene->notify;
}

void BulletPhysicsSDK::setUserTriggerReport(NxScene* scene, NxUserTriggerReport* report)
{
    scene->triggerReport = report;
}

NxUserTriggerReport* BulletPhysicsSDK::getUserTriggerReport(NxScene* scene) const
{
    return scene->triggerReport;
}

void BulletPhysicsSDK::setUserContactReport(NxScene* scene, NxUserContactReport* report)
{
    scene->contactReport = report;
}

NxUserContactReport* BulletPhysicsSDK::getUserContactReport(NxScene* scene) const
{
    return scene->contactReport;
}

void BulletPhysicsSDK::simulate(NxScene* scene, float elapsedTime)
{
    if (!IsFinite(elapsedTime) || elapsedTime < 0)
    {
        REFUSE(ErrorStream::kInvalidParameter,
               "The physics kit refused to simulate a time that is not a finite number of at least 0.");
        return;
    }
    // A time of 0 takes the paused branch: nothing moves, pending velocity changes stay owed and
    // no reports are made.
    if (elapsedTime > 0)
    {
        int steps = 1;
        // With a maximum step of 0.02, a time of 0.05 gives ceil(2.5) = 3 substeps of about
        // 0.0167. The iteration limit wins over the maximum: with a limit of 2 the substeps are
        // 0.025 long. The minimum is taken in double, before the cast, so a huge quotient cannot
        // overflow the int.
        if (elapsedTime > scene->maxTimestep)
            steps = int(std::min<double>(std::ceil(double(elapsedTime) / scene->maxTimestep), scene->maxIterations));
        const float step = elapsedTime / float(steps);
        for (int index = 0; index < steps; ++index)
        {
            if (m_StepLog != nullptr)
                m_StepLog->push_back(Format("step(%.9g)", step));
            ApplyPendingVelocities(*scene, step);
            PrepareJointMotors(*scene);
            // Must be raised before the world steps, because the solver compares each actor's last
            // awake substep with it.
            ++scene->substep;
            // Swapping keeps the last substep's list for comparison and reuses both buffers. The
            // new list must be empty before the solver appends to it.
            std::swap(scene->previousAwakeActors, scene->awakeActors);
            scene->awakeActors.clear();
            // With 0 as the maximum substep count Bullet takes one step of exactly this length,
            // without its own fixed-step accumulator or interpolation.
            scene->world->stepSimulation(step, 0);
            BreakJoints(*this, *scene);
            // The bodies awake after the step: the sleeping ones keep their
            // (zero) velocities.
            const float maxAngularVelocity = getParameter(kNxParamMaxAngularVelocity);
            const std::vector<NxActor*>& awake = scene->awakeActors;
            for (std::size_t index = 0; index < awake.size(); ++index)
            {
                LoadAwakeActorAhead(awake, index);
                if (IsMoving(*awake[index]))
                    FinishStep(*awake[index], step, maxAngularVelocity);
            }
            // The count lets a scene without such actors skip the walk. The test is for dynamic
            // rather than moving actors, so kinematic ones have their triggers updated too.
            if (scene->dynamicTriggerActors > 0)
                for (NxActor* actor : scene->actors)
                    if (actor->dynamic && actor->hasTrigger)
                        UpdateTriggerPoses(*actor);
        }
        // Manifolds processed in an earlier substep may be gone by the last:
        // several substeps walk them all.
        if (steps > 1)
            scene->walkAllManifolds = true;
        // Called once after the last substep, so listeners hear about the whole call rather than
        // each substep.
        ReportContactsAndTriggers(*scene, step);
    }
    else
    {
        // The paused step: queries must find what moved since the last step.
        for (NxActor* actor : scene->moved)
            scene->world->updateSingleAabb(actor->body);
    }
    // Both branches have refreshed the moved objects by now. Flag and list are reset together, so
    // that an actor can be listed again at its next move.
    for (NxActor* actor : scene->moved)
        actor->moved = false;
    scene->moved.clear();
}

void BulletPhysicsSDK::flushStream(NxScene*)
{
}

bool BulletPhysicsSDK::fetchResults(NxScene*, bool)
{
    // simulate stepped synchronously: the results are there.
    return true;
}

int BulletPhysicsSDK::getNbActors(NxScene* scene) const
{
    return int(scene->actors.size());
}

int BulletPhysicsSDK::getNbStaticShapes(NxScene* scene) const
{
    return scene->staticShapeCount;
}

int BulletPhysicsSDK::getNbJoints(NxScene* scene) const
{
    return int(scene->joints.size());
}

btDiscreteDynamicsWorld* BulletPhysicsSDK::GetWorld(NxScene* scene)
{
    return scene != nullptr ? scene->world : nullptr;
}

btRigidBody* BulletPhysicsSDK::GetBody(NxActor* actor)
{
    return actor != nullptr ? actor->body : nullptr;
}

int BulletPhysicsSDK::CountObjectPairs(NxScene* scene)
{
    // Adds the overlapping pairs to the manifolds that have at least one contact: ten pairs of
    // which three touch give 13.
    int count = scene->broadphase->getOverlappingPairCache()->getNumOverlappingPairs();
    btDispatcher* dispatcher = scene->world->getDispatcher();
    for (int index = 0; index < dispatcher->getNumManifolds(); ++index)
        count += dispatcher->getManifoldByIndexInternal(index)->getNumContacts() > 0 ? 1 : 0;
    return count;
}

UInt64 BulletPhysicsSDK::CountManifoldsMade(NxScene* scene)
{
    return BulletKit::CountManifoldsMade(*scene->dispatcher);
}

void BulletPhysicsSDK::SetReportsWalkEveryPair(NxScene* scene, bool every)
{
    scene->walkEveryPair = every;
}

int BulletPhysicsSDK::CountContactPoints(NxScene* scene)
{
    int count = 0;
    btDispatcher* dispatcher = scene->world->getDispatcher();
    // Sums points rather than manifolds, so two manifolds with 4 and 1 contacts count as 5.
    for (int index = 0; index < dispatcher->getNumManifolds(); ++index)
        count += dispatcher->getManifoldByIndexInternal(index)->getNumContacts();
    return count;
}
