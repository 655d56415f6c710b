/*
 * Wraps a physics kit so that a test can compare, as plain text, what was asked of it and in which
 * order. A test hands its log and the failures it wants to the static options, then installs
 * Create as the kit factory, and the kit Create makes stands between the caller and a Bullet kit.
 * A call's line is appended by Record, which returns its position, and Answer uses that position
 * to complete the line once the result is known. Names are numbered per kind within one kit, so
 * runs that make the same objects in the same order give the same text.
 */
#pragma once

#include "Runtime/Dynamics/PhysicsSDK.h"

#include <map>
#include <string>
#include <vector>

// A physics kit that passes every call through to another and appends one
// line per call to a log: the call's name and arguments ("setParameter(98,
// 0)"), objects by the names it gave them when they were made ("scene1",
// "actor2"), and the answer of calls that return one (" -> scene1"). The
// kit's Bullet steps are logged in between ("step(0.0199999996)").
class RecordingPhysicsSDK : public PhysicsSDK
{
public:
    // What Create makes: the log (not owned), and failures on request.
    struct Options
    {
        // The address of the test's own vector. The vector must stay alive for as long as a kit
        // made with these options can still be called, since the kit keeps the pointer and not a
        // copy of the lines.
        std::vector<std::string>* log = nullptr;
        // Create answers null.
        bool failSDK = false;
        // NxInitCooking answers false.
        bool failCooking = false;
        // createActor answers null (recorded, not passed on).
        bool failActors = false;
    };

    // Owns inner (released with this kit).
    RecordingPhysicsSDK(PhysicsSDK* inner, std::vector<std::string>* log);
    ~RecordingPhysicsSDK() override;
    // Copying is off because a kit owns its inner kit: two copies would both release the same one.
    // They would also number new objects separately while writing to one log, so the same name
    // could stand for two objects.
    RecordingPhysicsSDK(const RecordingPhysicsSDK&) = delete;
    RecordingPhysicsSDK& operator=(const RecordingPhysicsSDK&) = delete;

    // A factory for SetPhysicsSDKFactory: records "createSDK(<version>,
    // <seven words>)", then answers null or a recording Bullet kit as the
    // options say.
    static PhysicsSDK* Create(UInt32 version, const NxPhysicsSDKDesc& desc);
    // The factory is a plain function whose arguments have no room for a test's own data, so the
    // options reach Create through static storage. They must be set before the kit is created.
    // Being static, they also outlast the kit and the test: failures asked for in one test stay in
    // force for the next one in the same process until options without them are set.
    static void SetOptions(const Options& options);

    // The members from here on mirror the base interface, and override guards that. If a signature
    // in PhysicsSDK changes, the build stops here, where otherwise the method would become an
    // unrelated one and the calls would no longer be recorded.
    void release() override;
    // Has a failure switch of its own, apart from failSDK, so that a test can reach the case where
    // the kit was made but cooking did not start.
    bool NxInitCooking() override;
    void setParameter(int parameter, float value) override;
    float getParameter(int parameter) const override;
    // A scene gets its name when it is made, and later calls that take the scene print that name.
    // The first scene is "scene1" and the next "scene2", whatever other kinds of object were made
    // in between.
    NxScene* createScene(const NxSceneDesc& desc) override;
    void releaseScene(NxScene* scene) override;
    NxControllerManager* createControllerManager(NxUserAllocator* allocator) override;
    void releaseControllerManager(NxControllerManager* manager) override;
    void setGravity(NxScene* scene, const Vector3f& gravity) override;
    Vector3f getGravity(NxScene* scene) const override;
    void setTiming(NxScene* scene, float maxTimestep, UInt32 maxIterations, int method) override;
    // With failActors set the inner kit is not asked at all, so its scene does not end up holding
    // an actor that the caller was told does not exist.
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
    NxScene* getActorScene(NxActor* actor) const override;
    void setActorUserData(NxActor* actor, void* userData) override;
    void* getActorUserData(NxActor* actor) const override;
    bool isDynamic(NxActor* actor) const override;
    int getNbShapes(NxActor* actor) const override;
    // A read call, yet it hands out a handle, and a shape can come into being with its actor
    // instead of through createShape. The name tables are mutable, so a const call like this one
    // can still give a name.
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
    NxActor* getShapeActor(NxShape* shape) const override;
    void setShapeUserData(NxShape* shape, void* userData) override;
    void* getShapeUserData(NxShape* shape) const override;
    void setShapeGroup(NxShape* shape, UInt16 group) override;
    UInt16 getShapeGroup(NxShape* shape) const override;
    void setShapeFlag(NxShape* shape, UInt32 flag, bool value) override;
    bool getShapeFlag(NxShape* shape, UInt32 flag) const override;
    NxMaterialIndex getShapeMaterial(NxShape* shape) const override;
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
    void setShapeMaterial(NxShape* shape, NxMaterialIndex index) override;
    void setShapeLocalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation) override;
    void setShapeGlobalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation) override;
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
    void releaseCCDSkeleton(NxCCDSkeleton* skeleton) override;
    NxShapeType getShapeType(NxShape* shape) const override;
    void getShapeLocalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const override;
    void getShapeGlobalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const override;
    void getShapeWorldBounds(NxShape* shape, Vector3f& minimum, Vector3f& maximum) const override;
    bool saveBodyToDesc(NxActor* actor, NxBodyDesc& desc) const override;
    NxShape* createShape(NxActor* actor, const NxShapeDesc& desc) override;
    void releaseShape(NxActor* actor, NxShape* shape) override;
    NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) override;
    NxJoint* createJoint(NxScene* scene, const NxRevoluteJointDesc& desc) override;
    void releaseJoint(NxJoint* joint) override;
    void saveRevoluteJointToDesc(NxJoint* joint, NxRevoluteJointDesc& desc) const override;
    void loadRevoluteJointFromDesc(NxJoint* joint, const NxRevoluteJointDesc& desc) override;
    void setJointBreakable(NxJoint* joint, float maxForce, float maxTorque) override;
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

