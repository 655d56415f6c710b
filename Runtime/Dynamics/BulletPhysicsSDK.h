#pragma once

#include "Runtime/Dynamics/PhysicsSDK.h"

#include <string>
#include <vector>

class btDiscreteDynamicsWorld;
class btRigidBody;

// The physics kit on Bullet 3.24 (single precision). Each scene is a
// btDiscreteDynamicsWorld of its own, stepped on the calling thread; each
// actor one btRigidBody (static actors with zero mass); each shape a Bullet
// shape of its own that carries its group (user index), so that two shapes of
// one shared mesh can be told apart.
//
// What the kit's numbers mean here:
//
//   number                        engine meaning             Bullet
//   descriptor words 0..6         (65536, 256, 2048, 0,      kept as given; no Bullet meaning (Bullet
//                                 0x80000000, 128, ~0)       has no pages, hardware or caches to size)
//   parameter 1                   minimum penetration        stored and answered; Bullet keeps resting
//                                                            contacts at zero depth (its m_linearSlop,
//                                                            which would let every resting body sink by
//                                                            the value, stays 0)
//   parameter 2                   squared sleep speed        its square root is every body's linear
//                                                            sleeping threshold (setSleepingThresholds),
//                                                            set at once on every body of every scene
//   parameter 3                   squared angular sleep      likewise, the angular threshold
//                                 speed
//   parameter 4                   bounce threshold (< 0)     stored and answered; bodies do not read it
//   parameter 7                   maximum angular speed      stored and answered; bodies do not read it
//   parameters 8, 73, 98          -                          stored and answered; no Bullet meaning
//   scene flag 4                  simulate on a thread       kept; Bullet always steps on the calling
//                                 of the kit's               thread
//   timing method 1 (variable)    simulate(dt) advances dt   one stepSimulation(dt, 0) when dt is at
//                                                            most the maximum step; above it
//                                                            ceil(dt / maximum step) equal steps, at
//                                                            most the maximum iterations (beyond that,
//                                                            that many equal steps); other methods are
//                                                            kept and step the same way
//   simulate(0)                   paused step                the bounds of the objects moved since the
//                                                            last step are refreshed; nothing is stepped
//   material flag 0x10            -                          kept in the material; no Bullet meaning
//   material frictions            -                          an object's friction is its first shape's
//                                                            material's dynamic friction (the static one
//                                                            is kept), its restitution the material's;
//                                                            two objects combine to the average (equal
//                                                            values stay as they are)
//   shape group (0..31)           layer                      the overlap filter and the compound
//                                                            child-pair hooks read the group table
//   shape flags 7                 trigger                    pairs with a trigger need one actor that is
//                                                            not static; an object whose shapes are all
//                                                            triggers has no contact response
//   body flag 1                   no gravity                 BT_DISABLE_WORLD_GRAVITY, zero gravity
//   body flag 128                 kinematic                  CF_KINEMATIC_OBJECT, zero inverse mass,
//                                                            never deactivated
//   actor flag 1                  no collisions              the overlap filter refuses the actor
//   actor groups and pair flags   contact reports            stored and answered
//   body solver iteration count   -                          stored
//
// Which actors meet: contacts need at least one dynamic actor that is not
// kinematic; a pair with a trigger shape needs one actor that is not static;
// two static actors never meet. Whatever the filter reads (groups, the group
// table, the kinematic flag, actor flag 1, trigger flags) changes by removing
// the objects concerned from their world and adding them again, which drops
// their pairs and contact points.
class BulletPhysicsSDK : public PhysicsSDK
{
public:
    BulletPhysicsSDK(UInt32 version, const NxPhysicsSDKDesc& desc);
    ~BulletPhysicsSDK() override;
    BulletPhysicsSDK(const BulletPhysicsSDK&) = delete;
    BulletPhysicsSDK& operator=(const BulletPhysicsSDK&) = delete;

    // The factory of InitializePhysics.
    static PhysicsSDK* Create(UInt32 version, const NxPhysicsSDKDesc& desc);
    // A parameter's value before anything sets it.
    static float GetStartParameter(int parameter);

