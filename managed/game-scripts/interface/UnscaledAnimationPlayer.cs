using System.Collections;
using OrvexEngine;

// Plays its object's animation states by real time, so that menus keep
// animating while the game is paused (time scale 0). A press or hold message
// plays the pressed state; about three real frames after the last one the
// idle state plays again. The current state fades in and the others fade out
// over 0.1 s of real time.
public class UnscaledAnimationPlayer : MonoBehaviour
{
    // Weight per real second of the fades: 0.1 s from 0 to 1.
    const float FadeRate = 10.0f;
    // The switch-back waits this many real frame times.
    const float RevertFrames = 3.0f;
    // The coroutine that waits for the switch-back, started and stopped by
    // name.
    const string RevertRoutineName = "RevertRoutine";
    // The smallest normal positive float: a delay that is due at the next
    // pass of the delayed calls, also at time scale 0.
    const float NextPassDelay = 1.1754943508222875e-38f;

    public string idleState = PressLook.NormalLook;
    public string pressedState = PressLook.PressedLook;
    public AnimationState currentState;
    // Real seconds since the previous frame.
    public float realDelta;
    // Real time of the previous frame.
    public float lastRealTime;

    void Awake()
    {
        lastRealTime = Time.realtimeSinceStartup;
        Animation states = animation;
        if (!states)
            return;
        states.enabled = false;
        foreach (AnimationState state in states)
        {
            state.enabled = false;
            state.weight = 0.0f;
        }
        states.Play(idleState);
        AnimationState idle = states[idleState];
        if (idle == null)
            return;
        idle.enabled = true;
        idle.weight = 1.0f;
        idle.normalizedTime = 1.0f;
        states.Sample();
        idle.enabled = false;
        idle.weight = 0.0f;
    }

    void OnFingerPress() { Play(); }
    void OnFingerHold() { Play(); }

    public void PlayState(string name)
    {
        Animation states = animation;
        if (!states)
            return;
        AnimationState state = states[name];
        if (state == currentState)
            return;
        currentState = state;
        if (state == null)
            return;
        state.weight = 0.0f;
        state.enabled = true;
        state.speed = 0.0f;
        state.time = 0.0f;
    }

    public void Play()
    {
        PlayState(pressedState);
        StopCoroutine(RevertRoutineName);
        StartCoroutine(RevertRoutineName);
    }

    public void Revert() { PlayState(idleState); }

    IEnumerator RevertRoutine() { return RealtimeInvoke(GameTexts.RevertMessage, RevertFrames * realDelta); }

    // Calls the named method of this component once the real seconds have
    // passed, unless a CancelInvoke of the name comes first. While it waits
    // the call is scheduled with an infinite delay, so IsInvoking reports it.
    public IEnumerator RealtimeInvoke(string name, float seconds)
    {
        Invoke(name, float.PositiveInfinity);
        float remaining = seconds;
        while (remaining > 0.0f && IsInvoking(name))
        {
            remaining -= realDelta;
            yield return new WaitForEndOfFrame();
        }
        if (IsInvoking(name))
        {
            CancelInvoke(name);
            Invoke(name, NextPassDelay);
        }
    }

    void Update()
    {
        float now = Time.realtimeSinceStartup;
        realDelta = now - lastRealTime;
        lastRealTime = now;
        if (currentState == null)
            return;
        Animation states = animation;
        if (!states)
            return;
        currentState.time = currentState.time + realDelta;
        if (currentState.weight < 1.0f)
            currentState.weight = ScalarMath.Minimum(currentState.weight + realDelta * FadeRate, 1.0f);
        foreach (AnimationState state in states)
        {
            if (state == currentState || !state.enabled)
                continue;
            state.speed = 0.0f;
            state.weight = ScalarMath.Maximum(state.weight - realDelta * FadeRate, 0.0f);
            if (state.weight <= 0.0f)
                state.enabled = false;
        }
        states.Sample();
    }
}
