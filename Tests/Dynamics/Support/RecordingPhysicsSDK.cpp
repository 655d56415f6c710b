/*
 * Passes physics calls on to another PhysicsSDK and writes them as text lines into a log that
 * tests can read. A call that changes something is recorded and then forwarded. A query is
 * recorded, forwarded, and its result appended to the same line by Answer, which finds the line by
 * the index Record returned. Handles appear as names such as actor1, given when the object is
 * created, so that the text does not depend on addresses. Static options make creation or cooking
 * fail on purpose. A few plain queries are forwarded without a line.
 */
#include "Tests/Dynamics/Support/RecordingPhysicsSDK.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/BulletPhysicsSDK.h"
#include "Runtime/Utilities/Format.h"

#include <cstring>

// Shared by all instances. The failure switches are read at the time of each call, while the log
// pointer is taken over when Create builds an instance.
RecordingPhysicsSDK::Options RecordingPhysicsSDK::s_Options;

// Takes over the inner SDK, which is released with this object. The log is borrowed: it must live
// as long as this object and may be null.
RecordingPhysicsSDK::RecordingPhysicsSDK(PhysicsSDK* inner, std::vector<std::string>* log) : m_Inner(inner), m_Log(log)
{
    // Bullet gets the same log, so lines it writes during a step fall between the lines written
    // here. With another kind of inner SDK, or none, the cast gives null and this is skipped.
    if (BulletPhysicsSDK* bullet = dynamic_cast<BulletPhysicsSDK*>(m_Inner))
        bullet->SetStepLog(log);
}

RecordingPhysicsSDK::~RecordingPhysicsSDK()
{
    // Null after release(), which has then already released the inner SDK.
    if (m_Inner != nullptr)
        m_Inner->release();
}

// Stands in for the real factory. The attempt is logged before the failure switch is looked at, so
// a refused creation leaves a line too.
PhysicsSDK* RecordingPhysicsSDK::Create(UInt32 version, const NxPhysicsSDKDesc& desc)
{
    if (s_Options.log != nullptr)
    {
        // The bracket is closed after the loop. Version 2 with the words 5 and 7 gives
        // "createSDK(0x00000002, 5, 7)".
        std::string line = Format("createSDK(0x%08x", unsigned(version));
        for (UInt32 word : desc.words)
            line += Format(", %u", unsigned(word));
        s_Options.log->push_back(line + ")");
    }
    // Returns before the inner SDK exists, so there is nothing to release.
    if (s_Options.failSDK)
        return nullptr;
    // The memory label must match the one release() passes to OrvexDelete.
    return OrvexNew<RecordingPhysicsSDK>(kMemPhysics, BulletPhysicsSDK::Create(version, desc), s_Options.log);
}

// Copies the whole struct, so a switch the caller did not set goes back to its default. A new log
// pointer does not affect instances that already exist.
void RecordingPhysicsSDK::SetOptions(const Options& options)
{
    s_Options = options;
}

// Adds a line and returns its index for Answer. It can be const, and so usable from queries,
// because the log is reached through a pointer.
std::size_t RecordingPhysicsSDK::Record(const std::string& line) const
{
    // This 0 is no real index; Answer tests the log pointer again before using it.
    if (m_Log == nullptr)
        return 0;
    m_Log->push_back(line);
    // An index stays valid when the vector grows and moves its strings; a pointer to the line
    // would not.
    return m_Log->size() - 1;
}

// Completes the line of a query, for example "getMass(actor1)" to "getMass(actor1) -> 2". The
// caller passes its own index, so lines added by the inner call in between do no harm.
void RecordingPhysicsSDK::Answer(std::size_t at, const std::string& answer) const
{
    // The range check covers a log that was emptied between Record and Answer; the answer is then
    // dropped.
    if (m_Log != nullptr && at < m_Log->size())
        (*m_Log)[at] += " -> " + answer;
}

// Looks a handle up without changing the table. Handles that never went through NameNew read
// "unnamed".
std::string RecordingPhysicsSDK::Name(const void* handle) const
{
    if (handle == nullptr)
        return "null";
    // Uses find because operator[] would add an empty name for each unknown handle.
    std::map<const void*, std::string>::const_iterator found = m_Names.find(handle);
    return found != m_Names.end() ? found->second : std::string("unnamed");
}

// Gives a new object its name from a counter per kind: the first two actors are actor1 and actor2,
// and the first shape is shape1. Call it once per creation, since each call uses up a number.
std::string RecordingPhysicsSDK::NameNew(const void* handle, const char* kind) const
{
    // A failed creation uses no number, so the names that follow are not shifted.
    if (handle == nullptr)
        return "null";
    // A new object may reuse a released one's address: it gets a name of
    // its own.
    const std::string name = kind + std::to_string(++m_Counts[kind]);
    // Replaces the entry left by a released object at the same address. The release methods do not
    // remove entries, so until then a released handle keeps its old name.
    m_Names[handle] = name;
    return name;
}

std::string RecordingPhysicsSDK::Number(float value)
{
    return Format("%.9g", double(value));
}

// Lower case and without padding, so 16 becomes 0x10. FloatBits and the ray masks use fixed
// widths.
std::string RecordingPhysicsSDK::Hex(UInt32 value)
{
    return Format("0x%x", unsigned(value));
}

// Three components in brackets, for example "(1, 0.5, 0)".
std::string RecordingPhysicsSDK::Text(const Vector3f& value)
{
    return "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ")";
}

// The scalar part comes last, so the identity reads "(0, 0, 0, 1)".
std::string RecordingPhysicsSDK::Text(const Quaternionf& value)
{
    return "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ", " + Number(value.w) + ")";
}

// Just the flags are written; two descriptions that differ elsewhere give the same text.
std::string RecordingPhysicsSDK::Text(const NxSceneDesc& desc)
{
    return "flags=" + Hex(desc.flags);
}

// Dynamic friction stands before the slash and static friction after it.
std::string RecordingPhysicsSDK::Text(const NxMaterialDesc& desc)
{
    return "friction=" + Number(desc.dynamicFriction) + "/" + Number(desc.staticFriction) +
           " restitution=" + Number(desc.restitution) + " flags=" + Hex(desc.flags);
}

// Gives the number of shapes, not their contents, and says whether a body description is attached,
// which tells a dynamic actor from a static one.
std::string RecordingPhysicsSDK::Text(const NxActorDesc& desc) const
{
    return Format("shapes=%d body=%s", int(desc.shapes.size()), desc.body != nullptr ? "yes" : "no") +
           " position=" + Text(desc.globalPosition);
}

// Ends the life of this object: the line is written first, while the log pointer can still be
// read, and nothing may use the object after the call.
void RecordingPhysicsSDK::release()
{
    Record("release()");
    m_Inner->release();
    // Without this the destructor, run by the next line, would release the inner SDK a second
    // time.
    m_Inner = nullptr;
    // Deletes the object itself, so it must have been allocated by Create and this must stay the
    // last statement.
    OrvexDelete(this, kMemPhysics);
}

// With failCooking set, the && stops before the inner call, so cooking is not started at all. The
// result is not written to the log.
bool RecordingPhysicsSDK::NxInitCooking()
{
    Record("NxInitCooking()");
    return !s_Options.failCooking && m_Inner->NxInitCooking();
}

// Typical of the changing calls: the line goes in before the call is forwarded, so lines the inner
// SDK adds come after it.
void RecordingPhysicsSDK::setParameter(int parameter, float value)
{
    std::string line = std::string("setParameter(") + std::to_string(parameter) + ", " + Number(value) + ")";
    Record(line);
    m_Inner->setParameter(parameter, value);
}

