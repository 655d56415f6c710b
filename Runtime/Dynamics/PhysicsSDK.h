#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <vector>

struct PhysicsMesh;

// The kit's objects. Opaque outside the kit's implementation: the engine only
// holds and passes these handles. A handle is valid from the call that made it
// to the call that releases it (an actor also dies with its scene).
struct NxScene;
struct NxActor;
struct NxShape;
struct NxJoint;
struct NxControllerManager;
struct NxController;
struct NxCCDSkeleton;

// The SDK descriptor: seven words, kept by the kit as given.
struct NxPhysicsSDKDesc
{
    UInt32 words[7] = {0, 0, 0, 0, 0, 0, 0};
};

// SDK parameters by number (setParameter / getParameter).
enum NxParameter
{
    // Depth two shapes may sink into each other before they are pushed apart.
    kNxParamMinPenetration = 1,
    // Squared linear and angular speeds below which a body may sleep.
    kNxParamSleepVelocitySquared = 2,
    kNxParamSleepAngularVelocitySquared = 3,
    // Negative: relative approach speed below which contacts do not bounce.
    kNxParamBounceThreshold = 4,
    kNxParamMaxAngularVelocity = 7,
    kNxParam8 = 8,
    kNxParam73 = 73,
    kNxParam98 = 98,
};

// Scene descriptor flag: the kit simulates on a thread of its own.
const UInt32 kNxSceneSimulateSeparateThread = 4;

// The kit's default scene descriptor.
struct NxSceneDesc
{
    UInt32 flags = kNxSceneSimulateSeparateThread;
};

// Timing methods of setTiming.
enum NxTimingMethod
{
    kNxTimingFixed = 0,
    kNxTimingVariable = 1,
};

// A scene's material. Index 0 is the scene's default material.
typedef UInt16 NxMaterialIndex;
struct NxMaterialDesc
{
    float dynamicFriction = 0.0F;
    float staticFriction = 0.0F;
    float restitution = 0.0F;
    float dynamicFrictionV = 0.0F;
    float staticFrictionV = 0.0F;
    Vector3f dirOfAnisotropy = Vector3f(1.0F, 0.0F, 0.0F);
    UInt32 flags = 0;
    int frictionCombineMode = 0;
    int restitutionCombineMode = 0;
};

// Shape groups are 0..31; actor groups 0..2.
const int kNxShapeGroupCount = 32;
const int kNxActorGroupCount = 3;

// Shape flags: any of the three trigger bits makes the shape a trigger.
const UInt32 kNxShapeTriggerFlags = 7;
// Raycasts pass through the shape.
const UInt32 kNxShapeDisableRaycasting = 0x40;
// Continuous collision against dynamic partners too (kept and answered).
const UInt32 kNxShapeDynamicDynamicCCD = 0x2000;

// Body flags (NxBodyDesc::flags, raiseBodyFlag / clearBodyFlag).
enum NxBodyFlag
{
    kNxBodyDisableGravity = 1,
    // Frozen world axes: position x, y, z, then rotation x, y, z.
    kNxBodyFrozenPositionX = 2,
    kNxBodyFrozenPositionY = 4,
    kNxBodyFrozenPositionZ = 8,
    kNxBodyFrozenRotationX = 16,
    kNxBodyFrozenRotationY = 32,
    kNxBodyFrozenRotationZ = 64,
    kNxBodyFrozen = 0x7E,
    kNxBodyKinematic = 128,
};

// Actor flags (NxActorDesc::flags, raiseActorFlag / clearActorFlag).
enum NxActorFlag
{
    kNxActorDisableCollision = 1,
};

// Force modes of the force and torque calls, for a body of mass m, over a
// step of dt: 0 changes the velocity by F/m x dt and 5 by F x dt over the
// next step; 1 by F/m and 2 by F at once; 3 and 4 are 1 and 2 spread over the
// next step. Torques likewise with the inertia in place of m.
enum NxForceMode
{
    kNxForce = 0,
    kNxImpulse = 1,
    kNxVelocityChange = 2,
    kNxSmoothImpulse = 3,
    kNxSmoothVelocityChange = 4,
    kNxAcceleration = 5,
};

