// Bindings of OrvexEngine.Animation, OrvexEngine.AnimationEvent and
// OrvexEngine.AnimationState. The states belong to their Animation: a state
// reaches scripts as the one wrapper whose GC handle it keeps in its first
// member, and its destruction clears that wrapper's m_Ptr.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <cstdint>
#include <string>

#include <mono/metadata/object.h>

namespace
{
const char kAnimationStateOutOfBounds[] = "Animation State out of bounds!";

// The state's wrapper: its address is that of the handle in its first
// member, which GetCachedScriptingObject stores in the new wrapper's m_Ptr.
MonoObject* AnimationStateWrapper(AnimationState* state)
{
    // A null from a state lookup reaches the script as null and raises nothing.
    if (state == nullptr)
        return nullptr;
    // The handle lives in the state, so repeated lookups give the script the same object as long
    // as that wrapper is cached. Scripts can therefore compare states by reference.
    return GetCachedScriptingObject(&state->GetScriptWrapperHandle(),
                                    GetScriptingClassTable().GetClass(kScriptingAnimationState));
}

// The native state behind a wrapper; raises NullReferenceException (empty
// message) for a null wrapper or one whose state was destroyed.
AnimationState* AnimationStateOrRaise(MonoObject* self)
{
    // Relies on the destroyed state having cleared m_Ptr; the address is used as it is, without a
    // further check that the state is alive.
    auto* state = static_cast<AnimationState*>(GetPointerWrapperAddress(self));
    if (state == nullptr)
        RaiseNullExceptionWithMessage("");
    // Callers test the result again, so that null leads to a neutral return value and not to a
    // dereference should the raise come back.
    return state;
}

// Animation

MonoObject* Animation_get_clip(MonoObject* self)
{
    // The pattern of the Animation bindings: turn the wrapper into its native object, leave with a
    // neutral value if there is none, and only then do the work. The raise is left to the
    // conversion.
    Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self);
    if (animation == nullptr)
        return nullptr;
    AnimationClip* clip = animation->GetClip();
    return ScriptingObjectOf(clip);
}

void Animation_INTERNAL_CALL_Stop(MonoObject* self)
{
    if (Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self))
        animation->Stop();
}

void Animation_INTERNAL_CALL_Sample(MonoObject* self)
{
    if (Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self))
        animation->Sample();
}

// Returns a byte because a script bool crosses the internal call boundary as one byte; the native
// bool is converted to 0 or 1.
std::uint8_t Animation_get_isPlaying(MonoObject* self)
{
    Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self);
    return animation != nullptr && animation->IsPlaying();
}

// The mode is handed on as the plain integer the script gave, with no range check here. The 0 for
// a missing animation reads as false in the script.
std::uint8_t Animation_Play(MonoObject* self, MonoString* name, int mode)
{
    Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self);
    if (animation == nullptr)
        return 0;
    return animation->Play(MonoStringToUTF8(name), mode);
}

// Fade length and mode go through unchanged, so limits on them are up to Animation::CrossFade.
void Animation_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int mode)
{
    if (Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self))
        animation->CrossFade(MonoStringToUTF8(name), fadeLength, mode);
}

void Animation_AddClip(MonoObject* self, MonoObject* clipWrapper, MonoString* newName, int firstFrame, int lastFrame,
                       std::uint8_t addLoopFrame)
{
    Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self);
    if (animation == nullptr)
        return;
    // Checked after the animation, so when both wrappers are bad the animation's error is the one
    // raised. AddClip takes the clip by reference, which is why null must not get past here.
    AnimationClip* clip = ScriptingObjectToObjectOrRaise<AnimationClip>(clipWrapper);
    if (clip == nullptr)
        return;
    animation->AddClip(*clip, MonoStringToUTF8(newName), firstFrame, lastFrame, ScriptingBoolToBool(addLoopFrame));
}

MonoObject* Animation_GetState(MonoObject* self, MonoString* name)
{
    Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self);
    if (animation == nullptr)
        return nullptr;
    // The state is looked up by name without the BuildAnimationStates call that the index-based
    // bindings make first.
    return AnimationStateWrapper(animation->FindState(MonoStringToUTF8(name)));
}

MonoObject* Animation_GetStateAtIndex(MonoObject* self, int index)
{
    Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self);
    if (animation == nullptr)
        return nullptr;
    // Must come before the count and the array are read, since both are taken from the built list.
    // GetStateCount makes the same call, so a script looping from 0 to the count minus 1 sees the
    // list that its indices refer to.
    animation->BuildAnimationStates();
    // The negative test comes first and protects the cast to size_t below, where -1 would become a
    // huge index. With 3 states, indices 0 to 2 pass and 3 raises.
    if (index < 0 || index >= animation->GetStateCount())
    {
        RaiseFormattedEngineException(kAnimationStateOutOfBounds);
        return nullptr;
    }
    return AnimationStateWrapper(animation->GetStates()[std::size_t(index)]);
}

// Reading the count can have a side effect: it builds the state list first, for the same reason as
// in GetStateAtIndex.
int Animation_GetStateCount(MonoObject* self)
{
    Animation* animation = ScriptingObjectToObjectOrRaise<Animation>(self);
    if (animation == nullptr)
        return 0;
    animation->BuildAnimationStates();
    return animation->GetStateCount();
}