// Typical of the queries: record, ask the inner SDK, complete the line and return the value
// unchanged.
float RecordingPhysicsSDK::getParameter(int parameter) const
{
    std::string line = std::string("getParameter(") + std::to_string(parameter) + ")";
    const std::size_t at = Record(line);
    float result = m_Inner->getParameter(parameter);
    Answer(at, Number(result));
    return result;
}

// The scene gets its name in the answer, as in "createScene(flags=0x0) -> scene1", and later lines
// refer to it by that name.
NxScene* RecordingPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    std::string line = std::string("createScene(") + Text(desc) + ")";
    const std::size_t at = Record(line);
    NxScene* result = m_Inner->createScene(desc);
    Answer(at, NameNew(result, "scene"));
    return result;
}

// The line is made before the scene goes away; its name stays in the table afterwards.
void RecordingPhysicsSDK::releaseScene(NxScene* scene)
{
    std::string line = std::string("releaseScene(") + Name(scene) + ")";
    Record(line);
    m_Inner->releaseScene(scene);
}

// The allocator is passed on but not written, so the brackets stay empty.
NxControllerManager* RecordingPhysicsSDK::createControllerManager(NxUserAllocator* allocator)
{
    std::string line = std::string("createControllerManager(") + "" + ")";
    const std::size_t at = Record(line);
    NxControllerManager* result = m_Inner->createControllerManager(allocator);
    Answer(at, NameNew(result, "controllers"));
    return result;
}

// Managers are named controllers1, controllers2 and so on; a single controller has the similar
// name controller1.
void RecordingPhysicsSDK::releaseControllerManager(NxControllerManager* manager)
{
    std::string line = std::string("releaseControllerManager(") + Name(manager) + ")";
    Record(line);
    m_Inner->releaseControllerManager(manager);
}

// The gravity is written in full, so a test can tell a repeated value from a changed one.
void RecordingPhysicsSDK::setGravity(NxScene* scene, const Vector3f& gravity)
{
    std::string line = std::string("setGravity(") + Name(scene) + ", " + Text(gravity) + ")";
    Record(line);
    m_Inner->setGravity(scene, gravity);
}

// The answer is the vector the inner SDK holds, which need not be the one last passed to
// setGravity.
Vector3f RecordingPhysicsSDK::getGravity(NxScene* scene) const
{
    std::string line = std::string("getGravity(") + Name(scene) + ")";
    const std::size_t at = Record(line);
    Vector3f result = m_Inner->getGravity(scene);
    Answer(at, Text(result));
    return result;
}

// After the scene come the longest step, the iteration limit and the method, the last as a plain
// number.
void RecordingPhysicsSDK::setTiming(NxScene* scene, float maxTimestep, UInt32 maxIterations, int method)
{
    std::string line = std::string("setTiming(") + Name(scene) + ", " + Number(maxTimestep) + ", " +
                       std::to_string(unsigned(maxIterations)) + ", " + std::to_string(method) + ")";
    Record(line);
    m_Inner->setTiming(scene, maxTimestep, maxIterations, method);
}

// Names the actor and the shapes made together with it, so that later lines can refer to both.
NxActor* RecordingPhysicsSDK::createActor(NxScene* scene, const NxActorDesc& desc)
{
    std::string line = std::string("createActor(") + Name(scene) + ", " + Text(desc) + ")";
    const std::size_t at = Record(line);
    // The line gets its "null" answer here because the inner SDK is not asked. Callers see what
    // they would see if the physics engine had refused.
    if (s_Options.failActors)
    {
        Answer(at, "null");
        return nullptr;
    }
    NxActor* result = m_Inner->createActor(scene, desc);
    Answer(at, NameNew(result, "actor"));
    // The null test must come first, as a failed creation has no shapes to count. The inner SDK is
    // asked directly, so this naming adds no lines to the log.
    for (int index = 0; result != nullptr && index < m_Inner->getNbShapes(result); ++index)
        NameNew(m_Inner->getShape(result, index), "shape");
    return result;
}

void RecordingPhysicsSDK::releaseActor(NxActor* actor)
{
    std::string line = std::string("releaseActor(") + Name(actor) + ")";
    Record(line);
    m_Inner->releaseActor(actor);
}

// A material is known by its index within the scene, so the answer is a number and no name is
// given.
NxMaterialIndex RecordingPhysicsSDK::createMaterial(NxScene* scene, const NxMaterialDesc& desc)
{
    std::string line = std::string("createMaterial(") + Name(scene) + ", " + Text(desc) + ")";
    const std::size_t at = Record(line);
    NxMaterialIndex result = m_Inner->createMaterial(scene, desc);
    Answer(at, std::to_string(result));
    return result;
}

// The same index may exist in another scene, which is why the scene is written too.
void RecordingPhysicsSDK::releaseMaterial(NxScene* scene, NxMaterialIndex index)
{
    std::string line = std::string("releaseMaterial(") + Name(scene) + ", " + std::to_string(unsigned(index)) + ")";
    Record(line);
    m_Inner->releaseMaterial(scene, index);
}

// The answer tells just whether the call succeeded; the description filled in for the caller is
// not written.
bool RecordingPhysicsSDK::getMaterialDesc(NxScene* scene, NxMaterialIndex index, NxMaterialDesc& desc) const
{
    std::string line = std::string("getMaterialDesc(") + Name(scene) + ", " + std::to_string(unsigned(index)) + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->getMaterialDesc(scene, index, desc);
    Answer(at, result ? "true" : "false");
    return result;
}

// Writes the complete new description, so the log shows values that did not change as well.
void RecordingPhysicsSDK::setMaterialDesc(NxScene* scene, NxMaterialIndex index, const NxMaterialDesc& desc)
{
    std::string line = std::string("setMaterialDesc(") + Name(scene) + ", " + std::to_string(unsigned(index)) + ", " +
                       Text(desc) + ")";
    Record(line);
    m_Inner->setMaterialDesc(scene, index, desc);
}

// The two groups are written in the order given; the pair is not sorted, so (1, 2) and (2, 1) give
// different lines.
void RecordingPhysicsSDK::setGroupCollisionFlag(NxScene* scene, int a, int b, bool collide)
{
    std::string line = std::string("setGroupCollisionFlag(") + Name(scene) + ", " + std::to_string(a) + ", " +
                       std::to_string(b) + ", " + std::string(collide ? "true" : "false") + ")";
    Record(line);
    m_Inner->setGroupCollisionFlag(scene, a, b, collide);
}

// Takes the groups in the same order as the setter, which makes the two lines easy to compare.
bool RecordingPhysicsSDK::getGroupCollisionFlag(NxScene* scene, int a, int b) const
{
    std::string line =
        std::string("getGroupCollisionFlag(") + Name(scene) + ", " + std::to_string(a) + ", " + std::to_string(b) + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->getGroupCollisionFlag(scene, a, b);
    Answer(at, result ? "true" : "false");
    return result;
}

// These flags are written in decimal, unlike the actor, body and shape flags: 16 appears as 16,
// not 0x10.
void RecordingPhysicsSDK::setActorGroupPairFlags(NxScene* scene, int a, int b, UInt32 flags)
{
    std::string line = std::string("setActorGroupPairFlags(") + Name(scene) + ", " + std::to_string(a) + ", " +
                       std::to_string(b) + ", " + std::to_string(unsigned(flags)) + ")";
    Record(line);
    m_Inner->setActorGroupPairFlags(scene, a, b, flags);
}

