#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <vector>

class AnimationState;

// Plays clips on its game object's hierarchy: one AnimationState per listed
// clip, built on first use, with play, cross-fade, queued play and stop. The
// animation manager advances it once per frame, or in each fixed step when it
// animates physics. Main thread only.
class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, kClassIDAnimation, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::vector<AnimationState*> AnimationStates;
    typedef std::vector<PPtr<AnimationClip>> Animations;

    enum PlayMode
    {
        kPlayModeLayer = 0,
        kPlayQueued = 1,
        kPlayModeAllLayers = 4,
    };
    enum QueueMode
    {
        kQueueAfterOthers = 0,
        kQueueStartNow = 2,
    };
    enum DirtyFlags
    {
        kRebuildBindings = 1,
        kResortStates = 2,
    };
    // AddClip's whole-clip frame range.
    static const int kWholeClipFirstFrame = -2147483647 - 1;
    static const int kWholeClipLastFrame = 2147483647;

    struct QueuedAnimation
    {
        int playMode;
        int queueMode;
        float fadeLength;
        AnimationState* state;
    };

    Animation(MemLabel label, ObjectCreationMode mode);
    // Deletes every state and leaves the manager.
    ~Animation() override;

    void AfterLoad(AfterLoadMode mode) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // One state per non-null listed clip, when there are none yet; joins the
    // manager.
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* FindStateWithClip(const AnimationClip* clip);
    // Mode 1 queues behind the others; always true.
    bool Play(const std::string& name, int mode);
    void CrossFade(const std::string& name, float fadeLength, int mode);
    void CrossFade(AnimationState& state, float fadeLength, int mode, bool clearQueue);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    bool PlayDefaultClip(int mode);
    void Stop();
    bool IsPlaying();
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);

    // Advances every enabled state to time (seconds), retires the marked
    // ones, starts due queued entries and samples.
    void UpdateAnimation(double time);
    // Samples the states at their times without advancing or building them.
    void Sample();
    // Writes the blended curves of the active states into the hierarchy.
    void SampleInternal();

    AnimationStates& GetStates() { return m_States; }
    int GetStateCount() const { return int(m_States.size()); }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    int GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirtyFlags(int flags) { m_DirtyFlags = flags; }
    bool IsInsideUpdate() const { return m_InsideUpdate; }

    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    Animations& GetClips() { return m_Animations; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animate) { m_AnimatePhysics = animate; }
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type) { m_CullingType = type; }
    const AABB& GetUserAABB() const { return m_UserAABB; }
    void SetUserAABB(const AABB& bounds) { m_UserAABB = bounds; }
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible) { m_Visible = visible; }

    ListNode<Animation>& GetManagerNode() { return m_AnimationManagerNode; }

    static void RegisterClass();
    static void InitializeClass();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    AnimationState* CloneStateForQueue(AnimationState& source);
    bool StartQueuedEntries();
    // Stops every state, empties the queue and marks its clones for removal.
    void StopAndClearQueue();
    void ClearQueueOfLayer(int layer, bool allLayers);
    void DeleteAllStates();
    int WrapModeForClip(AnimationClip& clip) const;
    void LogStateNotFound(const std::string& name) const;

    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    int m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int m_CullingType = 0;
    AABB m_UserAABB{Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F)};

    AnimationStates m_States;
    std::vector<QueuedAnimation> m_Queue;
    int m_DirtyFlags = 0;
    bool m_Visible = false;
    bool m_InsideUpdate = false;
    ListNode<Animation> m_AnimationManagerNode;
};

template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kDebugPropertyMask);
    transfer.Transfer(m_Animations, "m_Animations", kDebugPropertyMask);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kDebugPropertyMask);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    transfer.Transfer(m_UserAABB, "m_UserAABB");
}