enum NxShapeType
{
    kNxShapeSphere = 1,
    kNxShapeBox = 2,
    kNxShapeCapsule = 3,
    kNxShapeConvex = 7,
    kNxShapeMesh = 8,
};

// What every shape has: its pose in the actor's frame, its group, material,
// flags and user data (the engine's Collider).
struct NxShapeDesc
{
    explicit NxShapeDesc(NxShapeType shapeType) : type(shapeType) {}
    virtual ~NxShapeDesc() = default;
    NxShapeType type;
    Vector3f localPosition = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf localRotation = Quaternionf::identity;
    UInt16 group = 0;
    NxMaterialIndex materialIndex = 0;
    UInt32 flags = 0;
    void* userData = nullptr;
    // A coarse mesh for continuous collision (not owned; must outlive the
    // shape), or none.
    NxCCDSkeleton* ccdSkeleton = nullptr;
};

// A box of the given half extents.
struct NxBoxShapeDesc : NxShapeDesc
{
    NxBoxShapeDesc() : NxShapeDesc(kNxShapeBox) {}
    Vector3f dimensions = Vector3f(1.0F, 1.0F, 1.0F);
};

struct NxSphereShapeDesc : NxShapeDesc
{
    NxSphereShapeDesc() : NxShapeDesc(kNxShapeSphere) {}
    float radius = 1.0F;
};

// A capsule along the shape's Y axis: height is the shaft between the two
// cap centres.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    NxCapsuleShapeDesc() : NxShapeDesc(kNxShapeCapsule) {}
    float radius = 1.0F;
    float height = 1.0F;
};

// A closed triangle mesh for a continuous-collision skeleton: strides in
// bytes, three 32-bit indices a triangle.
struct NxSimpleTriangleMesh
{
    UInt32 numVertices = 0;
    UInt32 numTriangles = 0;
    UInt32 pointStrideBytes = 12;
    UInt32 triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    UInt32 flags = 0;
};

// Mesh shape flag: smooth the contacts of spheres rolling over the mesh's
// inner edges. Kept with the shape and answered; Bullet does not act on it.
const UInt32 kNxMeshSmoothSphereCollisions = 1;

// A cooked triangle mesh or hull (PhysicsMeshCooking); the mesh is shared and
// must outlive the shape. A triangle mesh on a moving body collides with
// convex shapes only (Bullet has no concave-against-concave test) and takes
// no share of the body's mass.
struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMeshShapeDesc() : NxShapeDesc(kNxShapeMesh) {}
    PhysicsMesh* meshData = nullptr;
    UInt32 meshFlags = 0;
    // Kept as given; Bullet keeps a whole mesh in memory.
    int meshPagingMode = 0;
};
struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexShapeDesc() : NxShapeDesc(kNxShapeConvex) {}
    PhysicsMesh* meshData = nullptr;
    UInt32 meshFlags = 0;
};

// The moving part of a dynamic actor. A zero inertia takes the shapes' own;
// saveBodyToDesc fills every field, sleep state included.
struct NxBodyDesc
{
    float mass = 1.0F;
    Vector3f massSpaceInertia = Vector3f(0.0F, 0.0F, 0.0F);
    // The centre of mass in the actor's frame, and the frame of its
    // principal axes.
    Vector3f massLocalPosition = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf massLocalRotation = Quaternionf::identity;
    float linearDamping = 0.0F;
    float angularDamping = 0.0F;
    Vector3f linearVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f angularVelocity = Vector3f(0.0F, 0.0F, 0.0F);
    UInt32 flags = 0;
    UInt32 solverIterationCount = 4;
    bool sleeping = false;
    // Seconds of slow motion the body still stays awake.
    float wakeUpCounter = 0.4F;
};

