#pragma once

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/AnimationCulling.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <vector>

class AnimationState;
class Renderer;
struct NotificationEntry;

// Plays clips on its game object's hierarchy: one AnimationState per listed
// clip, built on first use, with play, cross-fade, queued play and stop. The
// animation manager advances it once per frame, or in each fixed step when it
// animates physics. With a culling type other than 0 it is updated only while
// seen: type 1 by the renderers below it, type 2 by its clips' bounds and
// type 3 by "m_UserAABB", both culled by the scene. Main thread only.
class Animation : public Behaviour, public AnimationCullingTarget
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
    enum CullingType
    {
        kCulling = 0,
        kCullingBasedOnRenderers = 1,
        kCullingBasedOnClipBounds = 2,
        kCullingBasedOnUserBounds = 3,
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
    AnimationState* FindState(const std::string& name);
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
    // Writes the blended curves of the active states into the hierarchy:
    // rebinds on dirty bit 0, sorts on dirty bit 1, blends and tells the top
    // animated transforms once.
    void SampleInternal();

    // Binds the curves of every state's clip below the game object and gives
    // each state a curve table by slot; observes every target's destruction.
    void RebuildBindings();
    // Drops the bindings (when there are any) and asks for a rebuild at the
    // next sampling; also the callback for a destroyed target.
    void ClearBindings();
    // The weight of each of count states in blend order, layer groups taking
    // their share first; states whose included entry is 0 get 0. The result
    // sums to 1, or is all 0 when the raw sum is 1e-4 or less.
    static void CalculateWeights(AnimationState* const* states, int count, const UInt8* included, float* weights);

    const AnimationBinder::BoundCurves& GetBoundCurves() const { return m_BoundCurves; }
    const AnimationBinder::MaterialBindings& GetMaterialBindings() const { return m_MaterialBindings; }
    const AnimationBinder::Transforms& GetTopAnimatedTransforms() const { return m_TopTransforms; }
    int GetTransformChangeMask() const { return m_TransformChangeMask; }
    static const int kMaxActiveStates = 32;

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

    // Culling. Type 1: collects the first renderer of each game object below
    // (a node before its children); a renderer that belongs to another
    // animation turns this one's culling off with a log entry.
    void InitializeRendererCulling();
    void ClearContainedRenderers();
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    // The union of the listed clips' bounds, or a zero box.
    void RecomputeClipBounds();
    const AABB& GetClipBounds() const { return m_ClipBounds; }
    // The clip bounds (type 2) or "m_UserAABB" (type 3), else a zero box,
    // in world space.
    AABB GetWorldBounds();
    // Stores the flag; while the world runs, joins or leaves the manager and
    // is updated at once when it joined.
    void SetVisibleInternal(bool visible);

    AABB GetWorldCullingAABB() override { return GetWorldBounds(); }
    UInt32 GetCullingLayer() override;
    void SetVisibleBounds(bool visible) override { SetVisibleInternal(visible); }
    void SetVisibleRenderers(bool visible) override { SetVisibleInternal(visible); }
    void CheckRendererVisibleState() override;
    void RemoveContainedRenderer(Renderer& renderer) override;
    bool IsInSceneCulling() const { return m_CullingEntry.IsInList(); }

    ListNode<Animation>& GetManagerNode() { return m_AnimationManagerNode; }

    static void RegisterClass();
    static void InitializeClass();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    AnimationState* CloneStateForQueue(AnimationState& source);
    // AddClip's state step: the state of that name is replaced by one of clip.
    void ReplaceState(const std::string& name, AnimationClip& clip);
    bool StartQueuedEntries();
    // Stops every state, empties the queue and marks its clones for removal.
    void StopAndClearQueue();
    void ClearQueueOfLayer(int layer, bool allLayers);
    void DeleteAllStates();
    int WrapModeForClip(AnimationClip& clip) const;
    void LogStateNotFound(const std::string& name) const;
    static void OnTargetDestroyed(Object* target, void* userData, const NotificationEntry& entry);
    // The table of states with a clip, enabled and weighing more than 1e-4,
    // in list order, and every bound curve's state mask; true when more
    // than 32 states would take part.
    bool UpdateActiveStates();
    void BlendWithMasks();
    void BlendAllStates();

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

    AnimationBinder::BoundCurves m_BoundCurves;
    AnimationBinder::MaterialBindings m_MaterialBindings;
    AnimationBinder::Transforms m_TopTransforms;
    int m_TransformChangeMask = 0;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;

    std::vector<Renderer*> m_CullingRenderers;
    AABB m_ClipBounds{Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F)};
    AnimationCullingEntry m_CullingEntry;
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
