#include "Tests/Animation/AnimationClipTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"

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
    std::call_once(once,
                   []
                   {
                       Object::RegisterClassIDCallbacks(AnimatedProbe::GetClassIDStatic(),
                                                        &AnimatedProbe::RegisterClass, nullptr, nullptr);
                       InitializeObjectModelForTests();
                       // The class steps the player's start-up runs.
                       AnimationClip::InitializeClass();
                       Animation::InitializeClass();
                       AnimationManager::InitializeClass();
                   });
}
} // namespace AnimationTests