// An actor: its shapes (not owned; only read by createActor), its pose, and
// a body for a dynamic actor (none: static).
struct NxActorDesc
{
    std::vector<const NxShapeDesc*> shapes;
    const NxBodyDesc* body = nullptr;
    Vector3f globalPosition = Vector3f(0.0F, 0.0F, 0.0F);
    Quaternionf globalRotation = Quaternionf::identity;
    UInt16 group = 0;
    UInt32 flags = 0;
    void* userData = nullptr;
};

// A revolute joint: the hinge between actor 0 and actor 1, or actor 0 and
// the world (null). Each actor's frame is given in that actor's frame (the
// world's for a null actor): the anchor, the hinge axis and a normal
// perpendicular to it, both of unit length. Angles in radians, angular
// speeds in radians per second.
struct NxJointLimitDesc
{
    float value = 0.0F;
    // Bounce at the limit, 0..1.
    float restitution = 0.0F;
    // Kept as given.
    float hardness = 0.0F;
};
struct NxJointLimitPairDesc
{
    NxJointLimitDesc low;
    NxJointLimitDesc high;
};
struct NxMotorDesc
{
    float velTarget = 0.0F;
    float maxForce = 0.0F;
    // The motor does not brake a hinge that turns faster than the target.
    bool freeSpin = false;
};
struct NxSpringDesc
{
    float spring = 0.0F;
    float damper = 0.0F;
    float targetValue = 0.0F;
};
enum NxRevoluteJointFlag
{
    kNxRevoluteLimitEnabled = 1,
    kNxRevoluteMotorEnabled = 2,
    kNxRevoluteSpringEnabled = 4,
};
// A joint never breaks at this force or torque.
const float kNxMaxJointForce = 3.4028235e38F;
struct NxRevoluteJointDesc
{
    NxActor* actor[2] = {nullptr, nullptr};
    Vector3f localAnchor[2] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    Vector3f localAxis[2] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    Vector3f localNormal[2] = {Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
    float maxForce = kNxMaxJointForce;
    float maxTorque = kNxMaxJointForce;
    void* userData = nullptr;
    NxJointLimitPairDesc limit;
    NxMotorDesc motor;
    NxSpringDesc spring;
    UInt32 flags = 0;
};

// Character controllers: an upright capsule the kit keeps as a kinematic
// actor of a scene. Its position is the capsule's centre, in doubles.
struct NxExtendedVec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// What the controller library allocates through (the engine's, not owned).
class NxUserAllocator
{
public:
    virtual ~NxUserAllocator() = default;
    virtual void* mallocDEBUG(std::size_t size, const char* fileName, int line) = 0;
    virtual void* mallocDEBUG(std::size_t size, const char* fileName, int line, const char* className, int type) = 0;
    virtual void* malloc(std::size_t size) = 0;
    virtual void* malloc(std::size_t size, int type) = 0;
    virtual void* realloc(void* memory, std::size_t size) = 0;
    virtual void free(void* memory) = 0;
    virtual void checkDEBUG() = 0;
};

// A touched shape or controller, for the hit report of a controller's move.
struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos;
    Vector3f worldNormal = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f dir = Vector3f(0.0F, 0.0F, 0.0F);
    float length = 0.0F;
};
struct NxControllersHit
{
    NxController* controller = nullptr;
    NxController* other = nullptr;
};
// Answers what the controller does about the hit: 0, no action.
class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() = default;
    virtual int ReportShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual int ReportControllerHit(const NxControllersHit& hit) = 0;
};

// Interaction flag 2: the controller's shape follows the scene's group
// table.
const UInt32 kNxInteractionUseFilter = 2;

