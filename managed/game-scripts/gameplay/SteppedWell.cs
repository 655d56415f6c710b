using System;
using OrvexEngine;

// A force well whose strength and range move through a list of steps when
// bodies hit it: a positive charge steps it up by one key, any other charge
// down by one, as far as steps with those keys exist. A hit that moves
// nothing (a locked well, the global step lock, no step with the next key)
// leaves the impact effect where the body hit. The well's audio source sounds
// each step change after the first.
public class SteppedWell : ForceWell
{
    // Hits of a positive charge step up by this, others down.
    const int StepPerHit = 1;

    // Copied at the body's position where a hit changes nothing.
    public GameObject impactEffect;
    // The steps; their keys need not be contiguous, and a gap stops the well.
    public WellStep[] steps;
    // Key of the current step; the scene's value must be the key of a step.
    public int currentStep;
    // Whether the well may be locked at all.
    public bool lockable = true;
    // While set, hits do not change the step.
    public bool locked;

    Action<int> stepChangedHandlers;
    static EventHandler lockChangedHandlers;

    // Raised with the new key whenever the step changes.
    public event Action<int> stepChanged
    {
        add { stepChangedHandlers += value; }
        remove { stepChangedHandlers -= value; }
    }

    // Raised by every SetLocked of any stepped well, with the well as sender
    // and empty arguments. Static: it outlives levels, so subscribers remove
    // themselves when they go.
    public static event EventHandler lockChanged
    {
        add { lockChangedHandlers += value; }
        remove { lockChangedHandlers -= value; }
    }

    // The engine calls the most derived Start only: the collider lookup of
    // the base comes first, since ApplyStep sets the range's radius.
    void Start()
    {
        FindColliders();
        AudioSource source = audio;
        if (source)
            source.mute = true;
        ApplyStep(currentStep);
        stepChanged += ApplyStep;
        SetLocked(false);
        if (source)
            source.mute = false;
    }

    void OnDestroy() { stepChanged -= ApplyStep; }

    // Moves to the step of the key and raises stepChanged; nothing when the
    // key is the current one or no step has it.
    public void SetStep(int key)
    {
        if (key == currentStep || FindStep(key) == null)
            return;
        currentStep = key;
        Action<int> handlers = stepChangedHandlers;
        if (handlers != null)
            handlers(key);
    }

    // The first step of the key in array order; null when none has it.
    public WellStep FindStep(int key)
    {
        if (steps == null)
            return null;
        foreach (WellStep step in steps)
        {
            if (step != null && step.key == key)
                return step;
        }
        return null;
    }

    // Takes the strengths and range radius of the key's step, then sounds the
    // well's audio at the sound-effects volume unless it is muted. A key
    // without a step is a fault of the scene: it is reported and changes
    // nothing.
    public void ApplyStep(int key)
    {
        WellStep step = FindStep(key);
        if (step == null)
        {
            Debug.WriteError("The stepped well " + name + " has no step of key " + key + ".");
            return;
        }
        strengthAtOuter = step.strengthAtOuter;
        strengthAtInner = step.strengthAtInner;
        if (rangeTrigger)
            rangeTrigger.radius = step.radius;
        AudioSource source = audio;
        if (source && !source.mute)
        {
            source.volume = GameState.SoundVolume;
            source.Play();
        }
    }

    public bool IsLocked() { return locked; }

    // Locks or unlocks the well (a well that is not lockable stays unlocked)
    // and raises lockChanged either way.
    public void SetLocked(bool value)
    {
        locked = lockable && value;
        EventHandler handlers = lockChangedHandlers;
        if (handlers != null)
            handlers(this, EventArgs.Empty);
    }

    // A body, given as its own well, hit the well: unless the well or the
    // game's steps are locked it steps by one towards the charge's side; a
    // hit that does not move the well by that step leaves the impact effect
    // at the body, unrotated.
    public void OnBodyHit(ForceWell body)
    {
        if (!body)
            return;
        if (!locked && !GameState.inputLocked)
        {
            int wanted = currentStep + (body.HasPositiveStrength() ? StepPerHit : -StepPerHit);
            SetStep(wanted);
            if (currentStep == wanted)
                return;
        }
        if (impactEffect)
            CloneObjectAt(impactEffect, body.transform.Position, Quaternion.Identity);
    }
}