private:
    static std::string Text(const NxExtendedVec3& value);
    // Not static, unlike the overloads for vectors and scenes: as a member it can reach this kit's
    // name table through Name. The overloads for shapes, actors and joints are members too.
    std::string Text(const NxCapsuleControllerDesc& desc) const;
    static std::string FloatBits(float value);
    std::string Text(const NxShapeDesc& desc) const;
    std::size_t Record(const std::string& line) const;
    // Completes a line that is already in the log. The position has to come from the Record of the
    // same call, and the log must not be cleared in between, or the position would point to
    // another line or past the end.
    void Answer(std::size_t at, const std::string& answer) const;
    // Takes an untyped pointer so that one table serves scenes, actors, shapes, joints and
    // controllers alike. Logging a raw address instead would make the lines differ from run to
    // run.
    std::string Name(const void* handle) const;
    // Joins the kind with that kind's next number, so the second "actor" becomes "actor2". It
    // belongs where a handle first appears; calls that take a known handle use Name, which leaves
    // the numbering alone.
    std::string NameNew(const void* handle, const char* kind) const;
    // A float can need nine significant digits to be told apart from its neighbours. The step line
    // in the class comment shows them: 0.02F comes out as 0.0199999996, while a zero stays a plain
    // "0". With fewer digits, two different arguments could give equal lines and a comparison of
    // logs would miss it.
    static std::string Number(float value);
    static std::string Hex(UInt32 value);
    static std::string Text(const Vector3f& value);
    static std::string Text(const Quaternionf& value);
    // A ray query's origin, direction and maximum distance.
    static std::string Text(const NxRay& ray, float maxDist);
    // Static, so it has no access to the name table. Printing a handle from the description by its
    // name would require making this a member, as the actor overload is.
    static std::string Text(const NxSceneDesc& desc);
    static std::string Text(const NxMaterialDesc& desc);
    std::string Text(const NxActorDesc& desc) const;
    std::string Text(const NxRevoluteJointDesc& desc) const;

    // One set for the whole process, held by value. Only the vector that its log pointer refers to
    // belongs to the test.
    static Options s_Options;

    // Owned. Calls are passed on to it, so it has to stay alive until the last call on this kit
    // has returned.
    PhysicsSDK* m_Inner;
    std::vector<std::string>* m_Log;
    // Maps a handle's address to the name used in the log. It is mutable because const calls are
    // recorded as well and may name what they return.
    mutable std::map<const void*, std::string> m_Names;
    // How many names each kind has used so far. Separate counters keep the numbers steady: an
    // extra shape does not turn "actor2" into "actor3".
    mutable std::map<std::string, int> m_Counts;
};
