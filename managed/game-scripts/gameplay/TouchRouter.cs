using System.Collections.Generic;
using OrvexEngine;

// Turns fingers into messages on the objects under them (GameTexts: press,
// hold, end, exit and release). One persistent router, made by the first
// scene copy that wakes, casts the rays every frame. A level opts in by
// placing a router in its scene: such a copy only configures the persistent
// router (its layer mask joins the persistent mask, its flags are switched on
// there) and stays disabled.
public class TouchRouter : MonoBehaviour
{
    const string RouterObjectName = "Touch Router";
    const string RestoreHiddenMethod = "RestoreHidden";
    const float HideSeconds = 5.0f;

    // Objects hidden in hide mode, shown again together 5 seconds after the
    // last one was hidden.
    public List<GameObject> hiddenObjects = new List<GameObject>();
    // Layers whose objects take part; the persistent router holds the OR of
    // the registered scene copies.
    public int layerMask;
    // Hide mode: touched objects are hidden for a while instead of messaged.
    public bool hideTouchedObjects;
    // A log line for every message sent (debug builds only).
    public bool logTouches;
    // Carried to the persistent router like the other flags; nothing reads it.
    public bool spareFlag;

    // The persistent router.
    public static TouchRouter instance;
    // The bookkeeping; none until the first scene copy wakes.
    public static TouchRegistry registry;

    void Awake()
    {
        // Scene copies never update.
        enabled = false;
        if (registry == null)
        {
            GameObject routerObject = new GameObject(RouterObjectName);
            DontDestroyOnLoad(routerObject);
            registry = new TouchRegistry();
            // Adding the router runs its Awake now, which registers it.
            TouchRouter persistent = routerObject.AddComponentOfType(typeof(TouchRouter)) as TouchRouter;
            instance = persistent;
            if (persistent)
            {
                persistent.enabled = true;
                // Its own empty mask must not count.
                registry.Unregister(persistent);
            }
        }
        if (instance)
        {
            // Flags are only ever switched on.
            if (hideTouchedObjects)
                instance.hideTouchedObjects = true;
            if (logTouches)
                instance.logTouches = true;
            if (spareFlag)
                instance.spareFlag = true;
        }
        registry.Register(this);
    }

    void OnDestroy()
    {
        if (registry != null)
            registry.Unregister(this);
    }

    void Update()
    {
        if (registry != null && object.ReferenceEquals(this, instance))
            registry.ProcessTouches();
    }

    // Hides the object with its children and (re)starts the one pending
    // restore of every hidden object.
    public void HideTemporarily(GameObject target)
    {
        if (!target)
            return;
        target.SetActiveRecursively(false);
        hiddenObjects.Add(target);
        CancelInvoke(RestoreHiddenMethod);
        Invoke(RestoreHiddenMethod, HideSeconds);
    }

    // Shows every hidden object with its children again and empties the list;
    // objects destroyed meanwhile are skipped.
    public void RestoreHidden()
    {
        foreach (GameObject hidden in hiddenObjects)
        {
            if (hidden)
                hidden.SetActiveRecursively(true);
        }
        hiddenObjects.Clear();
    }
}