// Answers in decimal too, matching the setter.
UInt32 RecordingPhysicsSDK::getActorGroupPairFlags(NxScene* scene, int a, int b) const
{
    std::string line = std::string("getActorGroupPairFlags(") + Name(scene) + ", " + std::to_string(a) + ", " +
                       std::to_string(b) + ")";
    const std::size_t at = Record(line);
    UInt32 result = m_Inner->getActorGroupPairFlags(scene, a, b);
    Answer(at, std::to_string(result));
    return result;
}

// Callbacks are written as "set" or "null", because an address would differ from run to run.
void RecordingPhysicsSDK::setUserNotify(NxScene* scene, NxUserNotify* notify)
{
    std::string line =
        std::string("setUserNotify(") + Name(scene) + ", " + std::string(notify != nullptr ? "set" : "null") + ")";
    Record(line);
    m_Inner->setUserNotify(scene, notify);
}

// The answer tells that a callback is installed but not which one; tests that care must compare
// the returned pointer.
NxUserNotify* RecordingPhysicsSDK::getUserNotify(NxScene* scene) const
{
    std::string line = std::string("getUserNotify(") + Name(scene) + ")";
    const std::size_t at = Record(line);
    NxUserNotify* result = m_Inner->getUserNotify(scene);
    Answer(at, result != nullptr ? "set" : "null");
    return result;
}

// Replacing one report by another gives the same "set" as installing the first.
void RecordingPhysicsSDK::setUserTriggerReport(NxScene* scene, NxUserTriggerReport* report)
{
    std::string line = std::string("setUserTriggerReport(") + Name(scene) + ", " +
                       std::string(report != nullptr ? "set" : "null") + ")";
    Record(line);
    m_Inner->setUserTriggerReport(scene, report);
}

NxUserTriggerReport* RecordingPhysicsSDK::getUserTriggerReport(NxScene* scene) const
{
    std::string line = std::string("getUserTriggerReport(") + Name(scene) + ")";
    const std::size_t at = Record(line);
    NxUserTriggerReport* result = m_Inner->getUserTriggerReport(scene);
    Answer(at, result != nullptr ? "set" : "null");
    return result;
}

// The contact report has its own line, so a test can check each of the three callbacks separately.
void RecordingPhysicsSDK::setUserContactReport(NxScene* scene, NxUserContactReport* report)
{
    std::string line = std::string("setUserContactReport(") + Name(scene) + ", " +
                       std::string(report != nullptr ? "set" : "null") + ")";
    Record(line);
    m_Inner->setUserContactReport(scene, report);
}

NxUserContactReport* RecordingPhysicsSDK::getUserContactReport(NxScene* scene) const
{
    std::string line = std::string("getUserContactReport(") + Name(scene) + ")";
    const std::size_t at = Record(line);
    NxUserContactReport* result = m_Inner->getUserContactReport(scene);
    Answer(at, result != nullptr ? "set" : "null");
    return result;
}

// The line comes before the step runs, so what Bullet writes to the shared log during the step
// follows it. A step of 0.02 in the first scene reads "simulate(scene1, 0.0199999996)".
void RecordingPhysicsSDK::simulate(NxScene* scene, float elapsedTime)
{
    std::string line = std::string("simulate(") + Name(scene) + ", " + Number(elapsedTime) + ")";
    Record(line);
    m_Inner->simulate(scene, elapsedTime);
}

// Recorded although it has no result, so that its place between simulate and fetchResults can be
// checked.
void RecordingPhysicsSDK::flushStream(NxScene* scene)
{
    std::string line = std::string("flushStream(") + Name(scene) + ")";
    Record(line);
    m_Inner->flushStream(scene);
}

// The first true or false is the caller's wish to wait; the one after the arrow is the result.
bool RecordingPhysicsSDK::fetchResults(NxScene* scene, bool block)
{
    std::string line = std::string("fetchResults(") + Name(scene) + ", " + std::string(block ? "true" : "false") + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->fetchResults(scene, block);
    Answer(at, result ? "true" : "false");
    return result;
}

// Asks the inner SDK. The name counters would not do, since they count objects ever made and never
// go down.
int RecordingPhysicsSDK::getNbActors(NxScene* scene) const
{
    std::string line = std::string("getNbActors(") + Name(scene) + ")";
    const std::size_t at = Record(line);
    int result = m_Inner->getNbActors(scene);
    Answer(at, std::to_string(result));
    return result;
}

// Written as its own query, apart from the shapes of a single actor.
int RecordingPhysicsSDK::getNbStaticShapes(NxScene* scene) const
{
    std::string line = std::string("getNbStaticShapes(") + Name(scene) + ")";
    const std::size_t at = Record(line);
    int result = m_Inner->getNbStaticShapes(scene);
    Answer(at, std::to_string(result));
    return result;
}

// Counts the joints the inner scene holds now, whatever numbers the joint names have reached.
int RecordingPhysicsSDK::getNbJoints(NxScene* scene) const
{
    std::string line = std::string("getNbJoints(") + Name(scene) + ")";
    const std::size_t at = Record(line);
    int result = m_Inner->getNbJoints(scene);
    Answer(at, std::to_string(result));
    return result;
}