    // Every Bullet step the kit takes is appended as "step(<seconds>)" while
    // a log is set (not owned).
    void SetStepLog(std::vector<std::string>* log) { m_StepLog = log; }
    const NxPhysicsSDKDesc& GetDesc() const { return m_Desc; }

    // For tests and benchmarks that look at the Bullet objects behind a
    // handle.
    static btDiscreteDynamicsWorld* GetWorld(NxScene* scene);
    static btRigidBody* GetBody(NxActor* actor);
    // Contact points in the scene's manifolds after its last step.
    static int CountContactPoints(NxScene* scene);
    // The scene's reports walk every manifold Bullet keeps in every step,
    // resting pairs included, instead of those of the step's awake pairs:
    // what the reports say is the same either way, which tests check.
    static void SetReportsWalkEveryPair(NxScene* scene, bool every);
    // The scene's broadphase pairs plus its manifolds that hold a contact
    // point: it passes its highest value when two objects near or touch that
    // had not before (the step then makes Bullet's and the reports' memory
    // for the new pair).
    static int CountObjectPairs(NxScene* scene);
    // The manifolds Bullet has made for the scene's pairs since the scene was
    // made: it grows in every step in which two objects start to near or
    // touch, which makes a manifold for their pair (and the actors' lists of
    // their manifolds grow with it).
    static UInt64 CountManifoldsMade(NxScene* scene);
    // A skeleton as the kit keeps it, and the radius of the swept sphere it
    // gives its body.
    static const std::vector<Vector3f>& GetSkeletonVertices(const NxCCDSkeleton& skeleton);
    static const std::vector<UInt32>& GetSkeletonIndices(const NxCCDSkeleton& skeleton);
    static float GetSkeletonInsideRadius(const NxCCDSkeleton& skeleton);

    // PhysicsSDK: the SDK
    void release() override;
    bool NxInitCooking() override;
    void setParameter(int parameter, float value) override;
    float getParameter(int parameter) const override;
    NxScene* createScene(const NxSceneDesc& desc) override;
    void releaseScene(NxScene* scene) override;
    NxControllerManager* createControllerManager(NxUserAllocator* allocator) override;
    void releaseControllerManager(NxControllerManager* manager) override;

    // PhysicsSDK: scenes
    void setGravity(NxScene* scene, const Vector3f& gravity) override;
    Vector3f getGravity(NxScene* scene) const override;
    void setTiming(NxScene* scene, float maxTimestep, UInt32 maxIterations, int method) override;
    NxActor* createActor(NxScene* scene, const NxActorDesc& desc) override;
    void releaseActor(NxActor* actor) override;
    NxMaterialIndex createMaterial(NxScene* scene, const NxMaterialDesc& desc) override;
    void releaseMaterial(NxScene* scene, NxMaterialIndex index) override;
    bool getMaterialDesc(NxScene* scene, NxMaterialIndex index, NxMaterialDesc& desc) const override;
    void setMaterialDesc(NxScene* scene, NxMaterialIndex index, const NxMaterialDesc& desc) override;
    void setGroupCollisionFlag(NxScene* scene, int a, int b, bool collide) override;
    bool getGroupCollisionFlag(NxScene* scene, int a, int b) const override;
    void setActorGroupPairFlags(NxScene* scene, int a, int b, UInt32 flags) override;
    UInt32 getActorGroupPairFlags(NxScene* scene, int a, int b) const override;
    void setUserNotify(NxScene* scene, NxUserNotify* notify) override;
    NxUserNotify* getUserNotify(NxScene* scene) const override;
    void setUserTriggerReport(NxScene* scene, NxUserTriggerReport* report) override;
    NxUserTriggerReport* getUserTriggerReport(NxScene* scene) const override;
    void setUserContactReport(NxScene* scene, NxUserContactReport* report) override;
    NxUserContactReport* getUserContactReport(NxScene* scene) const override;
    void simulate(NxScene* scene, float elapsedTime) override;
    void flushStream(NxScene* scene) override;
    bool fetchResults(NxScene* scene, bool block) override;
    int getNbActors(NxScene* scene) const override;
    int getNbStaticShapes(NxScene* scene) const override;
    int getNbJoints(NxScene* scene) const override;
    NxShape* raycastClosestShape(NxScene* scene, const NxRay& ray, NxRaycastHit& hit, UInt32 groups,
                                 float maxDist) override;
    bool raycastAnyShape(NxScene* scene, const NxRay& ray, UInt32 groups, float maxDist) override;
    UInt32 raycastAllShapes(NxScene* scene, const NxRay& ray, NxUserRaycastReport& report, UInt32 groups,
                            float maxDist) override;

