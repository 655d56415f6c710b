/*
 * Plays clips on an object's hierarchy by blending one state per clip into bound targets. Play and
 * fade calls change weights, enabled flags and the queue; UpdateAnimation then advances the
 * states, deletes marked ones, starts queued entries and samples. SampleInternal rebuilds bindings
 * and re-sorts when the dirty flags ask, picks a blend path and announces the transform changes. A
 * slot index means the same target in the key table, in m_BoundCurves and in a state's curve
 * array, so these are rebuilt together. m_States owns the states, queued clones included; the
 * queue and the active slots hold plain pointers. Culling decides whether the manager updates the
 * component.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationScratch.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/NotificationManager.h"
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
    // Without a time manager the time is 0, so states can still be made.
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Seconds left before a state of mode 0 or 1 ends; +infinity for the others.
float RemainingTime(const AnimationState& state)
{
    // The result drops below zero once the time has passed the stop. StartQueuedEntries takes a
    // maximum that begins at 0, so such a state counts as having nothing left. With a stop of 2
    // and a time of 1.75 the result is 0.25.
    if (state.GetWrapMode() == 0 || state.GetWrapMode() == 1)
        return state.GetStop() - float(state.GetTime());
    // A finite fade length never reaches infinity, so an entry queued behind such a state waits
    // until that state is disabled.
    return std::numeric_limits<float>::infinity();
}

// The shared test of whether a state adds to the pose, used by the update, by Sample and by both
// blend paths so that they agree. The weight limit is the same one below which CalculateWeights
// treats a total as nothing.
bool TakesPart(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > 1e-4F;
}

// Whether a clip curve of this kind may fill a slot bound as type: a float
// curve that names a transform pose attribute shares that attribute's key,
// but its curve is no pose curve.
bool RotationSlot(UInt32 type)
{
    return type == kBindTransformRotation;
}
bool VectorSlot(UInt32 type)
{
    return type == kBindTransformPosition || type == kBindTransformScale;
}
// The three slot tests protect the casts in BlendSlot, which reads a curve back from a void
// pointer by the slot's type alone. An unbound slot is refused here as well, so no curve is stored
// for it.
bool FloatSlot(UInt32 type)
{
    return type != kUnbound && !RotationSlot(type) && !VectorSlot(type);
}

template <class Curves, class MakeKey> void InsertKeys(CurveBindingKeyTable& table, Curves& curves, MakeKey makeKey)
{
    for (auto& curve : curves)
        table.Insert(makeKey(curve));
}

template <class Curves, class MakeKey, class Accepts>
void FillCurveTable(const CurveBindingKeyTable& table, const AnimationBinder::BoundCurves& bound, void** entries,
                    Curves& curves, MakeKey makeKey, Accepts accepts)
{
    // Entries point at the clip's own curves, not at copies, so they hold only while the clip's
    // curve lists stay where they are. The bound list must already have an element for every slot
    // in the table.
    for (auto& curve : curves)
    {
        // A curve with fewer than two keys still has its key in the table, since InsertKeys does
        // not look at the count, but it sets no entry for its state.
        if (curve.curve.GetKeyCount() < 2)
            continue;
        const int slot = table.Find(makeKey(curve));
        if (slot >= 0 && accepts(bound[std::size_t(slot)].targetType))
            entries[slot] = &curve.curve;
    }
}
} // namespace

Animation::Animation(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_AnimationManagerNode(this)
{
}

// Renderers are unlinked first because they point back at this object. The queue only borrows its
// states, which DeleteAllStates has just deleted, so its entries are dropped without being
// touched. ClearBindings takes back the observers that were registered with this object as their
// user data.
Animation::~Animation()
{
    ClearContainedRenderers();
    DeleteAllStates();
    m_Queue.clear();
    ClearBindings();
    m_CullingEntry.RemoveFromList();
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
    // The handler is set on the clip class, once for all components, so a changed clip reaches its
    // states through AnimationState and not through a particular Animation.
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
    // Mode 0 on a clip means it has no choice of its own: a clip with 0 on a component set to 2
    // plays with 2, while a clip with 1 keeps 1.
    return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode;
}

void Animation::LogStateNotFound(const std::string& name) const
{
    ErrorStringObject(Format("The animation state %s could not be played because it couldn't be found!\nPlease attach "
                             "an animation clip with the name '%s' or call this function only for existing animations.",
                             name.c_str(), name.c_str()),
                      GetInstanceID());
}

// States are made on first need: the lookups and the queue call this, and it does nothing once
// there is a state. Null references in the clip list are skipped, so a list of nothing but nulls
// leaves no states and the next call tries again.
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
    // AfterLoad puts off the renderer walk while there are no states, so it is made up for here.
    if (m_CullingType == kCullingBasedOnRenderers)
        InitializeRendererCulling();
    m_DirtyFlags |= kRebuildBindings;
    // In a running world AddToManager refuses a component without states, so it has to be asked
    // again now that they exist.
    AddToManager();
}

AnimationState* Animation::FindState(const std::string& name)
{
    BuildAnimationStates();
    // The first match wins. A queued clone has a suffix on its name, so looking up the plain clip
    // name does not return it.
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
    // A play is a cross-fade of length zero, which takes the immediate branch of CrossFade. The
    // queued mode is not passed on as a play mode; the clone starts with kPlayModeLayer, so it
    // replaces its own layer only.
    if (mode == kPlayQueued)
        QueueCrossFade(name, 0.0F, kQueueAfterOthers, kPlayModeLayer);
    else
        CrossFade(name, 0.0F, mode);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = FindState(name);
    if (state != nullptr)
        CrossFade(*state, fadeLength, mode, true);
    else
        LogStateNotFound(name);
}

// Raises the target to weight 1 and brings the other states of its layer, or of all layers, down
// to 0. A length of 0.001 seconds or less switches at once; with 0.3 both sides move over the same
// 0.3 seconds. States in layers that are left out keep their weight and go on playing.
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
    // StartQueuedEntries passes false because it is walking the queue itself and removes the
    // started entry on its own.
    if (clearQueue)
        ClearQueueOfLayer(target.GetLayer(), allLayers);
}

// Drops waiting entries and marks their clones. The clones stay in m_States until the walk in
// UpdateAnimation deletes them, so a pointer held by that walk stays valid.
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
        // Erasing moves the next entry into this position, so the index stays put here and
        // advances only past entries that are kept.
        m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
        state->Stop();
        state->MarkForRemoval();
    }
}

// The clone lets a state be queued while the original is still playing, with a time and weight of
// its own. m_States owns it from the push on; the caller gets a borrowed pointer.
AnimationState* Animation::CloneStateForQueue(AnimationState& source)
{
    AnimationState* clone = new AnimationState();
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), CurrentGlobalTime(), source.GetWrapMode(),
                true);
    clone->SetLayer(source.GetLayer());
    clone->ShareCurvesOf(source);
    // Clears the flags the clone has gathered so far, so that they are not merged into the
    // component's flags. It takes its curves from the source, and needs just the re-sort requested
    // below, as it was added at the end whatever its layer.
    clone->SetDirtyMask(0);
    m_States.push_back(clone);
    m_DirtyFlags |= kResortStates;
    return clone;
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = FindState(name);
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
    // An immediate start may clear the queue safely for the clone, because the clone has not been
    // put in it. Otherwise the clone waits in the queue until StartQueuedEntries finds its fade
    // long enough.
    if (queueMode != kQueueAfterOthers)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedAnimation{playMode, 0, fadeLength, clone});
    return clone;
}

// Starts the waiting entries whose fade covers what is left of the states they replace. The
// longest remaining time is worked out over all enabled states or over those of the entry's layer,
// and kept for the following entries while it still applies. With nothing enabled it is 0, so an
// entry starts at once.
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
        // The fade overlaps the end of what is playing: a 0.3 second fade starts when 0.25 seconds
        // are left, but waits at 0.5. A fade of 0 waits until nothing is left.
        if (entry.fadeLength >= remaining)
        {
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            started = true;
            // The state just started now counts as playing, so the kept times are out of date.
            // Without this, a second entry for the same layer would start in the same pass and cut
            // off the first.
            haveAll = haveLayer = false;
        }
        else
        {
            ++i;
        }
    }
    return started;
}

// The states stay in the list, except that clones still waiting are also marked, since nothing
// would start them once the queue is empty.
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
    // The lookup goes by clip and not by name, and builds the states first if there are none.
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
    // The source itself is listed only if it is used whole, without a loop frame and under its own
    // name. In the other cases a copy is renamed and cropped, so the caller's clip is not changed.
    if (addLoopFrame || !wholeClip || newName != source.GetName())
    {
        clip = static_cast<AnimationClip*>(
            Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        CopySerialized(source, *clip);
        clip->SetName(newName.c_str());
        if (addLoopFrame || !wholeClip)
            clip->CropToFrames(firstFrame, lastFrame, addLoopFrame);
    }

    // Names identify clips here: the first listed clip with the new name gives up its place to the
    // new one, which keeps the list order.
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

    // With no states yet there is nothing to replace; BuildAnimationStates will pick up the new
    // list when it first runs.
    if (!m_States.empty())
        ReplaceState(newName, *clip);
    if (m_CullingType == kCullingBasedOnClipBounds)
        RecomputeClipBounds();
}

void Animation::ReplaceState(const std::string& newName, AnimationClip& clip)
{
    // The rebuild gives the new state its curves and also resets the active slots, which may still
    // point at the state deleted below.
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
            // Deletion may come in the same walk: if the old state is the one being updated, it
            // goes as soon as its update returns. If the walk has already passed it, it stays
            // until the next update.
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
    state->Init(newName, &clip, CurrentGlobalTime(), WrapModeForClip(clip), false);
    m_States.push_back(state);
}

// Unlinks first and then links again if the conditions hold, so it can be called after any change
// to them and also moves the component between the fixed and the ordinary list.
void Animation::AddToManager()
{
    m_AnimationManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManagerIfExists();
    if (manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const bool active = GetGameObject().IsActive();
    // Outside a running world only an active object is required: enabled state, visibility and
    // existing states are not looked at, and the physics setting does not choose the list.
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

// Culling is set up from nothing each time, because the culling type may have changed with the
// loaded data. Old renderer links and the old scene entry go first, so the component is not culled
// in two ways at once.
void Animation::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    ClearContainedRenderers();
    m_CullingEntry.RemoveFromList();
    if (m_CullingType == kCullingBasedOnClipBounds || m_CullingType == kCullingBasedOnUserBounds)
    {
        if (m_CullingType == kCullingBasedOnClipBounds)
            RecomputeClipBounds();
        // Without a level scene nothing culls it, and it is not updated.
        if (Orvex::Scene* scene = Orvex::GetScenePtr())
            scene->AddAnimationToCulling(m_CullingEntry, *this);
    }
    else if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
    {
        InitializeRendererCulling();
    }
    // The default clip starts only for these load modes. Other calls, such as one after a property
    // has been set, must not restart what is playing.
    const int playModes = kAfterLoadFromDisk | kAfterLoadInstantiateOrCode | kAfterLoadActivate;
    if (m_PlayAutomatically && (int(mode) & playModes) != 0 && GetGameObjectPtr() != nullptr &&
        GetGameObject().IsActive() && IsWorldRunning())
        PlayDefaultClip(kPlayModeAllLayers);
}

void Animation::Deactivate(Orvex::DeactivateOperation operation)
{
    // On a level load the states, queue and bindings are left as they are.
    if (operation == Orvex::kDeactivateForLevelLoad)
        return;
    StopAndClearQueue();
    ClearBindings();
}

// Runs one tick in a fixed order: advance the states and fire their events, delete the marked
// ones, start queued entries, then sample at most once. Handlers may call back into this object
// during the walk, so the loop reads the list's size afresh each time and m_InsideUpdate makes
// ReplaceState mark instead of delete.
void Animation::UpdateAnimation(double time)
{
    AnimationScratch<AnimationState*> stopped(m_States.size());
    // States a handler adds during the walk are not listed for the last
    // sampling.
    const int stoppedCapacity = int(m_States.size());
    int stoppedCount = 0;
    bool needsSampling = false;

    m_InsideUpdate = true;
    for (std::size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        // A true result puts the state on the list for one last sampling. A state marked for
        // removal is kept off it, since the lines below delete it and the list would hold a dead
        // pointer.
        if (state->GetEnabled() && state->UpdateAnimationState(time, this) && !state->IsMarkedForRemoval() &&
            stoppedCount < stoppedCapacity)
            stopped[stoppedCount++] = state;
        if (TakesPart(*state))
            needsSampling = true;
        // Moves the state's requests into the component's flags and clears them, so that one
        // change leads to one rebuild or re-sort.
        m_DirtyFlags |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (state->IsMarkedForRemoval())
        {
            delete state;
            m_States.erase(m_States.begin() + std::ptrdiff_t(i));
            m_DirtyFlags |= kResortStates;
            // The active slots may still hold the deleted pointer, and a new state could be made
            // at the same address. UpdateActiveStates would then see no change and keep masks
            // built for the old one.
            m_ActiveStateCount = 0;
        }
        else
        {
            ++i;
        }
    }
    m_InsideUpdate = false;

    // Comes after the walk because the remaining times must reflect this tick. A started clone was
    // not enabled when the walk tested it, so sampling is requested here.
    if (StartQueuedEntries())
        needsSampling = true;

    // The listed states are made ready for sampling and put back afterwards, so that their last
    // pose is written. This one pass also covers the states still playing, which is why the other
    // branch is an alternative and not an addition.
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
}

// Writes the pose for the states as they stand: no time passes, no queued entry starts and no
// marked state is deleted. Dirty flags are still collected, so changes made since the last update
// take effect.
void Animation::Sample()
{
    bool contributes = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyFlags |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (TakesPart(*state))
            contributes = true;
    }
    if (contributes)
        SampleInternal();
}

void Animation::OnTargetDestroyed(Object*, void* userData, const NotificationEntry&)
{
    // One destroyed target drops the whole set, as the slots point straight into the objects'
    // memory. The next sampling binds again to what is left.
    static_cast<Animation*>(userData)->ClearBindings();
}

// Leaves the states' curve arrays alone; RebuildBindings allocates them anew. The blend loops test
// for an empty list, which is how they notice that a handler called this halfway through.
void Animation::ClearBindings()
{
    // Observers are registered only for bound curves, so an empty list has none to remove.
    if (m_BoundCurves.empty())
        return;
    if (NotificationManager* notifications = GetNotificationManagerIfExists())
        notifications->RemoveObserver(kOnDestroyedComponent, this);
    m_BoundCurves.clear();
    m_MaterialBindings.clear();
    m_TopTransforms.clear();
    m_DirtyFlags |= kRebuildBindings;
}

// Collects the curve keys of all states in one table, so that clips animating the same property
// share a slot, binds the slots to targets under the root, and then points each state's entries at
// its curves. Without a game object or transform the table stays empty and the states get arrays
// of size 0.
void Animation::RebuildBindings()
{
    CurveBindingKeyTable table;
    NotificationManager* notifications = GetNotificationManagerIfExists();
    // Old observers go before the list is cleared, since an empty list is taken to mean that there
    // are none.
    if (!m_BoundCurves.empty() && notifications != nullptr)
        notifications->RemoveObserver(kOnDestroyedComponent, this);
    m_BoundCurves.clear();
    m_MaterialBindings.clear();
    m_TopTransforms.clear();
    m_TransformChangeMask = 0;

    Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (root != nullptr)
    {
        for (AnimationState* state : m_States)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            InsertKeys(table, clip->GetRotationCurves(), [](QuaternionCurve& c) { return MakeCurveBindingKey(c); });
            InsertKeys(table, clip->GetPositionCurves(),
                       [](Vector3Curve& c) { return MakePositionCurveBindingKey(c); });
            InsertKeys(table, clip->GetScaleCurves(), [](Vector3Curve& c) { return MakeScaleCurveBindingKey(c); });
            InsertKeys(table, clip->GetFloatCurves(), [](FloatCurve& c) { return MakeCurveBindingKey(c); });
        }
        GetAnimationBinder().BindCurves(table, *root, m_BoundCurves, m_MaterialBindings, m_TopTransforms,
                                        m_TransformChangeMask);
        if (notifications != nullptr)
            for (const BoundCurve& bound : m_BoundCurves)
                if (bound.targetObject != nullptr)
                    notifications->AddObserver(kOnDestroyedComponent, &OnTargetDestroyed, this, bound.targetObject);
    }

    // A second pass is needed because the array size is the number of distinct keys, known only
    // after every clip has been inserted.
    for (AnimationState* state : m_States)
    {
        state->AllocateCurves(table.GetCount());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || table.GetCount() == 0)
            continue;
        void** entries = state->GetCurves();
        FillCurveTable(
            table, m_BoundCurves, entries, clip->GetRotationCurves(),
            [](QuaternionCurve& c) { return MakeCurveBindingKey(c); }, RotationSlot);
        FillCurveTable(
            table, m_BoundCurves, entries, clip->GetPositionCurves(),
            [](Vector3Curve& c) { return MakePositionCurveBindingKey(c); }, VectorSlot);
        FillCurveTable(
            table, m_BoundCurves, entries, clip->GetScaleCurves(),
            [](Vector3Curve& c) { return MakeScaleCurveBindingKey(c); }, VectorSlot);
        FillCurveTable(
            table, m_BoundCurves, entries, clip->GetFloatCurves(), [](FloatCurve& c) { return MakeCurveBindingKey(c); },
            FloatSlot);
    }
    // The new slots have no state masks yet; a count of 0 makes UpdateActiveStates build them as
    // soon as a state takes part.
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~kRebuildBindings;
}

// Turns raw weights into shares that add up to 1, or to 0 if there is practically nothing to
// blend. Expects the states with higher layers first, as SampleInternal sorts them: a group takes
// its part and the next one gets what is left. Excluded states end with weight 0.
void Animation::CalculateWeights(AnimationState* const* states, int count, const UInt8* included, float* weights)
{
    if (count <= 0)
        return;
    const std::size_t size = std::size_t(count);
    AnimationScratch<float> groupSums(size);
    AnimationScratch<float> groupScales(size);
    AnimationScratch<int> groupOf(size);
    int group = 0;
    int previousLayer = states[0]->GetLayer();
    // The first state can't open a new group, so there are never more groups than states and the
    // scratch arrays are large enough.
    groupSums[0] = 0.0F;
    for (int i = 0; i < count; ++i)
    {
        const int layer = states[i]->GetLayer();
        if (included[i] != 0)
        {
            if (layer != previousLayer)
            {
                ++group;
                groupSums[std::size_t(group)] = 0.0F;
            }
            groupSums[std::size_t(group)] += states[i]->GetWeight();
            groupOf[std::size_t(i)] = group;
            weights[i] = states[i]->GetWeight();
        }
        else
        {
            weights[i] = 0.0F;
        }
        // Every state moves the previous layer, included or not.
        previousLayer = layer;
    }
    // With a sum of 0.6 in the first group and 1 in the second, the scales are 1 and 0.4, giving
    // shares of 0.6 and 0.4. A sum above 1 is shared out within its group: two weights of 1 become
    // 0.5 each, and nothing remains for later groups.
    float remaining = 1.0F;
    for (int g = 0; g <= group; ++g)
    {
        const float sum = groupSums[std::size_t(g)];
        groupScales[std::size_t(g)] = remaining / std::max(sum, 1.0F);
        remaining = std::max(remaining - remaining * sum, 0.0F);
    }
    float total = 0.0F;
    for (int i = 0; i < count; ++i)
    {
        if (included[i] == 0)
            continue;
        weights[i] *= groupScales[std::size_t(groupOf[std::size_t(i)])];
        total += weights[i];
    }
    // Makes up for a total below 1: a lone state of weight 0.5 gets 2 as its factor and shows its
    // full pose. A tiny total gives 0 instead of a division by almost nothing.
    const float normalise = total > 1e-4F ? 1.0F / total : 0.0F;
    for (int i = 0; i < count; ++i)
        weights[i] *= normalise;
}

// Fills the active slots with the states that take part and keeps, for each bound curve, a bit
// mask of the slots that have a curve for it. Masks are rebuilt only if a slot or the count has
// changed. Returns true if the slots are full with states still to look at, and the caller must
// then use BlendAllStates.
bool Animation::UpdateActiveStates()
{
    int taken = 0;
    bool slotChanged = false;
    for (AnimationState* state : m_States)
    {
        if (taken == kMaxActiveStates)
        {
            // The slots may hold states the masks were not built for.
            m_ActiveStateCount = 0;
            return true;
        }
        if (!TakesPart(*state))
            continue;
        // Only the pointer is compared, so code that deletes states or replaces their curves has
        // to reset m_ActiveStateCount.
        if (m_ActiveStates[taken] != state)
        {
            m_ActiveStates[taken] = state;
            slotChanged = true;
        }
        ++taken;
    }
    if (taken == m_ActiveStateCount && !slotChanged)
        return false;
    m_ActiveStateCount = taken;
    for (std::size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        UInt32 mask = 0;
        // The bit number is the active slot: curves in slots 0 and 2 give 1 | 4 = 5.
        for (int i = 0; i < taken; ++i)
        {
            void** entries = m_ActiveStates[i]->GetCurves();
            if (entries != nullptr && entries[k] != nullptr)
                mask |= 1u << i;
        }
        m_BoundCurves[k].stateMask = mask;
    }
    return false;
}

namespace
{
// Blends one bound slot over the states whose use entry is set, each
// sampled at its wrapped time with its weight, and writes the result. Float
// and bool targets take part in the after-load rule through lastTarget.
void BlendSlot(const BoundCurve& bound, std::size_t slot, AnimationState* const* states, int count, const UInt8* use,
               const float* weights, const AnimationBinder::MaterialBindings& materials, Object*& lastTarget)
{
    switch (bound.targetType)
    {
    case kBindTransformRotation:
    {
        Quaternionf sum(0.0F, 0.0F, 0.0F, 0.0F);
        for (int i = 0; i < count; ++i)
        {
            if (use[i] == 0)
                continue;
            const Quaternionf value = static_cast<AnimationCurveQuat*>(states[i]->GetCurves()[slot])
                                          ->SampleClamped(states[i]->GetWrappedTime());
            // A quaternion and its negative are the same rotation. Adding one from the opposite
            // half would cancel instead of blend, so its weight is negated. The first one is added
            // as it is, because its dot product with the zero sum is 0.
            const float weight = Dot(sum, value) < 0.0F ? -weights[i] : weights[i];
            sum += value * weight;
        }
        *static_cast<Quaternionf*>(bound.targetPointer) = NormalizeSafeQuaternion(sum);
        return;
    }
    case kBindTransformPosition:
    case kBindTransformScale:
    {
        Vector3f sum(0.0F, 0.0F, 0.0F);
        for (int i = 0; i < count; ++i)
            if (use[i] != 0)
                sum += static_cast<AnimationCurveVec3*>(states[i]->GetCurves()[slot])
                           ->SampleClamped(states[i]->GetWrappedTime()) *
                       weights[i];
        *static_cast<Vector3f*>(bound.targetPointer) = sum;
        // The scale was written straight into memory, so the transform has to work out its type
        // again.
        if (bound.targetType == kBindTransformScale)
            static_cast<Transform*>(static_cast<Orvex::Component*>(bound.targetObject))->RecalculateTransformType();
        return;
    }
    default:
        break;
    }
    // The remaining kinds blend as one float, and the slot's type decides how it is written.
    float sum = 0.0F;
    for (int i = 0; i < count; ++i)
        if (use[i] != 0)
            sum +=
                static_cast<AnimationCurve*>(states[i]->GetCurves()[slot])->SampleClamped(states[i]->GetWrappedTime()) *
                weights[i];
    if (bound.targetType == kBindFloat || bound.targetType == kBindFloatToBool)
    {
        // A bool counts as set once the blend is more than 0.001 away from zero, so an even blend
        // of 0 and 1 gives 0.5 and turns it on.
        if (bound.targetType == kBindFloat)
            *static_cast<float*>(bound.targetPointer) = sum;
        else
            *static_cast<UInt8*>(bound.targetPointer) = sum > 0.001F || sum < -0.001F ? 1 : 0;
        // The after-load step is put off until a slot of another object comes up, so neighbouring
        // slots of one object share a single call. For targets A, A, B, A's call comes when B is
        // written, and B's comes at the end of the blend loop.
        if (bound.targetObject != lastTarget)
        {
            if (lastTarget != nullptr)
                lastTarget->AfterLoad(kAfterLoadDefault);
            lastTarget = bound.targetObject;
        }
        return;
    }
    // Material values go through the list of material bindings; an index beyond its end writes
    // nothing.
    if (GetBindingKind(bound.targetType) >= kBindMaterialFloat && bound.targetIndex < materials.size())
        SetBoundMaterialValue(materials[bound.targetIndex], bound, sum);
}
} // namespace

// The usual path. It walks the slots with the masks UpdateActiveStates prepared, so it must run
// after that has returned false.
void Animation::BlendWithMasks()
{
    const int count = m_ActiveStateCount;
    float weights[kMaxActiveStates];
    UInt8 use[kMaxActiveStates];
    UInt32 previousMask = 0;
    Object* lastTarget = nullptr;
    // Indexed: an after-load step may destroy a target, which clears the
    // bindings.
    for (std::size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        const UInt32 mask = m_BoundCurves[k].stateMask;
        if (mask == 0)
            continue;
        // Weights depend only on which states take part, so slots in a row with the same mask
        // reuse them. Starting from 0 is sound because empty masks were skipped above, so the
        // first slot that gets here computes its weights.
        if (mask != previousMask)
        {
            for (int i = 0; i < count; ++i)
                use[i] = (mask >> i) & 1u;
            CalculateWeights(m_ActiveStates, count, use, weights);
            previousMask = mask;
        }
        // A copy, because an after-load call inside BlendSlot may clear m_BoundCurves while the
        // slot is still in use.
        const BoundCurve bound = m_BoundCurves[k];
        BlendSlot(bound, k, m_ActiveStates, count, use, weights, m_MaterialBindings, lastTarget);
    }
    // An empty list means that a target was destroyed on the way, possibly this one, so it is not
    // called.
    if (lastTarget != nullptr && !m_BoundCurves.empty())
        lastTarget->AfterLoad(kAfterLoadDefault);
}

// The path for more states than the active slots can take. It uses no masks and works out who
// takes part, and the weights, anew for each slot, so it costs more but has no limit on the number
// of states.
void Animation::BlendAllStates()
{
    const std::size_t count = m_States.size();
    AnimationScratch<float> weights(count);
    AnimationScratch<UInt8> included(count);
    Object* lastTarget = nullptr;
    for (std::size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            void** entries = m_States[i]->GetCurves();
            included[i] = TakesPart(*m_States[i]) && entries != nullptr && entries[k] != nullptr ? 1 : 0;
        }
        CalculateWeights(m_States.data(), int(count), included.Data(), weights.Data());
        bool any = false;
        for (std::size_t i = 0; i < count; ++i)
        {
            // Once weights are known, states whose share is negligible are dropped to save
            // sampling their curves. If none is left, the target keeps its value.
            included[i] = included[i] != 0 && weights[i] > 1e-4F ? 1 : 0;
            any = any || included[i] != 0;
        }
        if (!any)
            continue;
        const BoundCurve bound = m_BoundCurves[k];
        BlendSlot(bound, k, m_States.data(), int(count), included.Data(), weights.Data(), m_MaterialBindings,
                  lastTarget);
    }
    if (lastTarget != nullptr && !m_BoundCurves.empty())
        lastTarget->AfterLoad(kAfterLoadDefault);
}

void Animation::SampleInternal()
{
    // Bindings come first, so that the empty test and the masks below see the new slots. Sorting
    // afterwards does no harm to them, as each state carries its own curve array.
    if ((m_DirtyFlags & kRebuildBindings) != 0)
        RebuildBindings();
    if ((m_DirtyFlags & kResortStates) != 0)
    {
        // Higher layers come first, which is the order CalculateWeights needs to hand what remains
        // down to lower ones. Names settle the order within a layer, in descending order.
        std::sort(m_States.begin(), m_States.end(),
                  [](const AnimationState* a, const AnimationState* b)
                  {
                      if (a->GetLayer() != b->GetLayer())
                          return a->GetLayer() > b->GetLayer();
                      return a->GetName().compare(b->GetName()) > 0;
                  });
        m_DirtyFlags &= ~kResortStates;
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // A false result with a count of 0 means that nothing takes part, and the targets are left as
    // they are.
    if (UpdateActiveStates())
        BlendAllStates();
    else if (m_ActiveStateCount > 0)
        BlendWithMasks();

    // The blend wrote positions, rotations and scales through plain pointers without telling
    // anyone, so the change is announced here once all values are in place.
    const int mask = m_TransformChangeMask | (m_AnimatePhysics ? int(kAnimatePhysicsChanged) : 0);
    // Indexed: a transform's handlers may clear the bindings.
    for (std::size_t i = 0; i < m_TopTransforms.size(); ++i)
        m_TopTransforms[i]->SendTransformChanged(mask);
}

// Culling ----------------------------------------------------------------------------------

void Animation::ClearContainedRenderers()
{
    // The links are cleared first because a renderer with a link is taken as belonging to an
    // Animation, and would make a later renderer walk give up.
    for (Renderer* renderer : m_CullingRenderers)
        renderer->SetAnimationLink(nullptr);
    m_CullingRenderers.clear();
}

void Animation::RemoveContainedRenderer(Renderer& renderer)
{
    for (std::size_t i = 0; i < m_CullingRenderers.size(); ++i)
    {
        if (m_CullingRenderers[i] != &renderer)
            continue;
        // The last renderer fills the gap, so the order changes; the list is only scanned as a
        // whole, so the order has no meaning. The renderer's own link is not touched.
        m_CullingRenderers[i] = m_CullingRenderers.back();
        m_CullingRenderers.pop_back();
        return;
    }
}

// Links the first renderer of each object under the root to this component, so that their
// visibility drives it. A renderer can serve only one Animation: meeting one that is taken changes
// the culling type, and after the walk the links made here are undone.
void Animation::InitializeRendererCulling()
{
    ClearContainedRenderers();
    Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (root != nullptr)
    {
        // Depth first, a node before its children, children in order.
        std::vector<Transform*> pending{root};
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            Orvex::GameObject& gameObject = transform->GetGameObject();
            Renderer* renderer = nullptr;
            for (int i = 0; i < gameObject.GetComponentCount() && renderer == nullptr; ++i)
                if (IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kClassIDRenderer))
                    renderer = static_cast<Renderer*>(&gameObject.GetComponentAtIndex(i));
            // This object's own links were cleared above and each object is visited once, so a
            // link found here was not made by this walk. The children of such an object are
            // skipped.
            if (renderer != nullptr && renderer->GetAnimationLink() != nullptr)
            {
                m_CullingType = kCulling;
                continue;
            }
            if (renderer != nullptr)
            {
                renderer->SetAnimationLink(this);
                m_CullingRenderers.push_back(renderer);
            }
            // Pushed from last to first, since the stack hands back the latest one: children A, B,
            // C go in as C, B, A and A comes out first.
            for (int i = transform->GetChildrenCount(); i-- > 0;)
                pending.push_back(&transform->GetChild(i));
        }
    }
    if (m_CullingType == kCullingBasedOnRenderers)
    {
        CheckRendererVisibleState();
        return;
    }
    ClearContainedRenderers();
    LogMessageString(Format("Multiple visibility culling animations in the same hierarchy, animation culling for "
                            "animation component in %s will be turned off.",
                            GetName()),
                     0, __FILE__, __LINE__, kLogEngineLog, GetInstanceID(), 0);
    // The culling type has just changed, and whether the component is listed depends on it.
    AddToManager();
}

// One visible renderer is enough. With no renderers at all the result is not visible.
void Animation::CheckRendererVisibleState()
{
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisibleRenderers(visible);
}

void Animation::SetVisibleInternal(bool visible)
{
    m_Visible = visible;
    if (!IsWorldRunning())
        return;
    // AddToManager unlinks and links again, so the state before it has to be kept to tell a new
    // link from a renewed one.
    const bool wasLinked = m_AnimationManagerNode.IsInList();
    AddToManager();
    // A component that has just come back into view is updated at once, so it does not show the
    // pose it had when it was hidden until the manager's next pass.
    if (!wasLinked && m_AnimationManagerNode.IsInList())
        UpdateAnimation(CurrentGlobalTime());
}

void Animation::RecomputeClipBounds()
{
    // Starting from an inverted infinite box lets the first clip set both corners without a
    // special case.
    const float infinity = std::numeric_limits<float>::infinity();
    Vector3f minimum(infinity, infinity, infinity);
    Vector3f maximum(-infinity, -infinity, -infinity);
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        const AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        const AABB& bounds = clip->GetBounds();
        for (const Vector3f& corner : {bounds.GetMin(), bounds.GetMax()})
        {
            minimum =
                Vector3f(std::min(minimum.x, corner.x), std::min(minimum.y, corner.y), std::min(minimum.z, corner.z));
            maximum =
                Vector3f(std::max(maximum.x, corner.x), std::max(maximum.y, corner.y), std::max(maximum.z, corner.z));
        }
    }
    // A minimum still at infinity means there was no clip, and a zero box is stored instead of
    // infinite values. Otherwise the corners become centre and half size: -1 to 4 along x gives
    // 1.5 and 2.5.
    if (minimum.x != infinity)
        m_ClipBounds = AABB((minimum + maximum) * 0.5F, (maximum - minimum) * 0.5F);
    else
        m_ClipBounds = AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
}

// Culling types without a box of their own give a zero-sized one, which ends up at the transform's
// position. Without a transform the box is returned in local space.
AABB Animation::GetWorldBounds()
{
    AABB local(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
    if (m_CullingType == kCullingBasedOnClipBounds)
        local = m_ClipBounds;
    else if (m_CullingType == kCullingBasedOnUserBounds)
        local = m_UserAABB;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (transform == nullptr)
        return local;
    AABB world;
    TransformAABB(local, transform->GetLocalToWorldMatrix(), world);
    return world;
}

UInt32 Animation::GetCullingLayer()
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)