// A capsule controller: the capsule's centre, its radius and shaft height
// (between the cap centres), and the slope limit (the cosine of the steepest
// walkable slope), step offset and skin width that a move would use. The up
// axis is Y (1).
struct NxCapsuleControllerDesc
{
    NxExtendedVec3 position;
    int upDirection = 1;
    float slopeLimit = 0.707F;
    float skinWidth = 0.1F;
    float stepOffset = 0.5F;
    float radius = 0.0F;
    float height = 0.0F;
    NxUserControllerHitReport* callback = nullptr;
    UInt32 interactionFlag = 0;
    void* userData = nullptr;
};

// Whether the kit accepts a controller descriptor: finite values, no
// negative slope value, skin width or step offset, a radius and height
// above 0.
bool IsValidCapsuleControllerDesc(const NxCapsuleControllerDesc& desc);

// Whether the kit accepts a revolute descriptor: break limits above 0, no
// negative spring, damper or motor force, bounces within 0..1, and per
// actor a unit axis and unit normal (within 0.1) perpendicular within 0.1.
bool IsValidRevoluteJointDesc(const NxRevoluteJointDesc& desc);

// One reported contact pair: the two actors, the summed forces and the
// contact stream (shape pairs and their patches, each patch one point with
// the normal there).
struct NxContactPatch
{
    Vector3f normal;
    Vector3f point;
};
struct NxContactShapePair
{
    // A flag set when the first (8) or second (16) shape was removed.
    enum
    {
        kFirstShapeRemoved = 8,
        kSecondShapeRemoved = 16,
    };
    NxShape* shapes[2] = {nullptr, nullptr};
    UInt32 flags = 0;
    std::vector<NxContactPatch> patches;
};
struct NxContactPair
{
    NxActor* actors[2] = {nullptr, nullptr};
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    std::vector<NxContactShapePair> shapePairs;
};

// The engine's callback objects. The kit calls them from inside the step
// only; they must not change the scene.
class NxUserTriggerReport
{
public:
    virtual ~NxUserTriggerReport() = default;
    // status: 1 enter, 2 leave, anything else stay.
    virtual void ReportTrigger(NxShape* triggerShape, NxShape* otherShape, int status) = 0;
};
class NxUserContactReport
{
public:
    virtual ~NxUserContactReport() = default;
    // events: 2 start of touch, 4 end of touch, 8 touch continues.
    virtual void ReportContactPair(const NxContactPair& pair, UInt32 events) = 0;
};
class NxUserNotify
{
public:
    virtual ~NxUserNotify() = default;
    // A breakable joint broke (its user data given along); true lets the
    // kit release it.
    virtual bool ReportJointBreak(float breakingImpulse, NxJoint& joint, void* jointUserData) = 0;
};

// A ray of the kit's ray queries: the points origin + t x direction for t
// from 0 to a query's maximum distance (t is a length along the ray when the
// direction has unit length).
struct NxRay
{
    Vector3f orig = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f dir = Vector3f(0.0F, 0.0F, 1.0F);
};

// One ray hit: the shape, the world point and surface normal, the t of the
// point along the ray, and for a triangle-mesh shape the triangle's index and
// the point's barycentric coordinates in it (point = (1 - u - v) x vertex 0 +
// u x vertex 1 + v x vertex 2). Other shapes answer face 0 and u, v 0.
struct NxRaycastHit
{
    NxShape* shape = nullptr;
    Vector3f worldImpact = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f worldNormal = Vector3f(0.0F, 0.0F, 0.0F);
    UInt32 faceID = 0;
    float distance = 0.0F;
    float u = 0.0F;
    float v = 0.0F;
};

// Receives the hits of raycastAllShapes one by one; false stops the query.
class NxUserRaycastReport
{
public:
    virtual ~NxUserRaycastReport() = default;
    virtual bool ReportHit(const NxRaycastHit& hit) = 0;
};

// The physics kit as the engine uses it: one interface for the SDK and the
// objects it makes, each call naming the object it acts on. The
// implementation behind it is BulletPhysicsSDK (the recording wrapper passes
// calls through). Main thread only. Values the engine passes are checked by
// the kit: a call given a value that is not a finite number (pose, velocity,
// force, gravity, dimension) is refused, reported through ErrorStream, and
// changes nothing.
class PhysicsSDK
{
public:
    virtual ~PhysicsSDK() = default;