// AnimationEvent

// Runs on the runtime's finalizer thread. An event fired from a clip is
// unbound before the script call returns, so only records of the wrapper's
// own reach the delete. The field keeps the old address.
void AnimationEvent_Destroy(MonoObject* self)
{
    // Deleting null does nothing, so a wrapper without a record passes through. Since the field is
    // not cleared, this must run at most once for each record. The cast has to name the allocated
    // type, because the field itself carries no type.
    delete static_cast<AnimationEvent*>(GetPointerWrapperAddress(self));
}

// AnimationState

void AnimationState_set_speed(MonoObject* self, float speed)
{
    // Each setter and getter below resolves the wrapper anew, because the state may have been
    // destroyed since the script's last call.
    if (AnimationState* state = AnimationStateOrRaise(self))
        state->SetSpeed(speed);
}

// Scaled by the length the state has now; the length stays.
void AnimationState_set_normalizedTime(MonoObject* self, float normalizedTime)
{
    // With a stop of 4, a normalized time of 0.25 sets the time to 1 and 1.5 sets it to 6: nothing
    // here limits the value to the range from 0 to 1.
    if (AnimationState* state = AnimationStateOrRaise(self))
        state->SetTime(double(normalizedTime * state->GetStop()));
}

// Takes the time as it is, unlike the normalized setter, so both write the same state value and
// the last call wins.
void AnimationState_set_time(MonoObject* self, float time)
{
    if (AnimationState* state = AnimationStateOrRaise(self))
        state->SetTime(double(time));
}

float AnimationState_get_time(MonoObject* self)
{
    AnimationState* state = AnimationStateOrRaise(self);
    // The time goes in as a double and comes out as a float, so writing back a time that was read
    // may shift it slightly when it is large.
    return state != nullptr ? float(state->GetTime()) : 0.0F;
}

// Only the weight: the state is neither enabled nor its fade ended.
void AnimationState_set_weight(MonoObject* self, float weight)
{
    if (AnimationState* state = AnimationStateOrRaise(self))
        state->SetWeight(weight);
}

float AnimationState_get_weight(MonoObject* self)
{
    AnimationState* state = AnimationStateOrRaise(self);
    return state != nullptr ? state->GetWeight() : 0.0F;
}

// The script's byte is turned into a native bool first, so SetEnabled gets a proper true or false.
void AnimationState_set_enabled(MonoObject* self, std::uint8_t enabled)
{
    if (AnimationState* state = AnimationStateOrRaise(self))
        state->SetEnabled(ScriptingBoolToBool(enabled));
}

std::uint8_t AnimationState_get_enabled(MonoObject* self)
{
    AnimationState* state = AnimationStateOrRaise(self);
    return state != nullptr && state->GetEnabled();
}
} // namespace

// The runtime finds these functions by name, in the form namespace, class and method. A name must
// match the script declaration letter for letter, and a changed parameter list must be changed on
// both sides.
void RegisterAnimationBindings()
{
    AddInternalCall("OrvexEngine.Animation::get_clip", &Animation_get_clip);
    AddInternalCall("OrvexEngine.Animation::INTERNAL_CALL_Stop", &Animation_INTERNAL_CALL_Stop);
    AddInternalCall("OrvexEngine.Animation::INTERNAL_CALL_Sample", &Animation_INTERNAL_CALL_Sample);
    AddInternalCall("OrvexEngine.Animation::get_isPlaying", &Animation_get_isPlaying);
    AddInternalCall("OrvexEngine.Animation::Play", &Animation_Play);
    AddInternalCall("OrvexEngine.Animation::CrossFade", &Animation_CrossFade);
    AddInternalCall("OrvexEngine.Animation::AddClip", &Animation_AddClip);
    AddInternalCall("OrvexEngine.Animation::GetState", &Animation_GetState);
    AddInternalCall("OrvexEngine.Animation::GetStateAtIndex", &Animation_GetStateAtIndex);
    AddInternalCall("OrvexEngine.Animation::GetStateCount", &Animation_GetStateCount);
}

void RegisterAnimationEventBindings()
{
    AddInternalCall("OrvexEngine.AnimationEvent::Destroy", &AnimationEvent_Destroy);
}

// A separate registration for the states, though their wrappers are only handed out by the
// Animation bindings, so both must be registered for scripts to use a state they were given.
void RegisterAnimationStateBindings()
{
    AddInternalCall("OrvexEngine.AnimationState::set_speed", &AnimationState_set_speed);
    AddInternalCall("OrvexEngine.AnimationState::set_normalizedTime", &AnimationState_set_normalizedTime);
    AddInternalCall("OrvexEngine.AnimationState::set_time", &AnimationState_set_time);
    AddInternalCall("OrvexEngine.AnimationState::get_time", &AnimationState_get_time);
    AddInternalCall("OrvexEngine.AnimationState::set_weight", &AnimationState_set_weight);
    AddInternalCall("OrvexEngine.AnimationState::get_weight", &AnimationState_get_weight);
    AddInternalCall("OrvexEngine.AnimationState::set_enabled", &AnimationState_set_enabled);
    AddInternalCall("OrvexEngine.AnimationState::get_enabled", &AnimationState_get_enabled);
}
