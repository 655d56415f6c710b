/*
 * Steps registered components from the player loop. InitializeClass puts a plain function into the
 * loop's animation seam and CleanupClass takes it out; that function looks the manager up and
 * calls Update, which walks either the frame list or the fixed-step list with the time manager's
 * current time.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

namespace
{
// The loop's step: the manager is looked up afresh each time.
void UpdateAnimationManagerStep()
{
    if (AnimationManager* manager = GetAnimationManagerIfExists())
        manager->Update();
}
} // namespace

AnimationManager::AnimationManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

AnimationManager::~AnimationManager()
{
    m_Animations.clear();
    m_FixedAnimations.clear();
}

void AnimationManager::RegisterClass()
{
    RegisterDerivedClass<AnimationManager>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AnimationManager>(label, mode, __FILE__, __LINE__); });
}

void AnimationManager::InitializeClass()
{
    GetPlayerLoopSeams().animationUpdate = &UpdateAnimationManagerStep;
}

void AnimationManager::CleanupClass()
{
    GetPlayerLoopSeams().animationUpdate = nullptr;
}

void AnimationManager::Update()
{
    TimeManager& timeManager = GetTimeManager();
    const double time = timeManager.GetCurTime();
    AnimationList& list = timeManager.IsUsingFixedTimeStep() ? m_FixedAnimations : m_Animations;
    AnimationList pending;
    // The walk drains this local list, while nodes linked meanwhile land in the member list.
    pending.swap(list);
    while (!pending.empty())
    {
        ListNode<Animation>& node = *pending.begin();
        // Linking the node back takes it out of pending, which is what ends the loop. Doing so
        // before the update lets the component unlink itself while it runs.
        list.push_back(node);
        node->UpdateAnimation(time);
    }
    pending.clear();
}

AnimationManager* GetAnimationManagerIfExists()
{
    return static_cast<AnimationManager*>(GetGameManagerIfExists(ManagerContext::kAnimationManager));
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationManager)
