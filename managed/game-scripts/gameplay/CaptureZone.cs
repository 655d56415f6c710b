using System;
using OrvexEngine;

// A trigger volume that catches a thrown body: on entry it slows the body and
// damps its motion across the line to the centre, then, once per fixed time
// step, pulls it towards the centre until it is within lockRadius, where it
// locks the body at the centre (kinematic, a child of this object) and
// announces the capture. The goal, the launch pads and the body catchers use
// it.
public class CaptureZone : MonoBehaviour
{
    // BroadcastMessage option: no receiver required.
    const int DontRequireReceiver = 1;
    // Rigidbody.AddForce mode: an acceleration, independent of mass.
    const int AccelerationForceMode = 5;
    // The repeated call of the pull (InvokeRepeating by name).
    const string PullMethod = "Pull";

    // Activated with its children when the body locks.
    public GameObject revealOnCapture;
    // The body being pulled or locked.
    public GameObject capturedBody;
    // Acceleration towards the centre per world unit of distance, units/s²;
    // also the acceleration's upper bound.
    public float pullStrength = 13.0f;
    // World units: at or below this distance from the centre the body locks.
    public float lockRadius = 0.2f;
    // The part of the entry velocity across the line to the centre that is
    // kept.
    public float sideDamping = 0.6f;
    // The body's linear drag from its entry on.
    public float captureDrag = 1.0f;
    // Units/s: the entry velocity is clamped to this length.
    public float maxEntrySpeed = 5.0f;

    Action<GameObject> capturedHandlers;

    // Raised once with the body when it locks, before the body is placed at
    // the centre.
    public event Action<GameObject> captured
    {
        add { capturedHandlers += value; }
        remove { capturedHandlers -= value; }
    }

    // A body that enters while another is pulled replaces it; the first keeps
    // what was done to it.
    void OnTriggerEnter(Collider other)
    {
        if (!other)
            return;
        GameObject body = other.gameObject;
        if (capturedBody != body)
            Capture(body);
    }

    // Takes the body over: out of collisions with the capture drag, its
    // behaviours disabled except its view focus target, its entry velocity
    // clamped and damped across the line to the centre; the pull repeats
    // every fixed time step from one step on (restarted for a replacement).
    public void Capture(GameObject body)
    {
        if (!body)
            return;
        capturedBody = body;
        Rigidbody rigidbody = body.rigidbody;
        if (rigidbody)
        {
            rigidbody.detectCollisions = false;
            rigidbody.drag = captureDrag;
        }
        foreach (Component component in body.ComponentsOfTypeInChildren(typeof(Behaviour)))
        {
            Behaviour behaviour = component as Behaviour;
            if (behaviour && !(behaviour is ViewFocusTarget))
                behaviour.enabled = false;
        }
        if (rigidbody)
        {
            Vector3 velocity = Vector3.ClampLength(rigidbody.velocity, maxEntrySpeed);
            Vector3 toCentre = transform.Position - body.transform.Position;
            Vector3 across = Vector3.RemoveComponentAlong(toCentre.Normalized, velocity);
            Vector3 along = Vector3.ProjectOnto(velocity, toCentre);
            rigidbody.velocity = along + across * sideDamping;
        }
        // One repeat at a time: a replaced body's repeat would otherwise run
        // beside the new one and pull twice per step.
        CancelInvoke(PullMethod);
        float step = Time.fixedDeltaTime;
        InvokeRepeating(PullMethod, step, step);
    }

    // One fixed step of the pull: the lock within lockRadius, otherwise an
    // acceleration towards the centre. A body that is gone leaves it doing
    // nothing (it repeats until this object goes).
    public void Pull()
    {
        GameObject body = capturedBody;
        if (!body)
            return;
        Vector3 toCentre = transform.Position - body.transform.Position;
        // Both squares rounded to float: the runtime may keep the product in
        // double precision, which would leave a body at the radius unlocked.
        if (toCentre.LengthSquared <= (float)(lockRadius * lockRadius))
        {
            Lock(body);
            return;
        }
        Rigidbody rigidbody = body.rigidbody;
        if (rigidbody)
            rigidbody.AddForce(Vector3.ClampLength(toCentre * pullStrength, pullStrength), AccelerationForceMode);
    }

    // The pull stops, the reveal shows, the capture is announced, then the
    // body rests at the centre as a kinematic child of this object and hears
    // the captured message.
    void Lock(GameObject body)
    {
        CancelInvoke(PullMethod);
        if (revealOnCapture)
            revealOnCapture.SetActiveRecursively(true);
        Action<GameObject> handlers = capturedHandlers;
        if (handlers != null)
            handlers(body);
        if (!body)
            return;
        Rigidbody rigidbody = body.rigidbody;
        if (rigidbody)
            rigidbody.velocity = Vector3.Zero;
        body.transform.Position = Vector3.Zero;
        GameState.ReparentKeepLocal(body.transform, transform);
        if (rigidbody)
            rigidbody.isKinematic = true;
        body.BroadcastMessage(GameTexts.CapturedMessage, DontRequireReceiver);
    }
}
