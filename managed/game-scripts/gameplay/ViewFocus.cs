using OrvexEngine;

// The frame's election of the transform the view follows: components offer a
// transform with a priority, the highest offer of the frame wins and the
// earlier of equal offers stays. The persistent focus object's ViewFocusReset
// opens the next election in each frame's late update; the winner stays the
// target through frames without offers.
public static class ViewFocus
{
    // The name of the object that carries ViewFocusReset.
    const string FocusObjectName = "View Focus";

    // The best priority offered this frame; -1 before the frame's first offer.
    public static int priority = -1;
    // The current focus.
    public static Transform target;
    // Created on the first offer and kept across scene loads.
    public static GameObject focusObject;

    public static void Offer(int offeredPriority, Transform offered)
    {
        if (!focusObject)
        {
            focusObject = new GameObject(FocusObjectName, typeof(ViewFocusReset));
            OrvexEngine.Object.DontDestroyOnLoad(focusObject);
        }
        if (offeredPriority > priority)
        {
            priority = offeredPriority;
            target = offered;
        }
    }

    public static void ResetPriority() { priority = -1; }
}