    // The SDK --------------------------------------------------------------
    // Releases the SDK and everything it still holds.
    virtual void release() = 0;
    // Prepares mesh cooking; false when the kit cannot cook.
    virtual bool NxInitCooking() = 0;
    virtual void setParameter(int parameter, float value) = 0;
    // What the parameter was last set to, else its start value.
    virtual float getParameter(int parameter) const = 0;
    // Null on failure.
    virtual NxScene* createScene(const NxSceneDesc& desc) = 0;
    virtual void releaseScene(NxScene* scene) = 0;
    // The controller library's records come from allocator (not owned; it
    // must outlive the manager). Releasing a manager releases the
    // controllers it still holds.
    virtual NxControllerManager* createControllerManager(NxUserAllocator* allocator) = 0;
    virtual void releaseControllerManager(NxControllerManager* manager) = 0;

    // Scenes ---------------------------------------------------------------
    virtual void setGravity(NxScene* scene, const Vector3f& gravity) = 0;
    virtual Vector3f getGravity(NxScene* scene) const = 0;
    // Each simulate call advances the scene by the time it is given, in at
    // most maxIterations steps of at most maxTimestep seconds.
    virtual void setTiming(NxScene* scene, float maxTimestep, UInt32 maxIterations, int method) = 0;
    // Null on failure (reported).
    virtual NxActor* createActor(NxScene* scene, const NxActorDesc& desc) = 0;
    virtual void releaseActor(NxActor* actor) = 0;
    // A new material, at the lowest free index above 0.
    virtual NxMaterialIndex createMaterial(NxScene* scene, const NxMaterialDesc& desc) = 0;
    virtual void releaseMaterial(NxScene* scene, NxMaterialIndex index) = 0;
    // false for an index without a material.
    virtual bool getMaterialDesc(NxScene* scene, NxMaterialIndex index, NxMaterialDesc& desc) const = 0;
    virtual void setMaterialDesc(NxScene* scene, NxMaterialIndex index, const NxMaterialDesc& desc) = 0;
    // Whether shapes of groups a and b (0..31) collide; symmetric.
    virtual void setGroupCollisionFlag(NxScene* scene, int a, int b, bool collide) = 0;
    virtual bool getGroupCollisionFlag(NxScene* scene, int a, int b) const = 0;
    // Contact-report flags of actor groups (0..2), as given.
    virtual void setActorGroupPairFlags(NxScene* scene, int a, int b, UInt32 flags) = 0;
    virtual UInt32 getActorGroupPairFlags(NxScene* scene, int a, int b) const = 0;
    // The callback objects are not owned by the scene.
    virtual void setUserNotify(NxScene* scene, NxUserNotify* notify) = 0;
    virtual NxUserNotify* getUserNotify(NxScene* scene) const = 0;
    virtual void setUserTriggerReport(NxScene* scene, NxUserTriggerReport* report) = 0;
    virtual NxUserTriggerReport* getUserTriggerReport(NxScene* scene) const = 0;
    virtual void setUserContactReport(NxScene* scene, NxUserContactReport* report) = 0;
    virtual NxUserContactReport* getUserContactReport(NxScene* scene) const = 0;
    // Advances the scene by elapsedTime seconds on the calling thread; 0 only
    // brings the bounds of moved objects up to date.
    virtual void simulate(NxScene* scene, float elapsedTime) = 0;
    virtual void flushStream(NxScene* scene) = 0;
    // The results of the last simulate are available; true when they are.
    virtual bool fetchResults(NxScene* scene, bool block) = 0;
    virtual int getNbActors(NxScene* scene) const = 0;
    virtual int getNbStaticShapes(NxScene* scene) const = 0;
    virtual int getNbJoints(NxScene* scene) const = 0;
    // Ray queries over the scene's shapes whose group is in the group mask
    // (bit g: group g), static and dynamic, skipping shapes with flag 0x40.
    // maxDist may be as large as 3.4028235e38; a maximum distance of 0 or
    // below, or not a number, finds nothing, and so does a zero direction.
    // The closest hit: its shape, else null.
    virtual NxShape* raycastClosestShape(NxScene* scene, const NxRay& ray, NxRaycastHit& hit, UInt32 groups,
                                         float maxDist) = 0;
    virtual bool raycastAnyShape(NxScene* scene, const NxRay& ray, UInt32 groups, float maxDist) = 0;
    // Each hit shape once (its closest point), in the kit's order, which is
    // not sorted by distance. Answers the number of hits reported.
    virtual UInt32 raycastAllShapes(NxScene* scene, const NxRay& ray, NxUserRaycastReport& report, UInt32 groups,
                                    float maxDist) = 0;

