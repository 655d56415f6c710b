using System;
using OrvexEngine;

// The pad the launcher stands on. Exactly one pad is current: it hides its
// own children and shows its shownWhenCurrent objects, and every body thrown
// from it takes over the items of its collector (payload), which are told to
// come back to the pad when the body lets them go. A body that reaches
// another pad (PadArrivalTrigger) makes that pad current and hands its items
// to it; the launcher follows the current pad.
public class LaunchPad : MonoBehaviour
{
    const string ReappearMethod = "Reappear";
    const int DontRequireReceiver = 1;
    const string SecondCurrentText = "The launch pad ";
    const string SecondCurrentJoin = " is marked current at start, but another pad is already current: ";

    // Active exactly while this pad is current.
    public GameObject[] shownWhenCurrent;
    // Active exactly while this pad is not current.
    public GameObject[] shownWhenNotCurrent;
    // The collector on the pad's own object (found when it wakes): the items
    // handed to each body thrown from the pad.
    public Collector payload;
    // Seconds after a throw from this pad until its whole object shows
    // again; 0 or less: never.
    public float reappearDelay = 1.0f;
    // The pad that is current when the level starts.
    public bool currentAtStart;

    // The current pad. It outlives a level load: a destroyed pad counts as
    // none in every test of it.
    public static LaunchPad current;

    static Action<LaunchPad> padChangedHandlers;

    // Raised with the current pad on every SetCurrent, also when the pad was
    // current already.
    public static event Action<LaunchPad> padChanged
    {
        add { padChangedHandlers += value; }
        remove { padChangedHandlers -= value; }
    }

    public static void SetCurrent(LaunchPad pad)
    {
        current = pad;
        Action<LaunchPad> handlers = padChangedHandlers;
        if (handlers != null)
            handlers(current);
    }

    public static LaunchPad GetCurrent() { return current; }

    void Awake()
    {
        if (!currentAtStart)
            OnPadChanged(null);
        payload = GetComponent<Collector>();
        Launcher.launched += OnBodyLaunched;
        Launcher.bodyTypeChanged += OnBodyTypeChanged;
        LaunchedBody.bodyDestroyed += OnReset;
        padChanged += OnPadChanged;
    }

    void OnDestroy()
    {
        Launcher.launched -= OnBodyLaunched;
        Launcher.bodyTypeChanged -= OnBodyTypeChanged;
        LaunchedBody.bodyDestroyed -= OnReset;
        padChanged -= OnPadChanged;
    }

    // Several pads marked current at start: each one after the first logs
    // an error, and the last to start wins.
    void Start()
    {
        if (!currentAtStart)
            return;
        if (current && current != this)
            Debug.WriteError(SecondCurrentText + this + SecondCurrentJoin + current);
        SetCurrent(this);
    }

    // Shows this pad's state; the argument is not used.
    public void OnPadChanged(LaunchPad pad)
    {
        bool isCurrent = current == this;
        GameObject own = gameObject;
        own.SetActiveRecursively(!isCurrent);
        own.active = true;
        SetAllActive(shownWhenCurrent, isCurrent);
        SetAllActive(shownWhenNotCurrent, !isCurrent);
    }

    // A throw from the current pad: the pad's items are redirected back to
    // it and handed to the body; the pad reappears after reappearDelay.
    public void OnBodyLaunched(GameObject body)
    {
        if (current != this)
            return;
        if (payload)
            payload.RedirectAll(payload);
        if (body)
            body.BroadcastMessage(GameTexts.TakeItemsMessage, payload, DontRequireReceiver);
        if (reappearDelay > 0.0f)
            Invoke(ReappearMethod, reappearDelay);
    }

    public void OnBodyTypeChanged(Component bodyType) { }

    // A thrown body ended: the current pad shows its state again, and every
    // pad drops its pending reappearance.
    public void OnReset(LaunchedBody source)
    {
        if (current == this)
            OnPadChanged(this);
        CancelInvoke();
    }

    // The body reached this pad: the pad becomes current and the body gives
    // its items to the pad's collector.
    public void Arrive(GameObject body)
    {
        SetCurrent(this);
        if (body)
            body.BroadcastMessage(GameTexts.GiveItemsMessage, payload, DontRequireReceiver);
    }

    public void Reappear() { gameObject.SetActiveRecursively(true); }

    static void SetAllActive(GameObject[] objects, bool value)
    {
        if (objects == null)
            return;
        foreach (GameObject shown in objects)
        {
            if (shown)
                shown.active = value;
        }
    }
}