// Uses Name and not NameNew, since the scene is an existing object and must keep the name it has.
NxScene* RecordingPhysicsSDK::getActorScene(NxActor* actor) const
{
    std::string line = std::string("getActorScene(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    NxScene* result = m_Inner->getActorScene(actor);
    Answer(at, Name(result));
    return result;
}

// The pointer itself is not written, for the same reason as with callbacks.
void RecordingPhysicsSDK::setActorUserData(NxActor* actor, void* userData)
{
    std::string line =
        std::string("setActorUserData(") + Name(actor) + ", " + std::string(userData != nullptr ? "set" : "null") + ")";
    Record(line);
    m_Inner->setActorUserData(actor, userData);
}

// The line cannot show whose data it is; the caller gets the pointer unchanged.
void* RecordingPhysicsSDK::getActorUserData(NxActor* actor) const
{
    std::string line = std::string("getActorUserData(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    void* result = m_Inner->getActorUserData(actor);
    Answer(at, result != nullptr ? "set" : "null");
    return result;
}

// Forwarded for each call without caching, so the answer follows the actor's present state.
bool RecordingPhysicsSDK::isDynamic(NxActor* actor) const
{
    std::string line = std::string("isDynamic(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->isDynamic(actor);
    Answer(at, result ? "true" : "false");
    return result;
}

// Also adds a line of its own, so a test that counts lines should clear the log after such checks.
int RecordingPhysicsSDK::getNbShapes(NxActor* actor) const
{
    std::string line = std::string("getNbShapes(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    int result = m_Inner->getNbShapes(actor);
    Answer(at, std::to_string(result));
    return result;
}

// Does not name the shape. One made by createActor or createShape is already known; any other
// reads "unnamed".
NxShape* RecordingPhysicsSDK::getShape(NxActor* actor, int index) const
{
    std::string line = std::string("getShape(") + Name(actor) + ", " + std::to_string(index) + ")";
    const std::size_t at = Record(line);
    NxShape* result = m_Inner->getShape(actor, index);
    Answer(at, Name(result));
    return result;
}

// Position comes first and rotation second, as in the other pose lines.
void RecordingPhysicsSDK::setGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation)
{
    std::string line =
        std::string("setGlobalPose(") + Name(actor) + ", " + Text(position) + ", " + Text(rotation) + ")";
    Record(line);
    m_Inner->setGlobalPose(actor, position, rotation);
}

// Separate from getGlobalPose, so the log shows whether a caller asked for one half or for both.
Vector3f RecordingPhysicsSDK::getGlobalPosition(NxActor* actor) const
{
    std::string line = std::string("getGlobalPosition(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    Vector3f result = m_Inner->getGlobalPosition(actor);
    Answer(at, Text(result));
    return result;
}

// Four numbers with w last, in the same form the setters write.
Quaternionf RecordingPhysicsSDK::getGlobalRotation(NxActor* actor) const
{
    std::string line = std::string("getGlobalRotation(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    Quaternionf result = m_Inner->getGlobalRotation(actor);
    Answer(at, Text(result));
    return result;
}

void RecordingPhysicsSDK::getGlobalPose(NxActor* actor, Vector3f& position, Quaternionf& rotation) const
{
    std::string line = std::string("getGlobalPose(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    // Both outputs are filled here and written afterwards; before the call they hold whatever the
    // caller left in them.
    m_Inner->getGlobalPose(actor, position, rotation);
    Answer(at, Text(position) + ", " + Text(rotation));
}

// The group is written as a number, with no check of its range.
void RecordingPhysicsSDK::setActorGroup(NxActor* actor, UInt16 group)
{
    std::string line = std::string("setActorGroup(") + Name(actor) + ", " + std::to_string(unsigned(group)) + ")";
    Record(line);
    m_Inner->setActorGroup(actor, group);
}

UInt16 RecordingPhysicsSDK::getActorGroup(NxActor* actor) const
{
    std::string line = std::string("getActorGroup(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    UInt16 result = m_Inner->getActorGroup(actor);
    Answer(at, std::to_string(result));
    return result;
}

// The mask is written as given, so several bits raised in one call stay one line.
void RecordingPhysicsSDK::raiseActorFlag(NxActor* actor, UInt32 flag)
{
    std::string line = std::string("raiseActorFlag(") + Name(actor) + ", " + Hex(flag) + ")";
    Record(line);
    m_Inner->raiseActorFlag(actor, flag);
}

// Clearing has its own method name, so the line needs no true or false.
void RecordingPhysicsSDK::clearActorFlag(NxActor* actor, UInt32 flag)
{
    std::string line = std::string("clearActorFlag(") + Name(actor) + ", " + Hex(flag) + ")";
    Record(line);
    m_Inner->clearActorFlag(actor, flag);
}

// The flag asked for is part of the line; a test can search for one bit.
bool RecordingPhysicsSDK::readActorFlag(NxActor* actor, UInt32 flag) const
{
    std::string line = std::string("readActorFlag(") + Name(actor) + ", " + Hex(flag) + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->readActorFlag(actor, flag);
    Answer(at, result ? "true" : "false");
    return result;
}

// Body flags are kept apart from actor flags, because the same bit may mean something else in each
// set.
void RecordingPhysicsSDK::raiseBodyFlag(NxActor* actor, UInt32 flag)
{
    std::string line = std::string("raiseBodyFlag(") + Name(actor) + ", " + Hex(flag) + ")";
    Record(line);
    m_Inner->raiseBodyFlag(actor, flag);
}

// Clearing a bit that was not set is recorded all the same.
void RecordingPhysicsSDK::clearBodyFlag(NxActor* actor, UInt32 flag)
{
    std::string line = std::string("clearBodyFlag(") + Name(actor) + ", " + Hex(flag) + ")";
    Record(line);
    m_Inner->clearBodyFlag(actor, flag);
}

// Reads the inner state rather than replaying the log, so it also shows bits that were set without
// passing through here.
bool RecordingPhysicsSDK::readBodyFlag(NxActor* actor, UInt32 flag) const
{
    std::string line = std::string("readBodyFlag(") + Name(actor) + ", " + Hex(flag) + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->readBodyFlag(actor, flag);
    Answer(at, result ? "true" : "false");
    return result;
}

// Written whether or not the value differs from the present velocity.
void RecordingPhysicsSDK::setLinearVelocity(NxActor* actor, const Vector3f& velocity)
{
    std::string line = std::string("setLinearVelocity(") + Name(actor) + ", " + Text(velocity) + ")";
    Record(line);
    m_Inner->setLinearVelocity(actor, velocity);
}

Vector3f RecordingPhysicsSDK::getLinearVelocity(NxActor* actor) const
{
    std::string line = std::string("getLinearVelocity(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    Vector3f result = m_Inner->getLinearVelocity(actor);
    Answer(at, Text(result));
    return result;
}

// Ends with the mode and the wake switch, for example "addForce(actor1, (1, 0, 0), 2, true)".
void RecordingPhysicsSDK::addForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp)
{
    std::string line = std::string("addForce(") + Name(actor) + ", " + Text(force) + ", " + std::to_string(mode) +
                       ", " + std::string(wakeUp ? "true" : "false") + ")";
    Record(line);
    m_Inner->addForce(actor, force, mode, wakeUp);
}

// The way back from a shape to its actor, whose name was given at creation.
NxActor* RecordingPhysicsSDK::getShapeActor(NxShape* shape) const
{
    std::string line = std::string("getShapeActor(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    NxActor* result = m_Inner->getShapeActor(shape);
    Answer(at, Name(result));
    return result;
}

// The same "set" or "null" form as for actors.
void RecordingPhysicsSDK::setShapeUserData(NxShape* shape, void* userData)
{
    std::string line =
        std::string("setShapeUserData(") + Name(shape) + ", " + std::string(userData != nullptr ? "set" : "null") + ")";
    Record(line);
    m_Inner->setShapeUserData(shape, userData);
}

void* RecordingPhysicsSDK::getShapeUserData(NxShape* shape) const
{
    std::string line = std::string("getShapeUserData(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    void* result = m_Inner->getShapeUserData(shape);
    Answer(at, result != nullptr ? "set" : "null");
    return result;
}

// A shape's group is separate from its actor's group, hence the separate method name in the log.
void RecordingPhysicsSDK::setShapeGroup(NxShape* shape, UInt16 group)
{
    std::string line = std::string("setShapeGroup(") + Name(shape) + ", " + std::to_string(unsigned(group)) + ")";
    Record(line);
    m_Inner->setShapeGroup(shape, group);
}

UInt16 RecordingPhysicsSDK::getShapeGroup(NxShape* shape) const
{
    std::string line = std::string("getShapeGroup(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    UInt16 result = m_Inner->getShapeGroup(shape);
    Answer(at, std::to_string(result));
    return result;
}

// One method both sets and clears, so unlike raiseActorFlag and clearActorFlag the line must carry
// the value.
void RecordingPhysicsSDK::setShapeFlag(NxShape* shape, UInt32 flag, bool value)
{
    std::string line = std::string("setShapeFlag(") + Name(shape) + ", " + Hex(flag) + ", " +
                       std::string(value ? "true" : "false") + ")";
    Record(line);
    m_Inner->setShapeFlag(shape, flag, value);
}

// Answers for the mask as the inner SDK reads it; the wrapper does not split it into bits.
bool RecordingPhysicsSDK::getShapeFlag(NxShape* shape, UInt32 flag) const
{
    std::string line = std::string("getShapeFlag(") + Name(shape) + ", " + Hex(flag) + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->getShapeFlag(shape, flag);
    Answer(at, result ? "true" : "false");
    return result;
}

// The answer is the material's index, to be looked up in the shape's own scene.
NxMaterialIndex RecordingPhysicsSDK::getShapeMaterial(NxShape* shape) const
{
    std::string line = std::string("getShapeMaterial(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    NxMaterialIndex result = m_Inner->getShapeMaterial(shape);
    Answer(at, std::to_string(result));
    return result;
}

// Has its own name in the log, so it can be told from a full setGlobalPose and from
// moveGlobalPosition.
void RecordingPhysicsSDK::setGlobalPosition(NxActor* actor, const Vector3f& position)
{
    std::string line = std::string("setGlobalPosition(") + Name(actor) + ", " + Text(position) + ")";
    Record(line);
    m_Inner->setGlobalPosition(actor, position);
}

// The counterpart that sets the rotation alone.
void RecordingPhysicsSDK::setGlobalOrientation(NxActor* actor, const Quaternionf& rotation)
{
    std::string line = std::string("setGlobalOrientation(") + Name(actor) + ", " + Text(rotation) + ")";
    Record(line);
    m_Inner->setGlobalOrientation(actor, rotation);
}

// The move calls are logged under names that differ from the set calls, so a test can tell a
// kinematic move from a teleport even when the target is the same.
void RecordingPhysicsSDK::moveGlobalPose(NxActor* actor, const Vector3f& position, const Quaternionf& rotation)
{
    std::string line =
        std::string("moveGlobalPose(") + Name(actor) + ", " + Text(position) + ", " + Text(rotation) + ")";
    Record(line);
    m_Inner->moveGlobalPose(actor, position, rotation);
}

// The position is the target of the move, not an offset added to the present place.
void RecordingPhysicsSDK::moveGlobalPosition(NxActor* actor, const Vector3f& position)
{
    std::string line = std::string("moveGlobalPosition(") + Name(actor) + ", " + Text(position) + ")";
    Record(line);
    m_Inner->moveGlobalPosition(actor, position);
}

// Forwards the rotation unchanged; it is not normalised here.
void RecordingPhysicsSDK::moveGlobalOrientation(NxActor* actor, const Quaternionf& rotation)
{
    std::string line = std::string("moveGlobalOrientation(") + Name(actor) + ", " + Text(rotation) + ")";
    Record(line);
    m_Inner->moveGlobalOrientation(actor, rotation);
}

// No limit is applied here, so the log shows exactly the mass the component passed on.
void RecordingPhysicsSDK::setMass(NxActor* actor, float mass)
{
    std::string line = std::string("setMass(") + Name(actor) + ", " + Number(mass) + ")";
    Record(line);
    m_Inner->setMass(actor, mass);
}

// The text is rounded to nine digits, while the caller gets the value itself.
float RecordingPhysicsSDK::getMass(NxActor* actor) const
{
    std::string line = std::string("getMass(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    float result = m_Inner->getMass(actor);
    Answer(at, Number(result));
    return result;
}

// The setter has Offset in its name and the getter below does not, so searching the log for one
// does not find the other.
void RecordingPhysicsSDK::setCMassOffsetLocalPosition(NxActor* actor, const Vector3f& position)
{
    std::string line = std::string("setCMassOffsetLocalPosition(") + Name(actor) + ", " + Text(position) + ")";
    Record(line);
    m_Inner->setCMassOffsetLocalPosition(actor, position);
}

Vector3f RecordingPhysicsSDK::getCMassLocalPosition(NxActor* actor) const
{
    std::string line = std::string("getCMassLocalPosition(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    Vector3f result = m_Inner->getCMassLocalPosition(actor);
    Answer(at, Text(result));
    return result;
}

// The three moments are written as one vector in the order x, y, z.
void RecordingPhysicsSDK::setMassSpaceInertiaTensor(NxActor* actor, const Vector3f& inertia)
{
    std::string line = std::string("setMassSpaceInertiaTensor(") + Name(actor) + ", " + Text(inertia) + ")";
    Record(line);
    m_Inner->setMassSpaceInertiaTensor(actor, inertia);
}

Vector3f RecordingPhysicsSDK::getMassSpaceInertiaTensor(NxActor* actor) const
{
    std::string line = std::string("getMassSpaceInertiaTensor(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    Vector3f result = m_Inner->getMassSpaceInertiaTensor(actor);
    Answer(at, Text(result));
    return result;
}

// Density stands before the total mass; both are passed on as given, and choosing between them is
// left to the inner SDK.
void RecordingPhysicsSDK::updateMassFromShapes(NxActor* actor, float density, float totalMass)
{
    std::string line =
        std::string("updateMassFromShapes(") + Name(actor) + ", " + Number(density) + ", " + Number(totalMass) + ")";
    Record(line);
    m_Inner->updateMassFromShapes(actor, density, totalMass);
}

// Negative and very large values go through unchanged, so a line shows the damping before any
// clamping by the simulation.
void RecordingPhysicsSDK::setLinearDamping(NxActor* actor, float damping)
{
    std::string line = std::string("setLinearDamping(") + Name(actor) + ", " + Number(damping) + ")";
    Record(line);
    m_Inner->setLinearDamping(actor, damping);
}

// Shows the damping the inner SDK stores, which can be compared with the value in the setter's
// line.
float RecordingPhysicsSDK::getLinearDamping(NxActor* actor) const
{
    std::string line = std::string("getLinearDamping(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    float result = m_Inner->getLinearDamping(actor);
    Answer(at, Number(result));
    return result;
}

// Logged apart from linear damping, so a test can see which of the two a property change touched.
void RecordingPhysicsSDK::setAngularDamping(NxActor* actor, float damping)
{
    std::string line = std::string("setAngularDamping(") + Name(actor) + ", " + Number(damping) + ")";
    Record(line);
    m_Inner->setAngularDamping(actor, damping);
}

float RecordingPhysicsSDK::getAngularDamping(NxActor* actor) const
{
    std::string line = std::string("getAngularDamping(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    float result = m_Inner->getAngularDamping(actor);
    Answer(at, Number(result));
    return result;
}

// A vector around whose direction the body turns, written like any other.
void RecordingPhysicsSDK::setAngularVelocity(NxActor* actor, const Vector3f& velocity)
{
    std::string line = std::string("setAngularVelocity(") + Name(actor) + ", " + Text(velocity) + ")";
    Record(line);
    m_Inner->setAngularVelocity(actor, velocity);
}

Vector3f RecordingPhysicsSDK::getAngularVelocity(NxActor* actor) const
{
    std::string line = std::string("getAngularVelocity(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    Vector3f result = m_Inner->getAngularVelocity(actor);
    Answer(at, Text(result));
    return result;
}

// "addLocalForce(" does not contain "addForce(", so a search for one does not count the other. The
// force is written in the actor's own frame, before any rotation.
void RecordingPhysicsSDK::addLocalForce(NxActor* actor, const Vector3f& force, int mode, bool wakeUp)
{
    std::string line = std::string("addLocalForce(") + Name(actor) + ", " + Text(force) + ", " +
                       std::to_string(int(mode)) + ", " + std::string(wakeUp ? "true" : "false") + ")";
    Record(line);
    m_Inner->addLocalForce(actor, force, mode, wakeUp);
}

// Mode and wake switch follow the torque, in the same order as for forces.
void RecordingPhysicsSDK::addTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp)
{
    std::string line = std::string("addTorque(") + Name(actor) + ", " + Text(torque) + ", " +
                       std::to_string(int(mode)) + ", " + std::string(wakeUp ? "true" : "false") + ")";
    Record(line);
    m_Inner->addTorque(actor, torque, mode, wakeUp);
}

// As with local forces, the vector is not turned into the world frame before it is written.
void RecordingPhysicsSDK::addLocalTorque(NxActor* actor, const Vector3f& torque, int mode, bool wakeUp)
{
    std::string line = std::string("addLocalTorque(") + Name(actor) + ", " + Text(torque) + ", " +
                       std::to_string(int(mode)) + ", " + std::string(wakeUp ? "true" : "false") + ")";
    Record(line);
    m_Inner->addLocalTorque(actor, torque, mode, wakeUp);
}

// Answers from the inner SDK's present state; asking does not wake the actor here.
bool RecordingPhysicsSDK::isSleeping(NxActor* actor) const
{
    std::string line = std::string("isSleeping(") + Name(actor) + ")";
    const std::size_t at = Record(line);
    bool result = m_Inner->isSleeping(actor);
    Answer(at, std::string(result ? "true" : "false"));
    return result;
}

// Writes the counter twice, as decimal text and as bits: 0.4F gives "wakeUp(actor1,
// 0.400000006/0x3ECCCCCD)". A test can then check the exact float.
void RecordingPhysicsSDK::wakeUp(NxActor* actor, float wakeCounter)
{
    std::string line =
        std::string("wakeUp(") + Name(actor) + ", " + Number(wakeCounter) + "/" + FloatBits(wakeCounter) + ")";
    Record(line);
    m_Inner->wakeUp(actor, wakeCounter);
}

// There is no counter to write, since sleeping starts at once.
void RecordingPhysicsSDK::putToSleep(NxActor* actor)
{
    std::string line = std::string("putToSleep(") + Name(actor) + ")";
    Record(line);
    m_Inner->putToSleep(actor);
}

// Just the index is written, so a change to the material's own values does not show in this line.
void RecordingPhysicsSDK::setShapeMaterial(NxShape* shape, NxMaterialIndex index)
{
    std::string line = std::string("setShapeMaterial(") + Name(shape) + ", " + std::to_string(int(index)) + ")";
    Record(line);
    m_Inner->setShapeMaterial(shape, index);
}

// The pose is relative to the actor; compare the next method, whose line looks alike apart from
// its name.
void RecordingPhysicsSDK::setShapeLocalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation)
{
    std::string line =
        std::string("setShapeLocalPose(") + Name(shape) + ", " + Text(position) + ", " + Text(rotation) + ")";
    Record(line);
    m_Inner->setShapeLocalPose(shape, position, rotation);
}

// The pose is in world space, and turning it into a local one is left to the inner SDK.
void RecordingPhysicsSDK::setShapeGlobalPose(NxShape* shape, const Vector3f& position, const Quaternionf& rotation)
{
    std::string line =
        std::string("setShapeGlobalPose(") + Name(shape) + ", " + Text(position) + ", " + Text(rotation) + ")";
    Record(line);
    m_Inner->setShapeGlobalPose(shape, position, rotation);
}

// A shape without a skeleton answers "null"; one with a skeleton answers the name
// createCCDSkeleton gave it.
NxCCDSkeleton* RecordingPhysicsSDK::getShapeCCDSkeleton(NxShape* shape) const
{
    std::string line = std::string("getShapeCCDSkeleton(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    NxCCDSkeleton* result = m_Inner->getShapeCCDSkeleton(shape);
    Answer(at, Name(result));
    return result;
}

// Writes the half extents, so a box 1 wide appears as 0.5.
void RecordingPhysicsSDK::setBoxDimensions(NxShape* shape, const Vector3f& halfExtents)
{
    std::string line = std::string("setBoxDimensions(") + Name(shape) + ", " + Text(halfExtents) + ")";
    Record(line);
    m_Inner->setBoxDimensions(shape, halfExtents);
}

// Returns half extents as well; double them before comparing with a full size.
Vector3f RecordingPhysicsSDK::getBoxDimensions(NxShape* shape) const
{
    std::string line = std::string("getBoxDimensions(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    Vector3f result = m_Inner->getBoxDimensions(shape);
    Answer(at, Text(result));
    return result;
}

// The radius is the final one passed to the engine, after any scaling done by the caller.
void RecordingPhysicsSDK::setSphereRadius(NxShape* shape, float radius)
{
    std::string line = std::string("setSphereRadius(") + Name(shape) + ", " + Number(radius) + ")";
    Record(line);
    m_Inner->setSphereRadius(shape, radius);
}

float RecordingPhysicsSDK::getSphereRadius(NxShape* shape) const
{
    std::string line = std::string("getSphereRadius(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    float result = m_Inner->getSphereRadius(shape);
    Answer(at, Number(result));
    return result;
}

// Radius and height of a capsule are set by two calls, so a full change of size leaves two lines.
void RecordingPhysicsSDK::setCapsuleRadius(NxShape* shape, float radius)
{
    std::string line = std::string("setCapsuleRadius(") + Name(shape) + ", " + Number(radius) + ")";
    Record(line);
    m_Inner->setCapsuleRadius(shape, radius);
}

float RecordingPhysicsSDK::getCapsuleRadius(NxShape* shape) const
{
    std::string line = std::string("getCapsuleRadius(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    float result = m_Inner->getCapsuleRadius(shape);
    Answer(at, Number(result));
    return result;
}

void RecordingPhysicsSDK::setCapsuleHeight(NxShape* shape, float height)
{
    std::string line = std::string("setCapsuleHeight(") + Name(shape) + ", " + Number(height) + ")";
    Record(line);
    m_Inner->setCapsuleHeight(shape, height);
}

// The shared part of the four ray lines: origin, direction, longest distance. The direction is
// written as given and not normalised.
std::string RecordingPhysicsSDK::Text(const NxRay& ray, float maxDist)
{
    return Text(ray.orig) + ", " + Text(ray.dir) + ", " + Number(maxDist);
}

// The hit record is filled for the caller but not written; a miss answers "null".
NxShape* RecordingPhysicsSDK::raycastClosestShape(NxScene* scene, const NxRay& ray, NxRaycastHit& hit, UInt32 groups,
                                                  float maxDist)
{
    // The group mask is padded to eight hex digits, so masks line up and 1 reads 0x00000001.
    const std::size_t at = Record(std::string("raycastClosestShape(") + Name(scene) + ", " + Text(ray, maxDist) + ", " +
                                  Format("0x%08x", unsigned(groups)) + ")");
    NxShape* result = m_Inner->raycastClosestShape(scene, ray, hit, groups, maxDist);
    Answer(at, Name(result));
    return result;
}

// Answers yes or no without naming the shape, as the inner SDK does not report one.
bool RecordingPhysicsSDK::raycastAnyShape(NxScene* scene, const NxRay& ray, UInt32 groups, float maxDist)
{
    const std::size_t at = Record(std::string("raycastAnyShape(") + Name(scene) + ", " + Text(ray, maxDist) + ", " +
                                  Format("0x%08x", unsigned(groups)) + ")");
    const bool result = m_Inner->raycastAnyShape(scene, ray, groups, maxDist);
    Answer(at, result ? "true" : "false");
    return result;
}

// The answer is the count returned by the inner SDK. If the report makes physics calls while it
// runs, their lines land between, and the stored index still completes the right one.
UInt32 RecordingPhysicsSDK::raycastAllShapes(NxScene* scene, const NxRay& ray, NxUserRaycastReport& report,
                                             UInt32 groups, float maxDist)
{
    const std::size_t at = Record(std::string("raycastAllShapes(") + Name(scene) + ", " + Text(ray, maxDist) + ", " +
                                  Format("0x%08x", unsigned(groups)) + ")");
    const UInt32 result = m_Inner->raycastAllShapes(scene, ray, report, groups, maxDist);
    Answer(at, Format("%u", unsigned(result)));
    return result;
}

// Tests a single shape, so neither scene nor group mask is part of the line.
bool RecordingPhysicsSDK::raycastShape(NxShape* shape, const NxRay& ray, NxRaycastHit& hit, float maxDist)
{
    const std::size_t at = Record(std::string("raycastShape(") + Name(shape) + ", " + Text(ray, maxDist) + ")");
    const bool result = m_Inner->raycastShape(shape, ray, hit, maxDist);
    Answer(at, result ? "true" : "false");
    return result;
}

float RecordingPhysicsSDK::getCapsuleHeight(NxShape* shape) const
{
    std::string line = std::string("getCapsuleHeight(") + Name(shape) + ")";
    const std::size_t at = Record(line);
    float result = m_Inner->getCapsuleHeight(shape);
    Answer(at, Number(result));
    return result;
}

// Skeletons are released one by one, so the number of these lines can be compared with the number
// of createCCDSkeleton lines.
void RecordingPhysicsSDK::releaseCCDSkeleton(NxCCDSkeleton* skeleton)
{
    std::string line = std::string("releaseCCDSkeleton(") + Name(skeleton) + ")";
    Record(line);
    m_Inner->releaseCCDSkeleton(skeleton);
}

// Forwarded without a line, so asking for the type does not disturb tests that expect an empty
// log.
NxShapeType RecordingPhysicsSDK::getShapeType(NxShape* shape) const
{
    return m_Inner->getShapeType(shape);
}

// The two parts of the answer are separated by a space, whereas getGlobalPose puts a comma between
// them.
void RecordingPhysicsSDK::getShapeLocalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const
{
    const std::size_t at = Record(std::string("getShapeLocalPose(") + Name(shape) + ")");
    m_Inner->getShapeLocalPose(shape, position, rotation);
    Answer(at, Text(position) + " " + Text(rotation));
}

void RecordingPhysicsSDK::getShapeGlobalPose(NxShape* shape, Vector3f& position, Quaternionf& rotation) const
{
    const std::size_t at = Record(std::string("getShapeGlobalPose(") + Name(shape) + ")");
    // Must run before Answer, which writes the two values it fills in.
    m_Inner->getShapeGlobalPose(shape, position, rotation);
    Answer(at, Text(position) + " " + Text(rotation));
}

// The lower corner is written first and the upper one second.
void RecordingPhysicsSDK::getShapeWorldBounds(NxShape* shape, Vector3f& minimum, Vector3f& maximum) const
{
    const std::size_t at = Record(std::string("getShapeWorldBounds(") + Name(shape) + ")");
    m_Inner->getShapeWorldBounds(shape, minimum, maximum);
    Answer(at, Text(minimum) + " " + Text(maximum));
}

// Neither the result nor the description is written; the line shows just that the state was read.
bool RecordingPhysicsSDK::saveBodyToDesc(NxActor* actor, NxBodyDesc& desc) const
{
    Record(std::string("saveBodyToDesc(") + Name(actor) + ")");
    return m_Inner->saveBodyToDesc(actor, desc);
}

// The line holds the full description of the shape, so a test can check what a collider asked for
// without reading the shape back.
NxShape* RecordingPhysicsSDK::createShape(NxActor* actor, const NxShapeDesc& desc)
{
    const std::size_t at = Record(std::string("createShape(") + Name(actor) + ", " + Text(desc) + ")");
    NxShape* result = m_Inner->createShape(actor, desc);
    Answer(at, NameNew(result, "shape"));
    return result;
}

// The shape is named along with its actor, which shows which of several shapes went away.
void RecordingPhysicsSDK::releaseShape(NxActor* actor, NxShape* shape)
{
    Record(std::string("releaseShape(") + Name(actor) + ", " + Name(shape) + ")");
    m_Inner->releaseShape(actor, shape);
}

// Writes counts, strides and flags but no vertices and no pointers, so the line is the same in
// each run for equally sized meshes.
NxCCDSkeleton* RecordingPhysicsSDK::createCCDSkeleton(const NxSimpleTriangleMesh& mesh)
{
    const std::size_t at =
        Record(Format("createCCDSkeleton(vertices=%u triangles=%u strides=%u/%u flags=%u)", unsigned(mesh.numVertices),
                      unsigned(mesh.numTriangles), unsigned(mesh.pointStrideBytes), unsigned(mesh.triangleStrideBytes),
                      unsigned(mesh.flags)));
    NxCCDSkeleton* result = m_Inner->createCCDSkeleton(mesh);
    Answer(at, NameNew(result, "skeleton"));
    return result;
}

// Joints are described by Text below, including the names of both actors, so these must have been
// created first.
NxJoint* RecordingPhysicsSDK::createJoint(NxScene* scene, const NxRevoluteJointDesc& desc)
{
    const std::size_t at = Record(std::string("createJoint(") + Name(scene) + ", " + Text(desc) + ")");
    NxJoint* result = m_Inner->createJoint(scene, desc);
    Answer(at, NameNew(result, "joint"));
    return result;
}

// Takes the joint alone, without a scene.
void RecordingPhysicsSDK::releaseJoint(NxJoint* joint)
{
    Record(std::string("releaseJoint(") + Name(joint) + ")");
    m_Inner->releaseJoint(joint);
}

// The description read out is not written; the line below for loading has it in full.
void RecordingPhysicsSDK::saveRevoluteJointToDesc(NxJoint* joint, NxRevoluteJointDesc& desc) const
{
    Record(std::string("saveRevoluteJointToDesc(") + Name(joint) + ")");
    m_Inner->saveRevoluteJointToDesc(joint, desc);
}

// Writes all the new values, so a read, change and load sequence shows up as a save line followed
// by a complete load line.
void RecordingPhysicsSDK::loadRevoluteJointFromDesc(NxJoint* joint, const NxRevoluteJointDesc& desc)
{
    Record(std::string("loadRevoluteJointFromDesc(") + Name(joint) + ", " + Text(desc) + ")");
    m_Inner->loadRevoluteJointFromDesc(joint, desc);
}

// The force limit comes before the torque limit, both in the nine-digit form.
void RecordingPhysicsSDK::setJointBreakable(NxJoint* joint, float maxForce, float maxTorque)
{
    Record(std::string("setJointBreakable(") + Name(joint) + ", " + Number(maxForce) + ", " + Number(maxTorque) + ")");
    m_Inner->setJointBreakable(joint, maxForce, maxTorque);
}

// Puts a whole joint description into one line; not static, because it needs the name table for
// the actors.
std::string RecordingPhysicsSDK::Text(const NxRevoluteJointDesc& desc) const
{
    // An absent partner reads "null", as in "actors=actor1/null" for a joint fixed to the world.
    std::string text = "actors=" + Name(desc.actor[0]) + "/" + Name(desc.actor[1]);
    // One group per actor, holding anchor, axis and normal in that order, headed frame0 and
    // frame1.
    for (int index = 0; index < 2; ++index)
        text += Format(" frame%d=", index) + Text(desc.localAnchor[index]) + " " + Text(desc.localAxis[index]) + " " +
                Text(desc.localNormal[index]);
    // Slashes join the values of one part: each limit is value, restitution and hardness; the
    // motor is speed, force and free spin; the spring is strength, damping and target.
    return text + " maxForce=" + Number(desc.maxForce) + " maxTorque=" + Number(desc.maxTorque) +
           " low=" + Number(desc.limit.low.value) + "/" + Number(desc.limit.low.restitution) + "/" +
           Number(desc.limit.low.hardness) + " high=" + Number(desc.limit.high.value) + "/" +
           Number(desc.limit.high.restitution) + "/" + Number(desc.limit.high.hardness) +
           " motor=" + Number(desc.motor.velTarget) + "/" + Number(desc.motor.maxForce) +
           Format("/%d", int(desc.motor.freeSpin)) + " spring=" + Number(desc.spring.spring) + "/" +
           Number(desc.spring.damper) + "/" + Number(desc.spring.targetValue) +
           Format(" flags=%u", unsigned(desc.flags));
}

// Shows the exact bits of a float, so 1.0F gives 0x3F800000.
std::string RecordingPhysicsSDK::FloatBits(float value)
{
    UInt32 bits;
    // Copying the bytes is the allowed way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    return Format("0x%08X", unsigned(bits));
}

// Writes the type, then the part that belongs to that type, then the part all shapes share.
std::string RecordingPhysicsSDK::Text(const NxShapeDesc& desc) const
{
    std::string text = Format("type=%d", int(desc.type));
    // The casts below are unchecked, so the type field must match the real class of the
    // description.
    switch (desc.type)
    {
    case kNxShapeBox:
        text += " dimensions=" + Text(static_cast<const NxBoxShapeDesc&>(desc).dimensions);
        break;
    case kNxShapeSphere:
        text += " radius=" + Number(static_cast<const NxSphereShapeDesc&>(desc).radius);
        break;
    case kNxShapeCapsule:
        text += " radius=" + Number(static_cast<const NxCapsuleShapeDesc&>(desc).radius) +
                " height=" + Number(static_cast<const NxCapsuleShapeDesc&>(desc).height);
        break;
    case kNxShapeMesh:
        // The mesh itself is not named; the line tells how it is used, not which one it is.
        text += Format(" meshFlags=%u paging=%d", unsigned(static_cast<const NxTriangleMeshShapeDesc&>(desc).meshFlags),
                       static_cast<const NxTriangleMeshShapeDesc&>(desc).meshPagingMode);
        break;
    case kNxShapeConvex:
        text += Format(" meshFlags=%u", unsigned(static_cast<const NxConvexShapeDesc&>(desc).meshFlags));
        break;
    // Other types still get their number and the shared part.
    default:
        break;
    }
    // The skeleton goes last and reads "null" without continuous collision. A skeleton therefore
    // has to be created before the shape that uses it, or its name would be unknown.
    return text + " position=" + Text(desc.localPosition) + " rotation=" + Text(desc.localRotation) +
           Format(" group=%u material=%u flags=0x%x skeleton=", unsigned(desc.group), unsigned(desc.materialIndex),
                  unsigned(desc.flags)) +
           Name(desc.ccdSkeleton);
}

// The inner SDK makes an actor along with the controller, and both get names here, as in "->
// controller1 actor3".
NxController* RecordingPhysicsSDK::createController(NxControllerManager* manager, NxScene* scene,
                                                    const NxCapsuleControllerDesc& desc)
{
    const std::size_t at =
        Record(std::string("createController(") + Name(manager) + ", " + Name(scene) + ", " + Text(desc) + ")");
    NxController* result = m_Inner->createController(manager, scene, desc);
    std::string answer = NameNew(result, "controller");
    // createActor did not see this actor, so without a name it would read "unnamed" in later
    // lines. It takes the next number of the ordinary actor counter.
    if (result != nullptr)
        answer += " " + NameNew(m_Inner->getControllerActor(result), "actor");
    Answer(at, answer);
    return result;
}

// One line covers the controller; the release of its actor is left to the inner SDK and not
// listed.
void RecordingPhysicsSDK::releaseController(NxControllerManager* manager, NxController* controller)
{
    Record(std::string("releaseController(") + Name(manager) + ", " + Name(controller) + ")");
    m_Inner->releaseController(manager, controller);
}

// Gives one line however many controllers go, and their names stay in the table.
void RecordingPhysicsSDK::purgeControllers(NxControllerManager* manager)
{
    Record(std::string("purgeControllers(") + Name(manager) + ")");
    m_Inner->purgeControllers(manager);
}

// Not recorded, like the other controller queries below.
int RecordingPhysicsSDK::getNbControllers(NxControllerManager* manager) const
{
    return m_Inner->getNbControllers(manager);
}

// Recorded once per manager, not once per controller.
void RecordingPhysicsSDK::updateControllers(NxControllerManager* manager)
{
    Record(std::string("updateControllers(") + Name(manager) + ")");
    m_Inner->updateControllers(manager);
}

// Adds no line and gives no name; the actor was named when its controller was created.
NxActor* RecordingPhysicsSDK::getControllerActor(NxController* controller) const
{
    return m_Inner->getControllerActor(controller);
}

// Uses the Text overload for extended positions, so the coordinates do not pass through Number and
// its float parameter.
void RecordingPhysicsSDK::setControllerPosition(NxController* controller, const NxExtendedVec3& position)
{
    Record(std::string("setControllerPosition(") + Name(controller) + ", " + Text(position) + ")");
    m_Inner->setControllerPosition(controller, position);
}

// Leaves no line, so reading the position each frame does not fill the log.
NxExtendedVec3 RecordingPhysicsSDK::getControllerPosition(NxController* controller) const
{
    return m_Inner->getControllerPosition(controller);
}

// The value is written as passed on; no check against the height is made here.
void RecordingPhysicsSDK::setControllerRadius(NxController* controller, float radius)
{
    Record(std::string("setControllerRadius(") + Name(controller) + ", " + Number(radius) + ")");
    m_Inner->setControllerRadius(controller, radius);
}

// Height and radius have separate lines, as they do for capsule shapes.
void RecordingPhysicsSDK::setControllerHeight(NxController* controller, float height)
{
    Record(std::string("setControllerHeight(") + Name(controller) + ", " + Number(height) + ")");
    m_Inner->setControllerHeight(controller, height);
}

// Writes the new state in words, so switching on and off differ in the text.
void RecordingPhysicsSDK::setControllerCollision(NxController* controller, bool enabled)
{
    Record(std::string("setControllerCollision(") + Name(controller) + ", " + (enabled ? "true" : "false") + ")");
    m_Inner->setControllerCollision(controller, enabled);
}

// Fills the caller's description without a line, unlike saveBodyToDesc.
void RecordingPhysicsSDK::saveControllerToDesc(NxController* controller, NxCapsuleControllerDesc& desc) const
{
    m_Inner->saveControllerToDesc(controller, desc);
}

// The mesh has no name in the table, and the query is passed on unrecorded.
PhysicsMesh* RecordingPhysicsSDK::getShapeMesh(NxShape* shape) const
{
    return m_Inner->getShapeMesh(shape);
}

// Unrecorded as well; the flags appear in the log when the shape is created.
UInt32 RecordingPhysicsSDK::getShapeMeshFlags(NxShape* shape) const
{
    return m_Inner->getShapeMeshFlags(shape);
}

// Hands the coordinates to the format directly. Nine digits are kept, so two wider values that
// differ beyond that give the same text.
std::string RecordingPhysicsSDK::Text(const NxExtendedVec3& value)
{
    return Format("(%.9g, %.9g, %.9g)", value.x, value.y, value.z);
}

// The callback is never spelled out: " report" is added at the end when there is one, and nothing
// otherwise.
std::string RecordingPhysicsSDK::Text(const NxCapsuleControllerDesc& desc) const
{
    return "position=" + Text(desc.position) + Format(" up=%d", desc.upDirection) +
           " slope=" + Number(desc.slopeLimit) + " skin=" + Number(desc.skinWidth) +
           " step=" + Number(desc.stepOffset) + " radius=" + Number(desc.radius) + " height=" + Number(desc.height) +
           Format(" interaction=%u", unsigned(desc.interactionFlag)) + (desc.callback != nullptr ? " report" : "");
}
