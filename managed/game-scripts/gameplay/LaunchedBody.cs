using System;
using OrvexEngine;

// On every thrown body: three or more fingers on the screen give the throw
// up (the body destroys itself) while the level is in play, and the body's
// end is announced, except when the application quits.
public class LaunchedBody : MonoBehaviour
{
    // More fingers than this give the throw up.
    const int GiveUpTouches = 2;

    // Set when the application quits: the body's end is then not announced.
    public bool suppressEvent;

    static Action<LaunchedBody> bodyDestroyedHandlers;

    // Raised when a body ends (destroyed by a give-up, a pop, a hazard, the
    // goal or a level change), unless the application is quitting.
    public static event Action<LaunchedBody> bodyDestroyed
    {
        add { bodyDestroyedHandlers += value; }
        remove { bodyDestroyedHandlers -= value; }
    }

    void Update()
    {
        if (Input.touchCount > GiveUpTouches && !(LevelStats.stars > 0))
            Destroy(gameObject);
    }

    void OnDestroy()
    {
        if (suppressEvent)
            return;
        Action<LaunchedBody> handlers = bodyDestroyedHandlers;
        if (handlers != null)
            handlers(this);
    }

    // The engine's quit message.
    void OnApplicationQuit() { SuppressEvent(); }

    public void SuppressEvent() { suppressEvent = true; }
}
