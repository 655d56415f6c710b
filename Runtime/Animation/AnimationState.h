#pragma once

#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>

class Animation;

// The playback of one clip inside one Animation component: its unwrapped and
// wrapped time (seconds), speed, wrap mode (0 default, 1 once, 2 loop,
// 4 ping-pong, 8 clamp forever), blend weight and fade, and the cursor that
// fires the clip's events as the time passes them. A plain record owned by
// its component; main thread only.
class AnimationState
{
public:
    enum EventCursorState
    {
        kEventCursorValid,
        kEventCursorSearch,
        kEventCursorNoneLeft,
        kEventCursorPausedAtEvent,
    };

    enum DirtyMask
    {
        kRebuildBindings = 1,
        kResortStates = 2,
    };

    // Delivers one event of state's clip for animation; false when nothing
    // was called. The default is FireAnimationEvent.
    typedef bool (*EventFunction)(AnimationEvent& event, AnimationState& state, Animation* animation);

    AnimationState();
    // Drops the clip, frees an owned curve table, leaves the clip's state
    // list and unbinds and releases a script wrapper.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Takes the clip's range and events flag and joins its state list (when
    // there is a clip); then the wrap mode and time 0; dirty mask 3.
    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);

    // Enabling a disabled state moves its last global time to the time
    // manager's current time, so the time spent disabled is not played.
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    // Time as given, wrapped time through WrapTime; the cursor must search.
    void SetTime(double time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float time) { m_WrappedTime = time; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    // Stop of the range for modes 0 and 1 (start when the speed is
    // negative); +-infinity by the speed's sign otherwise.
    void UpdateStopTime();
    float GetStopTime() const { return m_StopTime; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetWeight() const { return m_Weight; }
    // Stores the weight; a running fade goes on.
    void SetWeight(float weight) { m_Weight = weight; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetFadeTarget() const { return m_FadeTarget; }
    bool IsFading() const { return m_Fading; }
    bool GetStopWhenFaded() const { return m_StopWhenFaded; }
    bool IsAutomaticFadeOutRunning() const { return m_AutomaticFadeOut; }
    float GetStart() const { return m_Start; }
    float GetStop() const { return m_Stop; }
    double GetLastGlobalTime() const { return m_LastGlobalTime; }

    // Marks an enabled automatic-cleanup state for removal, disables,
    // rewinds to 0 and ends any fade; the weight stays.
    void Stop();
    // Fades to target over length seconds (at once above 100000 per second
    // when length <= 0.001). A running fade to the same target that is
    // faster goes on.
    void FadeTo(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    // Moves the weight by dt seconds of fade; true when the fade ended and
    // stopped the state. Reaching the target exactly does not end it.
    bool UpdateFade(float dt, bool force);
    // The automatic fade-out of modes 0 and 1, then the running fade; true
    // when the state stopped.
    bool UpdateFading(float dt);
    // Advances to global time T (seconds), fires the events passed and runs
    // the fade; true when the state stopped in this call.
    bool UpdateAnimationState(double globalTime, Animation* animation);

    // Borrows other's curve table; AllocateCurves frees an owned one and
    // makes a zeroed owned table of count entries.
    void ShareCurvesOf(AnimationState& other);
    void AllocateCurves(int count);
    void** GetCurves() const { return m_Curves; }
    bool OwnsCurves() const { return m_OwnsCurves; }

    // Around the last sampling of a state that stopped in the update: the
    // wrapped time it stopped at, a weight just above the active threshold,
    // enabled; then back.
    void PrepareStoppedForSampling();
    void RestoreAfterSampling();
    // 1e-4f * 1.001f, bits 0x38D1ECC8.
    static float StoppedSamplingWeight();

    const std::string& GetName() const { return m_Name; }
    AnimationClip* GetClip() const { return m_Clip; }
    bool HasEvents() const { return m_ClipHasEvents; }
    bool IsClone() const { return m_IsClone; }
    bool GetAutomaticCleanup() const { return m_AutomaticCleanup; }
    void SetAutomaticCleanup() { m_AutomaticCleanup = true; }
    bool IsMarkedForRemoval() const { return m_MarkedForRemoval; }
    void MarkForRemoval() { m_MarkedForRemoval = true; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }
    int GetEventCursorIndex() const { return m_EventIndex; }
    EventCursorState GetEventCursorState() const { return m_EventCursor; }
    ScriptingGCHandle& GetScriptWrapperHandle() { return m_ScriptWrapper; }

    // The clip's handler, installed at start-up: every state of the list
    // reads its range and events flag again, or drops a destroyed (null)
    // clip; dirty bit 0 either way.
    static void ClipChanged(AnimationClip* clip, AnimationClip::AnimationStateList& states, int mode);

    static void SetEventFunction(EventFunction function);
    static EventFunction GetEventFunction();

private:
    bool FireEvents(float x, bool forward, Animation* animation, float a, double b, bool mirrored);
    void FreeCurves();

    // First: the wrapper record's GC handle (0: no wrapper).
    ScriptingGCHandle m_ScriptWrapper = 0;
    std::string m_Name;
    AnimationClip* m_Clip = nullptr;
    float m_Start = 0.0F;
    float m_Stop = 0.0F;
    double m_Time = 0.0;
    float m_WrappedTime = 0.0F;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0F;
    float m_Weight = 0.0F;
    int m_WrapMode = 0;
    float m_StopTime = 0.0F;
    float m_FadeTarget = 0.0F;
    float m_FadeSpeed = 0.0F;
    float m_FadeOutLength = 0.0F;

    bool m_Enabled = false;
    bool m_Fading = false;
    bool m_StopWhenFaded = false;
    bool m_AutomaticCleanup = false;
    bool m_MarkedForRemoval = false;
    bool m_OwnsCurves = false;
    bool m_AutomaticFadeOut = false;
    bool m_ClipHasEvents = false;
    bool m_IsClone = false;

    int m_EventIndex = -1;
    EventCursorState m_EventCursor = kEventCursorSearch;
    int m_DirtyMask = 3;
    void** m_Curves = nullptr;
    float m_SavedWrappedTime = 0.0F;
    float m_SavedWeight = 0.0F;
    ListNode<AnimationState> m_ClipNode;
};
