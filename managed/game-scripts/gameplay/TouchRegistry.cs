using System.Collections.Generic;
using OrvexEngine;

// The touch router's bookkeeping: which objects the fingers touch, which
// object each finger pressed, and the scene copies of the router whose masks
// the persistent router combines. The sets and lists are made once and
// reused every frame.
public class TouchRegistry
{
    // Finger ids of FingerSlots - 1 and more share the last slot.
    const int FingerSlots = 10;
    // BroadcastMessage option: no receiver required.
    const int DontRequireReceiver = 1;

    // Scratch: touched last frame but not this frame.
    public HashSet<GameObject> exited = new HashSet<GameObject>();
    // Hit by a touch in the began, moved or stationary phase this frame.
    public HashSet<GameObject> touchedNow = new HashSet<GameObject>();
    // touchedNow of the previous frame.
    public HashSet<GameObject> touchedBefore = new HashSet<GameObject>();
    // Objects whose pressing finger ended this frame, in touch order.
    public List<GameObject> released = new List<GameObject>();
    // The registered scene copies.
    public List<TouchRouter> routers = new List<TouchRouter>();
    // Per finger slot: the object the finger pressed.
    public GameObject[] fingerTargets = new GameObject[FingerSlots];
    // Ray length in world units.
    public float rayLength = 50.0f;

    public void Register(TouchRouter router)
    {
        routers.Add(router);
        RecomputeMask();
    }

    public void Unregister(TouchRouter router)
    {
        // By reference: two destroyed routers compare equal as engine objects.
        for (int index = 0; index < routers.Count; ++index)
        {
            if (object.ReferenceEquals(routers[index], router))
            {
                routers.RemoveAt(index);
                break;
            }
        }
        RecomputeMask();
    }

    public bool HasRouters() { return routers.Count > 0; }

    // The persistent router's mask becomes the OR of the registered copies'
    // masks (0 with none).
    public void RecomputeMask()
    {
        TouchRouter persistent = TouchRouter.instance;
        if (!persistent)
            return;
        persistent.layerMask = 0;
        foreach (TouchRouter router in routers)
        {
            if (router)
                persistent.layerMask |= router.layerMask;
        }
    }

    // Once per frame: the touches of the frame cast a ray from every camera;
    // the objects hit get press, hold or end by the touch's phase, objects no
    // longer touched get exit, and objects whose pressing finger ended get
    // release.
    public void ProcessTouches()
    {
        TouchRouter persistent = TouchRouter.instance;
        if (!persistent)
            return;
        touchedNow.Clear();
        released.Clear();

        Touch[] touches = Input.AllTouches;
        int count = ScalarMath.Minimum(touches.Length, Input.touchCount);
        for (int index = 0; index < count; ++index)
        {
            Touch touch = touches[index];
            if (IsFinished(touch.Phase))
            {
                int slot = SlotOf(touch.FingerId);
                if (fingerTargets[slot] != null)
                    released.Add(fingerTargets[slot]);
                fingerTargets[slot] = null;
            }
            foreach (Camera camera in Camera.allCameras)
            {
                if (!camera)
                    continue;
                RayLine ray = camera.ScreenPointToRay(touch.Position);
                ProcessHits(touch, Physics.CastRayAll(ray, rayLength, persistent.layerMask));
            }
        }

        exited.Clear();
        foreach (GameObject touched in touchedBefore)
        {
            if (!touchedNow.Contains(touched))
                exited.Add(touched);
        }
        // Objects that no longer exist (destroyed, or gone with their level)
        // get no exit.
        foreach (GameObject left in exited)
            Send(persistent, left, GameTexts.ExitMessage, "Finger left");
        foreach (GameObject freed in released)
            Send(persistent, freed, GameTexts.ReleaseMessage, "Finger lifted");

        touchedBefore.Clear();
        foreach (GameObject touched in touchedNow)
            touchedBefore.Add(touched);
    }

    // The hits of one ray of the touch, in order; in hide mode the objects hit
    // are hidden instead of messaged.
    public void ProcessHits(Touch touch, RaycastHit[] hits)
    {
        TouchRouter persistent = TouchRouter.instance;
        if (!persistent || hits == null)
            return;
        for (int index = 0; index < hits.Length; ++index)
        {
            Collider collider = hits[index].Collider;
            if (!collider)
                continue;
            GameObject hit = collider.gameObject;
            if (persistent.hideTouchedObjects)
            {
                persistent.HideTemporarily(hit);
                continue;
            }
            switch (touch.Phase)
            {
            case TouchPhase.Began:
                touchedNow.Add(hit);
                Send(persistent, hit, GameTexts.PressMessage, "Finger pressed");
                // The last object hit on the ray wins the slot.
                fingerTargets[SlotOf(touch.FingerId)] = hit;
                break;
            case TouchPhase.Moved:
            case TouchPhase.Stationary:
                touchedNow.Add(hit);
                Send(persistent, hit, GameTexts.HoldMessage, "Finger held");
                break;
            case TouchPhase.Ended:
            case TouchPhase.Canceled:
                Send(persistent, hit, GameTexts.EndMessage, GameTexts.EndMessage);
                break;
            }
        }
    }

    static bool IsFinished(TouchPhase phase) { return phase == TouchPhase.Ended || phase == TouchPhase.Canceled; }

    static int SlotOf(int fingerId) { return ScalarMath.Minimum(fingerId, FingerSlots - 1); }

    // Broadcasts the message to the object and its children (no receiver
    // required), then writes the debug line when the persistent router asks
    // for them in a debug build.
    static void Send(TouchRouter persistent, GameObject target, string message, string logText)
    {
        if (!target)
            return;
        target.BroadcastMessage(message, DontRequireReceiver);
        if (Debug.isDebugBuild && persistent && persistent.logTouches)
            Debug.Write(logText, target);
    }
}
