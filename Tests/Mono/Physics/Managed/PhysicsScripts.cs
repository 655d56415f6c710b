// Scripts for the tests of the physics bindings: each check calls the engine
// from C# and hands back what it got; the probes journal the physics messages
// their game objects receive.
using System;
using System.Reflection;
using System.Text;
using OrvexEngine;

public static class Journal
{
    static StringBuilder s_Text = new StringBuilder();

    public static void Add(string entry)
    {
        if (s_Text.Length > 0)
            s_Text.Append('\n');
        s_Text.Append(entry);
    }

    public static string Take()
    {
        string text = s_Text.ToString();
        s_Text.Length = 0;
        return text;
    }
}

public static class PhysicsChecks
{
    delegate void Call();

    // The result of the last ray cast.
    public static bool Found;

    static string Outcome(Call call)
    {
        try
        {
            call();
            return "ok";
        }
        catch (Exception e)
        {
            return e.GetType().Name + "(" + e.Message + ")";
        }
    }

    public static RaycastHit CastRay(Vector3 origin, Vector3 direction, float distance, int layerMask)
    {
        RaycastHit hit;
        Found = Physics.CastRay(origin, direction, out hit, distance, layerMask);
        return hit;
    }

    public static RaycastHit CastRayAlong(RayLine ray, float distance, int layerMask)
    {
        RaycastHit hit;
        Found = Physics.CastRay(ray, out hit, distance, layerMask);
        return hit;
    }

    public static RaycastHit CastRayDefault(RayLine ray)
    {
        RaycastHit hit;
        Found = Physics.CastRay(ray, out hit);
        return hit;
    }

    // A hit, then a miss into the same record: "<hit> <named> <miss> <cleared>".
    public static string HitThenMiss(Vector3 origin, Vector3 towards, Vector3 away)
    {
        RaycastHit hit;
        bool first = Physics.CastRay(origin, towards, out hit, float.PositiveInfinity, -1);
        string text = first + " " + (hit.Collider != null);
        bool second = Physics.CastRay(origin, away, out hit, float.PositiveInfinity, -1);
        return text + " " + second + " " + (hit.Collider == null);
    }

    public static RaycastHit[] CastRayAll(Vector3 origin, Vector3 direction, float distance, int layerMask)
    {
        return Physics.CastRayAll(origin, direction, distance, layerMask);
    }

    public static RaycastHit[] CastRayAllAlong(RayLine ray, float distance, int layerMask)
    {
        return Physics.CastRayAll(ray, distance, layerMask);
    }

    // Two casts give two arrays.
    public static bool TwoCastsGiveTwoArrays(Vector3 origin, Vector3 direction)
    {
        RaycastHit[] first = Physics.CastRayAll(origin, direction, float.PositiveInfinity, -1);
        RaycastHit[] second = Physics.CastRayAll(origin, direction, float.PositiveInfinity, -1);
        return !object.ReferenceEquals(first, second) && first.Length == second.Length && first.Length > 0;
    }

    public static RaycastHit ColliderCastRay(Collider collider, RayLine ray, float distance)
    {
        RaycastHit hit;
        Found = collider.CastRay(ray, out hit, distance);
        return hit;
    }

    public static bool IsTrigger(Collider collider) { return collider.isTrigger; }
    public static void SetEnabled(Collider collider, bool enabled) { collider.enabled = enabled; }
    public static Vector3 Size(BoxCollider box) { return box.size; }
    public static void SetSize(BoxCollider box, Vector3 size) { box.size = size; }
    public static void SetCenter(BoxCollider box, Vector3 center) { box.center = center; }
    public static Vector3 Extents(BoxCollider box) { return box.Extents; }
    public static void SetExtents(BoxCollider box, Vector3 extents) { box.Extents = extents; }
    public static float Radius(SphereCollider sphere) { return sphere.radius; }
    public static void SetRadius(SphereCollider sphere, float radius) { sphere.radius = radius; }
    public static void SetSharedMesh(MeshCollider collider, Mesh mesh) { collider.sharedMesh = mesh; }
    public static void SetConvex(MeshCollider collider, bool convex) { collider.convex = convex; }
    public static void SetBreakForce(Joint joint, float force) { joint.breakForce = force; }
    public static void SetBreakTorque(Joint joint, float torque) { joint.breakTorque = torque; }
    public static Vector3 Velocity(Rigidbody body) { return body.velocity; }
    public static void SetVelocity(Rigidbody body, Vector3 velocity) { body.velocity = velocity; }
    public static float Drag(Rigidbody body) { return body.drag; }
    public static void SetDrag(Rigidbody body, float drag) { body.drag = drag; }
    public static bool IsKinematic(Rigidbody body) { return body.isKinematic; }
    public static void SetIsKinematic(Rigidbody body, bool kinematic) { body.isKinematic = kinematic; }
    public static void SetCenterOfMass(Rigidbody body, Vector3 center) { body.centerOfMass = center; }
    public static void AddForce(Rigidbody body, Vector3 force, int mode) { body.AddForce(force, mode); }
    public static void SetDetectCollisions(Rigidbody body, bool detect) { body.detectCollisions = detect; }