    // PhysicsSDK: actors
    NxScene* getActorScene(NxActor* actor) const override;
    void setActorUserData(NxActor* actor, void* userData) override;
    void* getActorUserData(NxActor* actor) const override;
    bool isDynamic(NxActor* actor) const override;
    int getNbShapes(NxActor* actor) const override;
    NxShape* getShape(NxActor* actor, int index) const override;
    void setGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation) override;
    Vector3f getGlobalPosition(NxActor* actor) const override;
    Quaternionf getGlobalRotation(NxActor* actor) const override;
    void getGlobalPose(NxActor* actor, Vector3f& position, Quaternionf& rotation) const override;
    void setActorGroup(NxActor* actor, UInt16 group) override;
    UInt16 getActorGroup(NxActor* actor) const override;
    void raiseActorFlag(NxActor* actor, UInt32 flag) override;
    void clearActorFlag(NxActor* actor, UInt32 flag) override;
    bool readActorFlag(NxActor* actor, UInt32 flag) const override;
    void raiseBodyFlag(NxActor* actor, UInt32 flag) override;
    void clearBodyFlag(NxActor* actor, UInt32 flag) override;
    bool readBodyFlag(NxActor* actor, UInt32 flag) const override;
    void setLinearVelocity(NxActor* actor, const Vector3f& velocity) override;
    Vector3f getLinearVelocity(NxActor* actor) const override;
    void addForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp) override;
    void setGlobalPosition(NxActor* actor, const Vector3f& position) override;
    void setGlobalOrientation(NxActor* actor, const Quaternionf& rotation) override;
    void moveGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation) override;
    void moveGlobalPosition(NxActor* actor, const Vector3f& position) override;
    void moveGlobalOrientation(NxActor* actor, const Quaternionf& rotation) override;
    void setMass(NxActor* actor, float mass) override;
    float getMass(NxActor* actor) const override;
    void setCMassOffsetLocalPosition(NxActor* actor, const Vector3f& position) override;
    Vector3f getCMassLocalPosition(NxActor* actor) const override;
    void setMassSpaceInertiaTensor(NxActor* actor, const Vector3f& inertia) override;
    Vector3f getMassSpaceInertiaTensor(NxActor* actor) const override;
    void updateMassFromShapes(NxActor* actor, float density, float totalMass) override;
    void setLinearDamping(NxActor* actor, float damping) override;
    float getLinearDamping(NxActor* actor) const override;
    void setAngularDamping(NxActor* actor, float damping) override;
    float getAngularDamping(NxActor* actor) const override;
    void setAngularVelocity(NxActor* actor, const Vector3f& velocity) override;
    Vector3f getAngularVelocity(NxActor* actor) const override;
    void addLocalForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp) override;
    void addTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp) override;
    void addLocalTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp) override;
    bool isSleeping(NxActor* actor) const override;
    void wakeUp(NxActor* actor, float wakeCounter) override;
    void putToSleep(NxActor* actor) override;
    bool saveBodyToDesc(NxActor* actor, NxBodyDesc& desc) const override;
    NxShape* createShape(NxActor* actor, const NxShapeDesc& desc) override;
    void releaseShape(NxActor* actor, NxShape* shape) override;

    // PhysicsSDK: shapes
    NxActor* getShapeActor(NxShape* shape) const override;
    void setShapeUserData(NxShape* shape, void* userData) override;
    void* getShapeUserData(NxShape* shape) const override;
    void setShapeGroup(NxShape* shape, UInt16 group) override;
    UInt16 getShapeGroup(NxShape* shape) const override;
    void setShapeFlag(NxShape* shape, UInt32 flag, bool value) override;
    bool getShapeFlag(NxShape* shape, UInt32 flag) const override;
    NxMaterialIndex getShapeMaterial(NxShape* shape) const override;
    void setShapeMaterial(NxShape* shape, NxMaterialIndex index) override;
    NxShapeType getShapeType(NxShape* shape) const override;
    void setShapeLocalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation) override;
    void getShapeLocalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const override;
    void setShapeGlobalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation) override;
    void getShapeGlobalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const override;
    void getShapeWorldBounds(NxShape* shape, Vector3f& minimum, Vector3f& maximum) const override;
    NxCCDSkeleton* getShapeCCDSkeleton(NxShape* shape) const override;
    void setBoxDimensions(NxShape* shape, const Vector3f& halfExtents) override;
    Vector3f getBoxDimensions(NxShape* shape) const override;
    void setSphereRadius(NxShape* shape, float radius) override;
    float getSphereRadius(NxShape* shape) const override;
    void setCapsuleRadius(NxShape* shape, float radius) override;
    float getCapsuleRadius(NxShape* shape) const override;
    void setCapsuleHeight(NxShape* shape, float height) override;
    float getCapsuleHeight(NxShape* shape) const override;
    bool raycastShape(NxShape* shape, const NxRay& ray, NxRaycastHit& hit, float maxDist) override;

    // PhysicsSDK: character controllers
    NxController* createController(NxControllerManager* manager, NxScene* scene,
                                   const NxCapsuleControllerDesc& desc) override;
    void releaseController(NxControllerManager* manager, NxController* controller) override;
    void purgeControllers(NxControllerManager* manager) override;
    int getNbControllers(NxControllerManager* manager) const override;
    void updateControllers(NxControllerManager* manager) override;
    NxActor* getControllerActor(NxController* controller) const override;
    void setControllerPosition(NxController* controller, const NxExtendedVec3& position) override;
    NxExtendedVec3 getControllerPosition(NxController* controller) const override;
    void setControllerRadius(NxController* controller, float radius) override;
    void setControllerHeight(NxController* controller, float height) override;
    void setControllerCollision(NxController* controller, bool enabled) override;
    void saveControllerToDesc(NxController* controller, NxCapsuleControllerDesc& desc) const override;
    PhysicsMesh* getShapeMesh(NxShape* shape) const override;
    UInt32 getShapeMeshFlags(NxShape* shape) const override;

    // PhysicsSDK: skeletons
    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) override;
    NxJoint* createJoint(NxScene* scene, const NxRevoluteJointDesc& desc) override;
    void releaseJoint(NxJoint* joint) override;
    void saveRevoluteJointToDesc(NxJoint* joint, NxRevoluteJointDesc& desc) const override;
    void loadRevoluteJointFromDesc(NxJoint* joint, const NxRevoluteJointDesc& desc) override;
    void setJointBreakable(NxJoint* joint, float maxForce, float maxTorque) override;
    void releaseCCDSkeleton(NxCCDSkeleton* skeleton) override;

private:
    void AddForceOrTorque(NxActor* actor, const Vector3f& value, int mode, bool wakeUp, bool local, bool torque);
    void WakeBody(NxActor& actor, float wakeCounter);
    void ResizeShape(NxShape& shape, NxShapeType type, const Vector3f& dimensions);
    void SetBodyFlag(NxActor* actor, UInt32 flag, bool value);
    void SetActorFlag(NxActor* actor, UInt32 flag, bool value);
    void ApplySleepThresholds();

    NxPhysicsSDKDesc m_Desc;
    std::vector<NxScene*> m_Scenes;
    std::vector<NxControllerManager*> m_ControllerManagers;
    std::vector<std::pair<int, float>> m_Parameters;
    std::vector<std::string>* m_StepLog = nullptr;
};