    // Actors ---------------------------------------------------------------
    virtual NxScene* getActorScene(NxActor* actor) const = 0;
    virtual void setActorUserData(NxActor* actor, void* userData) = 0;
    virtual void* getActorUserData(NxActor* actor) const = 0;
    virtual bool isDynamic(NxActor* actor) const = 0;
    virtual int getNbShapes(NxActor* actor) const = 0;
    virtual NxShape* getShape(NxActor* actor, int index) const = 0;
    virtual void setGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation) = 0;
    virtual Vector3f getGlobalPosition(NxActor* actor) const = 0;
    virtual Quaternionf getGlobalRotation(NxActor* actor) const = 0;
    // Both at once: what getGlobalPosition and getGlobalRotation answer.
    virtual void getGlobalPose(NxActor* actor, Vector3f& position, Quaternionf& rotation) const = 0;
    virtual void setActorGroup(NxActor* actor, UInt16 group) = 0;
    virtual UInt16 getActorGroup(NxActor* actor) const = 0;
    virtual void raiseActorFlag(NxActor* actor, UInt32 flag) = 0;
    virtual void clearActorFlag(NxActor* actor, UInt32 flag) = 0;
    virtual bool readActorFlag(NxActor* actor, UInt32 flag) const = 0;
    // Dynamic actors only.
    virtual void raiseBodyFlag(NxActor* actor, UInt32 flag) = 0;
    virtual void clearBodyFlag(NxActor* actor, UInt32 flag) = 0;
    virtual bool readBodyFlag(NxActor* actor, UInt32 flag) const = 0;
    virtual void setLinearVelocity(NxActor* actor, const Vector3f& velocity) = 0;
    virtual Vector3f getLinearVelocity(NxActor* actor) const = 0;
    virtual void addForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp) = 0;
    // The actor's frame: its position alone, its rotation alone.
    virtual void setGlobalPosition(NxActor* actor, const Vector3f& position) = 0;
    virtual void setGlobalOrientation(NxActor* actor, const Quaternionf& rotation) = 0;
    // Kinematic bodies only: reaches the pose at the next step, with the
    // velocity that takes it there.
    virtual void moveGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation) = 0;
    virtual void moveGlobalPosition(NxActor* actor, const Vector3f& position) = 0;
    virtual void moveGlobalOrientation(NxActor* actor, const Quaternionf& rotation) = 0;
    // Mass properties: setting any of them never moves the actor's frame.
    virtual void setMass(NxActor* actor, float mass) = 0;
    virtual float getMass(NxActor* actor) const = 0;
    virtual void setCMassOffsetLocalPosition(NxActor* actor, const Vector3f& position) = 0;
    virtual Vector3f getCMassLocalPosition(NxActor* actor) const = 0;
    virtual void setMassSpaceInertiaTensor(NxActor* actor, const Vector3f& inertia) = 0;
    virtual Vector3f getMassSpaceInertiaTensor(NxActor* actor) const = 0;
    // Density 0: the total mass is shared among the shapes that are not
    // triggers by their volume; centre and principal inertia follow.
    virtual void updateMassFromShapes(NxActor* actor, float density, float totalMass) = 0;
    // Each step multiplies the velocity by clamp(1 - damping x dt, 0, 1).
    virtual void setLinearDamping(NxActor* actor, float damping) = 0;
    virtual float getLinearDamping(NxActor* actor) const = 0;
    virtual void setAngularDamping(NxActor* actor, float damping) = 0;
    virtual float getAngularDamping(NxActor* actor) const = 0;
    virtual void setAngularVelocity(NxActor* actor, const Vector3f& velocity) = 0;
    virtual Vector3f getAngularVelocity(NxActor* actor) const = 0;
    // Forces in the actor's frame, and torques (NxForceMode).
    virtual void addLocalForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp) = 0;
    virtual void addTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp) = 0;
    virtual void addLocalTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp) = 0;
    // Kinematic bodies are never asleep.
    virtual bool isSleeping(NxActor* actor) const = 0;
    // Keeps the body awake for at least counter seconds of slow motion.
    virtual void wakeUp(NxActor* actor, float wakeCounter) = 0;
    virtual void putToSleep(NxActor* actor) = 0;
    // The body's whole state, for an actor made again in another scene.
    virtual bool saveBodyToDesc(NxActor* actor, NxBodyDesc& desc) const = 0;
    // A shape added to the actor (null on failure, reported); a static
    // actor's last shape cannot be released.
    virtual NxShape* createShape(NxActor* actor, const NxShapeDesc& desc) = 0;
    virtual void releaseShape(NxActor* actor, NxShape* shape) = 0;

    // Shapes ---------------------------------------------------------------
    virtual NxActor* getShapeActor(NxShape* shape) const = 0;
    virtual void setShapeUserData(NxShape* shape, void* userData) = 0;
    virtual void* getShapeUserData(NxShape* shape) const = 0;
    virtual void setShapeGroup(NxShape* shape, UInt16 group) = 0;
    virtual UInt16 getShapeGroup(NxShape* shape) const = 0;
    virtual void setShapeFlag(NxShape* shape, UInt32 flag, bool value) = 0;
    virtual bool getShapeFlag(NxShape* shape, UInt32 flag) const = 0;
    virtual NxMaterialIndex getShapeMaterial(NxShape* shape) const = 0;
    virtual void setShapeMaterial(NxShape* shape, NxMaterialIndex index) = 0;
    virtual NxShapeType getShapeType(NxShape* shape) const = 0;
    // The shape's pose in its actor's frame.
    virtual void setShapeLocalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation) = 0;
    virtual void getShapeLocalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const = 0;
    // Moves the actor so that the shape reaches the world pose.
    virtual void setShapeGlobalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation) = 0;
    virtual void getShapeGlobalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const = 0;
    virtual void getShapeWorldBounds(NxShape* shape, Vector3f& minimum, Vector3f& maximum) const = 0;
    virtual NxCCDSkeleton* getShapeCCDSkeleton(NxShape* shape) const = 0;
    // Dimensions in place: box half extents, sphere radius, capsule radius
    // and shaft height.
    virtual void setBoxDimensions(NxShape* shape, const Vector3f& halfExtents) = 0;
    virtual Vector3f getBoxDimensions(NxShape* shape) const = 0;
    virtual void setSphereRadius(NxShape* shape, float radius) = 0;
    virtual float getSphereRadius(NxShape* shape) const = 0;
    virtual void setCapsuleRadius(NxShape* shape, float radius) = 0;
    virtual float getCapsuleRadius(NxShape* shape) const = 0;
    virtual void setCapsuleHeight(NxShape* shape, float height) = 0;
    virtual float getCapsuleHeight(NxShape* shape) const = 0;
    // The shape's own closest hit, whatever its group and flags (0x40
    // included); the same distances as the scene queries.
    virtual bool raycastShape(NxShape* shape, const NxRay& ray, NxRaycastHit& hit, float maxDist) = 0;

    // Joints --------------------------------------------------------------
    // Null for a descriptor the kit refuses (not reported). A joint whose
    // force or torque passes its limit after a step is taken out of the
    // world and reported to the scene's NxUserNotify; true from it lets the
    // kit release the joint, else the caller releases it later. A joint one
    // of whose actors is released is detached: it acts on nothing and never
    // breaks; saving, loading and releasing still work.
    virtual NxJoint* createJoint(NxScene* scene, const NxRevoluteJointDesc& desc) = 0;
    virtual void releaseJoint(NxJoint* joint) = 0;
    // Exactly what the joint holds, local frames and actors included.
    virtual void saveRevoluteJointToDesc(NxJoint* joint, NxRevoluteJointDesc& desc) const = 0;
    // Changes the joint in place; a refused descriptor changes nothing.
    virtual void loadRevoluteJointFromDesc(NxJoint* joint, const NxRevoluteJointDesc& desc) = 0;
    virtual void setJointBreakable(NxJoint* joint, float maxForce, float maxTorque) = 0;

    // Character controllers -------------------------------------------------
    // Null for a descriptor the kit refuses (not reported). The controller's
    // actor is kinematic, without user data, with the capsule as its one
    // shape; it is the manager's to release.
    virtual NxController* createController(NxControllerManager* manager, NxScene* scene,
                                           const NxCapsuleControllerDesc& desc) = 0;
    virtual void releaseController(NxControllerManager* manager, NxController* controller) = 0;
    // Releases every controller the manager holds.
    virtual void purgeControllers(NxControllerManager* manager) = 0;
    virtual int getNbControllers(NxControllerManager* manager) const = 0;
    // Puts each controller's actor at the controller's position.
    virtual void updateControllers(NxControllerManager* manager) = 0;
    virtual NxActor* getControllerActor(NxController* controller) const = 0;
    // Teleports the actor; a position that is not finite is refused.
    virtual void setControllerPosition(NxController* controller, const NxExtendedVec3& position) = 0;
    virtual NxExtendedVec3 getControllerPosition(NxController* controller) const = 0;
    // Resizes the capsule; a value not above 0 (or not finite) is refused.
    virtual void setControllerRadius(NxController* controller, float radius) = 0;
    virtual void setControllerHeight(NxController* controller, float height) = 0;
    // Whether the controller's shape takes part in collisions.
    virtual void setControllerCollision(NxController* controller, bool enabled) = 0;
    // What the controller holds now, the user data and callback included.
    virtual void saveControllerToDesc(NxController* controller, NxCapsuleControllerDesc& desc) const = 0;

    // Mesh shapes: the cooked mesh the shape is built on (shared, not the
    // shape's), and its mesh flags; null and 0 for other shapes.
    virtual PhysicsMesh* getShapeMesh(NxShape* shape) const = 0;
    virtual UInt32 getShapeMeshFlags(NxShape* shape) const = 0;

    // Continuous-collision skeletons: the mesh is copied.
    virtual NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) = 0;
    virtual void releaseCCDSkeleton(NxCCDSkeleton* skeleton) = 0;
};

// Whether the kit accepts a shape description: finite dimensions, no
// negative box dimension, a positive sphere or capsule radius and height.
bool IsValidShapeDesc(const NxShapeDesc& desc);

// Makes the kit's SDK, or null when it cannot be made.
typedef PhysicsSDK* (*PhysicsSDKFactory)(UInt32 version, const NxPhysicsSDKDesc& desc);
// The factory InitializePhysics uses: the Bullet SDK unless replaced (null
// goes back to it). Tests replace it with recording and failing factories.
void SetPhysicsSDKFactory(PhysicsSDKFactory factory);
PhysicsSDKFactory GetPhysicsSDKFactory();
