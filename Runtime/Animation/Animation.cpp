#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/CopySerialized.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
double CurrentGlobalTime()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Seconds left before a state of mode 0 or 1 ends; +infinity for the others.
float RemainingTime(const AnimationState& state)
{
    if (state.GetWrapMode() == 0 || state.GetWrapMode() == 1)
        return state.GetStop() - float(state.GetTime());
    return std::numeric_limits<float>::infinity();
}

// Per-update scratch of one entry per state: on the stack while it is small,
// else under the temporary label.
const std::size_t kScratchStackLimit = 2000;
} // namespace

Animation::Animation(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_AnimationManagerNode(this)
{
}

Animation::~Animation()
{
    DeleteAllStates();
    m_Queue.clear();
    m_AnimationManagerNode.RemoveFromList();
}

void Animation::RegisterClass()
{
    RegisterDerivedClass<Animation>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                    { return ConstructObjectWithLabel<Animation>(label, mode, __FILE__, __LINE__); });
}

void Animation::InitializeClass()
{
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    AnimationClip::SetClipChangedHandler(&AnimationState::ClipChanged);
}

void Animation::DeleteAllStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
}

int Animation::WrapModeForClip(AnimationClip& clip) const
{
    return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode;
}

void Animation::LogStateNotFound(const std::string& name) const
{
    ErrorStringObject(Format("The animation state %s could not be played because it couldn't be found!\nPlease attach "
                             "an animation clip with the name '%s' or call this function only for existing animations.",
                             name.c_str(), name.c_str()),
                      GetInstanceID());
}

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    DeleteAllStates();
    m_States.reserve(m_Animations.size());
    const double now = CurrentGlobalTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        state->Init(clip->GetName(), clip, now, WrapModeForClip(*clip), false);
        m_States.push_back(state);
    }
    m_DirtyFlags |= kRebuildBindings;
    AddToManager();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::FindStateWithClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

bool Animation::Play(const std::string& name, int mode)
{
    if (mode == kPlayQueued)
        QueueCrossFade(name, 0.0F, kQueueAfterOthers, kPlayModeLayer);
    else
        CrossFade(name, 0.0F, mode);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state != nullptr)
        CrossFade(*state, fadeLength, mode, true);
    else
        LogStateNotFound(name);
}

void Animation::CrossFade(AnimationState& target, float fadeLength, int mode, bool clearQueue)
{
    const bool allLayers = (mode & kPlayModeAllLayers) != 0;
    const bool fade = fadeLength > 0.001F;
    target.SetEnabled(true);
    if (fade)
        target.FadeTo(1.0F, fadeLength, false);
    else
        target.SetWeightImmediate(1.0F, false);
    target.SetFadeOutLength(fadeLength);
    for (AnimationState* state : m_States)
    {
        if (state == &target || (!allLayers && state->GetLayer() != target.GetLayer()))
            continue;
        if (fade)
        {
            state->FadeTo(0.0F, fadeLength, true);
        }
        else
        {
            state->Stop();
            state->SetWeight(0.0F);
        }
    }
    if (clearQueue)
        ClearQueueOfLayer(target.GetLayer(), allLayers);
}

void Animation::ClearQueueOfLayer(int layer, bool allLayers)
{
    for (std::size_t i = 0; i < m_Queue.size();)
    {
        AnimationState* state = m_Queue[i].state;
        if (!allLayers && state->GetLayer() != layer)
        {
            ++i;
            continue;
        }
        m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
        state->Stop();
        state->MarkForRemoval();
    }
}

AnimationState* Animation::CloneStateForQueue(AnimationState& source)
{
    AnimationState* clone = new AnimationState();
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), CurrentGlobalTime(), source.GetWrapMode(),
                true);
    clone->SetLayer(source.GetLayer());
    clone->ShareCurvesOf(source);
    clone->SetDirtyMask(0);
    m_States.push_back(clone);
    m_DirtyFlags |= kResortStates;
    return clone;
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogStateNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

AnimationState* Animation::QueueCrossFade(AnimationState& source, float fadeLength, int queueMode, int playMode)
{
    BuildAnimationStates();
    AnimationState* clone = CloneStateForQueue(source);
    clone->SetAutomaticCleanup();
    if (queueMode != kQueueAfterOthers)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedAnimation{playMode, 0, fadeLength, clone});
    return clone;
}

bool Animation::StartQueuedEntries()
{
    bool started = false;
    bool haveAll = false;
    float remainingAll = 0.0F;
    bool haveLayer = false;
    int cachedLayer = 0;
    float remainingLayer = 0.0F;
    for (std::size_t i = 0; i < m_Queue.size();)
    {
        const QueuedAnimation entry = m_Queue[i];
        float remaining;
        if ((entry.playMode & kPlayModeAllLayers) != 0)
        {
            if (!haveAll)
            {
                remainingAll = 0.0F;
                for (AnimationState* state : m_States)
                    if (state->GetEnabled())
                        remainingAll = std::max(remainingAll, RemainingTime(*state));
                haveAll = true;
            }
            remaining = remainingAll;
        }
        else
        {
            const int layer = entry.state->GetLayer();
            if (!haveLayer || layer != cachedLayer)
            {
                remainingLayer = 0.0F;
                for (AnimationState* state : m_States)
                    if (state->GetEnabled() && state->GetLayer() == layer)
                        remainingLayer = std::max(remainingLayer, RemainingTime(*state));
                haveLayer = true;
                cachedLayer = layer;
            }
            remaining = remainingLayer;
        }
        if (entry.fadeLength >= remaining)
        {
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            started = true;
            haveAll = haveLayer = false;
        }
        else
        {
            ++i;
        }
    }
    return started;
}

