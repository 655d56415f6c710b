/*
 * Implements the recording probe and the one-time start-up that the animation tests rely on. The
 * probe notes each after-load mode and, through a registered message callback, each
 * transform-change mask, so that tests can compare what it was told. Start-up registers classes,
 * then callbacks, then runs the animation classes' own steps.
 */
#include "Tests/Animation/AnimationClipTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <mutex>

namespace AnimationTests
{
void AnimatedProbe::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    afterLoads.push_back(int(mode));
}

void AnimatedProbe::RegisterClass()
{
    RegisterDerivedClass<AnimatedProbe>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AnimatedProbe>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(AnimatedProbe)

void InitializeAnimationTests()
{
    static std::once_flag once;
    // Many tests and helpers ask for the start-up, but registration must happen once in the
    // process.
    std::call_once(once,
                   []
                   {
                       // The probe's class is registered before the object model is initialised,
                       // so that it is set up along with the others.
                       Object::RegisterClassIDCallbacks(AnimatedProbe::GetClassIDStatic(),
                                                        &AnimatedProbe::RegisterClass, nullptr, nullptr);
                       InitializeObjectModelForTests();
                       // Goes before BuildMessageHandlerTables, which builds the tables from the
                       // callbacks registered so far.
                       RegisterMessageCallback(
                           AnimatedProbe::GetClassIDStatic(), kOnTransformChanged,
                           [](Object* receiver, int, MessageData& data)
                           { static_cast<AnimatedProbe*>(receiver)->transformChanges.push_back(data.GetInt()); },
                           kIntParameter);
                       BuildMessageHandlerTables();
                       // The class steps the player's start-up runs.
                       AnimationClip::InitializeClass();
                       Animation::InitializeClass();
                       AnimationManager::InitializeClass();
                   });
}
} // namespace AnimationTests
