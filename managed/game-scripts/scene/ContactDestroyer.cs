using System.Collections.Generic;
using OrvexEngine;

// A hazard: destroys an object with one of tags once it has touched this one
// for contactTime seconds, leaving effectPrefab at the contact point. The
// contact time is one timer for the component: every contact message of a
// tagged object adds the frame time of that moment (the fixed step, as the
// messages come from the physics step) and the end of any contact resets it.
// A contactTime of 0 destroys at the first contact; below 0 it is off. An
// object that a destroyer has destroyed counts no more for any destroyer:
// the destruction comes after the physics step, and neither the stay message
// that a first contact brings with its enter nor another destroyer touching
// it in the same step (where two hazards overlap) may destroy it again and
// leave a second effect. A destroyed object's contact ends without an exit
// message (whether another destroyer or a script destroyed it): the time it
// added goes with it, checked at this destroyer's next contact message, so
// that the next object to touch it rests its whole contact time.
public class ContactDestroyer : MonoBehaviour
{
    public Object effectPrefab;
    public string[] tags;
    public float contactTime;
    // Contact time gathered so far, seconds.
    public float timer;

    // The objects destroyed by any destroyer that may still be there.
    static readonly List<GameObject> destroyed = new List<GameObject>();
    // The objects whose contact added to timer since it was last reset.
    readonly List<GameObject> counted = new List<GameObject>();

    void OnCollisionEnter(Collision collision)
    {
        if (contactTime == 0.0f)
            Touching(collision);
    }

    void OnCollisionStay(Collision collision) { Touching(collision); }

    void OnCollisionExit(Collision collision) { ResetTimer(); }

    void Touching(Collision collision)
    {
        if (contactTime < 0.0f || collision == null)
            return;
        GameObject other = collision.gameObject;
        if (!other || !HasTag(other))
            return;
        if (CountedContactEnded())
            ResetTimer();
        if (WasDestroyed(other))
            return;
        timer += Time.deltaTime;
        if (!counted.Contains(other))
            counted.Add(other);
        if (timer < contactTime)
            return;
        if (effectPrefab)
        {
            Vector3 point = collision.collider ? collision.collider.transform.Position : other.transform.Position;
            ContactPoint[] contacts = collision.contacts;
            if (contacts != null && contacts.Length > 0)
                point = contacts[0].point;
            CloneObjectAt(effectPrefab, point, Quaternion.Identity);
        }
        // Never inside the physics step that reported the contact.
        Destroy(other, float.Epsilon);
        destroyed.Add(other);
        ResetTimer();
    }

    void ResetTimer()
    {
        timer = 0.0f;
        counted.Clear();
    }

    // Whether an object that added to the timer is gone or destroyed.
    bool CountedContactEnded()
    {
        for (int index = 0; index < counted.Count; ++index)
        {
            if (!counted[index] || WasDestroyed(counted[index]))
                return true;
        }
        return false;
    }

    // Whether a destroyer destroyed the object already; forgets the objects
    // gone.
    static bool WasDestroyed(GameObject other)
    {
        bool found = false;
        for (int index = destroyed.Count - 1; index >= 0; --index)
        {
            GameObject entry = destroyed[index];
            if (!entry)
                destroyed.RemoveAt(index);
            else if (entry == other)
                found = true;
        }
        return found;
    }

    bool HasTag(GameObject other) { return TagFilter.CarriesAnyTag(other, tags); }
}