void Animation::StopAndClearQueue()
{
    for (AnimationState* state : m_States)
        state->Stop();
    for (QueuedAnimation& entry : m_Queue)
    {
        entry.state->Stop();
        entry.state->MarkForRemoval();
    }
    m_Queue.clear();
}

void Animation::Stop()
{
    StopAndClearQueue();
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_States)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::PlayDefaultClip(int mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = FindStateWithClip(clip);
    if (state == nullptr)
    {
        LogMessageString("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__,
                         kLogEngineLog, GetInstanceID(), 0);
        return false;
    }
    if (mode == kPlayQueued)
        QueueCrossFade(*state, 0.0F, kQueueAfterOthers, kPlayModeLayer);
    else
        CrossFade(*state, 0.0F, mode, true);
    return true;
}

void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    AnimationClip* clip = &source;
    const bool wholeClip = firstFrame == kWholeClipFirstFrame && lastFrame == kWholeClipLastFrame;
    if (addLoopFrame || !wholeClip || newName != source.GetName())
    {
        clip = static_cast<AnimationClip*>(
            Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        CopySerialized(source, *clip);
        clip->SetName(newName.c_str());
        if (addLoopFrame || !wholeClip)
            clip->CropToFrames(firstFrame, lastFrame, addLoopFrame);
    }

    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* listed = entry;
        if (listed != nullptr && newName == listed->GetName())
        {
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));

    if (m_States.empty())
        return;
    m_DirtyFlags |= kRebuildBindings;
    for (std::size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* old = m_States[i];
        if (old->GetName() != newName)
            continue;
        if (m_InsideUpdate)
        {
            // Its events may be firing: the update's walk deletes it.
            old->Stop();
            old->MarkForRemoval();
        }
        else
        {
            delete old;
            m_States.erase(m_States.begin() + std::ptrdiff_t(i));
        }
        break;
    }
    AnimationState* state = new AnimationState();
    state->Init(newName, clip, CurrentGlobalTime(), WrapModeForClip(*clip), false);
    m_States.push_back(state);
}

void Animation::AddToManager()
{
    m_AnimationManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerIfExists();
    if (manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const bool active = GetGameObject().IsActive();
    if (!IsWorldRunning())
    {
        if (active)
            manager->AddAnimation(m_AnimationManagerNode);
        return;
    }
    if (!GetEnabled() || !(m_Visible || m_CullingType == 0) || !active || m_States.empty())
        return;
    if (m_AnimatePhysics)
        manager->AddFixedAnimation(m_AnimationManagerNode);
    else
        manager->AddAnimation(m_AnimationManagerNode);
}

void Animation::RemoveFromManager()
{
    m_AnimationManagerNode.RemoveFromList();
}

void Animation::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    const int playModes = kAfterLoadFromDisk | kAfterLoadInstantiateOrCode | kAfterLoadActivate;
    if (m_PlayAutomatically && (int(mode) & playModes) != 0 && GetGameObjectPtr() != nullptr &&
        GetGameObject().IsActive() && IsWorldRunning())
        PlayDefaultClip(kPlayModeAllLayers);
}

void Animation::Deactivate(Orvex::DeactivateOperation operation)
{
    if (operation == Orvex::kDeactivateForLevelLoad)
        return;
    StopAndClearQueue();
}

void Animation::UpdateAnimation(double time)
{
    const std::size_t scratchBytes = m_States.size() * sizeof(AnimationState*);
    AnimationState* stackScratch[kScratchStackLimit / sizeof(AnimationState*)];
    AnimationState** stopped = stackScratch;
    AnimationState** heapScratch = nullptr;
    if (scratchBytes + 15 >= kScratchStackLimit)
    {
        heapScratch = static_cast<AnimationState**>(ORVEX_MALLOC(kMemAnimationTemp, scratchBytes));
        stopped = heapScratch;
    }
    // States a handler adds during the walk are not listed for the last
    // sampling.
    const int stoppedCapacity = int(m_States.size());
    int stoppedCount = 0;
    bool needsSampling = false;

    m_InsideUpdate = true;
    for (std::size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetEnabled() && state->UpdateAnimationState(time, this) && !state->IsMarkedForRemoval() &&
            stoppedCount < stoppedCapacity)
            stopped[stoppedCount++] = state;
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 1e-4F)
            needsSampling = true;
        m_DirtyFlags |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (state->IsMarkedForRemoval())
        {
            delete state;
            m_States.erase(m_States.begin() + std::ptrdiff_t(i));
            m_DirtyFlags |= kResortStates;
        }
        else
        {
            ++i;
        }
    }
    m_InsideUpdate = false;

    if (StartQueuedEntries())
        needsSampling = true;

    if (stoppedCount > 0)
    {
        for (int i = 0; i < stoppedCount; ++i)
            stopped[i]->PrepareStoppedForSampling();
        SampleInternal();
        for (int i = 0; i < stoppedCount; ++i)
            stopped[i]->RestoreAfterSampling();
    }
    else if (needsSampling)
    {
        SampleInternal();
    }
    if (heapScratch != nullptr)
        ORVEX_FREE(kMemAnimationTemp, heapScratch);
}

void Animation::Sample()
{
    bool contributes = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyFlags |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > 1e-4F)
            contributes = true;
    }
    if (contributes)
        SampleInternal();
}

void Animation::SampleInternal()
{
    // Binding, blending and writing the curves come with the curve bindings.
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)