    // Every instance binding on the components, one "name=outcome" line each.
    public static string EachInstanceBinding(BoxCollider box, SphereCollider sphere, MeshCollider mesh, Joint joint,
                                             Rigidbody body)
    {
        Vector3 v = new Vector3(1, 1, 1);
        RaycastHit hit;
        StringBuilder text = new StringBuilder();
        Action<string, Call> line = (name, call) => text.Append(name + "=" + Outcome(call) + "\n");
        line("Collider.CastRay", () => box.CastRay(new RayLine(), out hit, 1));
        line("Collider.isTrigger", () => { bool b = box.isTrigger; });
        line("Collider.enabled", () => box.enabled = true);
        line("BoxCollider.size.get", () => { Vector3 s = box.size; });
        line("BoxCollider.size.set", () => box.size = v);
        line("BoxCollider.center", () => box.center = v);
        line("SphereCollider.radius.get", () => { float r = sphere.radius; });
        line("SphereCollider.radius.set", () => sphere.radius = 1);
        line("MeshCollider.convex", () => mesh.convex = true);
        line("MeshCollider.sharedMesh", () => mesh.sharedMesh = null);
        line("Joint.breakForce", () => joint.breakForce = 1);
        line("Joint.breakTorque", () => joint.breakTorque = 1);
        line("Rigidbody.velocity.get", () => { Vector3 w = body.velocity; });
        line("Rigidbody.velocity.set", () => body.velocity = v);
        line("Rigidbody.drag.get", () => { float d = body.drag; });
        line("Rigidbody.drag.set", () => body.drag = 1);
        line("Rigidbody.isKinematic.get", () => { bool k = body.isKinematic; });
        line("Rigidbody.isKinematic.set", () => body.isKinematic = true);
        line("Rigidbody.centerOfMass", () => body.centerOfMass = v);
        line("Rigidbody.AddForce", () => body.AddForce(v, 0));
        line("Rigidbody.detectCollisions", () => body.detectCollisions = false);
        return text.ToString();
    }
}

// Journals each collision message with what the Collision shows, read field
// by field (the engine writes the fields the public members do not show).
public class CollisionProbe : MonoBehaviour
{
    const BindingFlags kFields = BindingFlags.NonPublic | BindingFlags.Instance;

    static string Bits(float value)
    {
        return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString("x8");
    }

    static string Bits(Vector3 v)
    {
        return Bits(v.x) + "," + Bits(v.y) + "," + Bits(v.z);
    }

    static string Name(OrvexEngine.Object o)
    {
        return o == null ? "null" : o.name;
    }

    static object Field(object owner, string name)
    {
        return owner.GetType().GetField(name, kFields).GetValue(owner);
    }

    public static string Describe(string message, Component receiver, Collision collision)
    {
        StringBuilder text = new StringBuilder();
        text.Append(receiver.gameObject.name + " " + message + " collider=" + Name(collision.collider) +
                    " gameObject=" + Name(collision.gameObject) +
                    " rigidbody=" + Name((Rigidbody)Field(collision, "m_Rigidbody")) +
                    " velocity=" + Bits((Vector3)Field(collision, "m_RelativeVelocity")));
        foreach (ContactPoint contact in collision.contacts)
        {
            object boxed = contact;
            text.Append(" | " + Bits(contact.point) + " " + Bits((Vector3)Field(boxed, "m_Normal")) + " " +
                        Name((Collider)Field(boxed, "m_ThisCollider")) + " " +
                        Name((Collider)Field(boxed, "m_OtherCollider")));
        }
        return text.ToString();
    }

    void OnCollisionEnter(Collision collision) { Journal.Add(Describe("Enter", this, collision)); }
    void OnCollisionStay(Collision collision) { Journal.Add(Describe("Stay", this, collision)); }
    void OnCollisionExit(Collision collision) { Journal.Add(Describe("Exit", this, collision)); }
}

// A collision method without a parameter is called all the same.
public class PlainCollisionProbe : MonoBehaviour
{
    void OnCollisionEnter() { Journal.Add(gameObject.name + " Enter()"); }
}

public class JointBreakProbe : MonoBehaviour
{
    void OnJointBreak(float force) { Journal.Add(gameObject.name + " OnJointBreak"); }
}

// Loops for the benchmarks: the binding's calls and an empty internal call
// with the same arguments.
public static class PhysicsLoops
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern RaycastHit[] EmptyRaycastAll(ref Vector3 origin, ref Vector3 direction, float distance,
                                               int layerMask);

    public static int CastRayAllCalls(Vector3 origin, Vector3 direction, int count)
    {
        int hits = 0;
        for (int i = 0; i < count; ++i)
            hits += Physics.CastRayAll(origin, direction, float.PositiveInfinity, -1).Length;
        return hits;
    }

    public static int EmptyCalls(Vector3 origin, Vector3 direction, int count)
    {
        int hits = 0;
        for (int i = 0; i < count; ++i)
        {
            RaycastHit[] result = EmptyRaycastAll(ref origin, ref direction, float.PositiveInfinity, -1);
            hits += result == null ? 0 : 1;
        }
        return hits;
    }
}

// Reads what a receiver of a collision usually reads.
public class CollisionSink : MonoBehaviour
{
    public static int s_Contacts;

    void OnCollisionEnter(Collision collision)
    {
        if (collision.collider != null)
            s_Contacts += collision.contacts.Length;
    }
}
