#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

// Drives every registered Animation: the frame list once per frame, the
// fixed-step list (components that animate physics) in each fixed step.
// Components link and unlink themselves. Main thread only.
class AnimationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(AnimationManager, GlobalGameManager, kClassIDAnimationManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef List<ListNode<Animation>> AnimationList;

    AnimationManager(MemLabel label, ObjectCreationMode mode);
    // Unlinks every remaining component.
    ~AnimationManager() override;

    // Updates the list that matches the time manager's state with its
    // current time. A component unlinked during the walk is not visited
    // again; one linked during it waits for the next call.
    void Update();

    void AddAnimation(ListNode<Animation>& node) { m_Animations.push_back(node); }
    void AddFixedAnimation(ListNode<Animation>& node) { m_FixedAnimations.push_back(node); }
    AnimationList& GetAnimations() { return m_Animations; }
    AnimationList& GetFixedAnimations() { return m_FixedAnimations; }

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    AnimationList m_Animations;
    AnimationList m_FixedAnimations;
};

// The manager in its slot, or null before start-up.
AnimationManager* GetAnimationManagerIfExists();

template <class TransferFunction> void AnimationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
