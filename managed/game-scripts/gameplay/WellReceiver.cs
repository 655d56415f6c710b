using System;
using OrvexEngine;

// Hands a thrown body to the force wells whose range it is in: once per
// physics step inside another object's well trigger, that well acts on the
// body's own well (the body's charge and rigid body), and, with notifyWell,
// the well's object and its children hear the well contact message. The
// physics sends the body OnTriggerEnter alone in the step it enters a range
// and OnTriggerStay in every later step inside, so the first push comes one
// fixed step after entry, as the aim line predicts.
public class WellReceiver : MonoBehaviour
{
    // BroadcastMessage option: no receiver required.
    const int DontRequireReceiver = 1;

    // Layers of other objects whose wells do not act on this body.
    public int[] ignoredLayers;
    // This object's own well: the body's charge. Found when it wakes.
    public ForceWell ownWell;
    // Broadcast the well contact message at every application.
    public bool notifyWell;

    void Awake() { ownWell = GetComponent(typeof(ForceWell)) as ForceWell; }

    void OnTriggerStay(Collider other)
    {
        if (!other)
            return;
        GameObject otherObject = other.gameObject;
        ForceWell well = otherObject.GetComponent(typeof(ForceWell)) as ForceWell;
        if (!well)
            return;
        if (ignoredLayers != null && Array.IndexOf(ignoredLayers, otherObject.layer) >= 0)
            return;
        well.ApplyTo(ownWell);
        if (notifyWell)
            well.BroadcastMessage(GameTexts.WellContactMessage, DontRequireReceiver);
    }
}
