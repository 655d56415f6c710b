// Scripts for the tests of the Transform bindings and of the compiled
// Transform members: each check runs engine calls from C# and answers with
// text the test compares.
using System;
using System.Collections;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

public static class TransformChecks
{
    static string Outcome(BindingChecks.Call call) { return BindingChecks.Outcome(call); }

    static string Text(object value) { return value == null ? "null" : value.ToString(); }

    static Vector3 V(float x, float y, float z)
    {
        Vector3 v;
        v.x = x;
        v.y = y;
        v.z = z;
        return v;
    }

    static string Text(Vector3 v) { return v.x.ToString("R") + "," + v.y.ToString("R") + "," + v.z.ToString("R"); }

    static string Text(Quaternion q)
    {
        return q.x.ToString("R") + "," + q.y.ToString("R") + "," + q.z.ToString("R") + "," + q.w.ToString("R");
    }

    // Every binding through a transform whose object is gone, each line
    // "binding=outcome"; the lines after the bindings are the compiled
    // members that must fail at their first engine call.
    public static string DeadCalls(Transform dead, Transform live)
    {
        StringBuilder lines = new StringBuilder();
        Action<string, BindingChecks.Call> run = (name, call) => lines.Append(name).Append('=').Append(Outcome(call)).Append('\n');
        Vector3 v = V(1.0f, 2.0f, 3.0f);
        Quaternion q = new Quaternion();
        q.w = 1.0f;

        run("INTERNAL_get_position", () => Text(dead.Position));
        run("INTERNAL_set_position", () => { dead.Position = v; return null; });
        run("INTERNAL_get_localPosition", () => Text(dead.LocalPosition));
        run("INTERNAL_set_localPosition", () => { dead.LocalPosition = v; return null; });
        run("INTERNAL_get_localEulerAngles", () => Text(dead.LocalEulerAngles));
        run("INTERNAL_set_localEulerAngles", () => { dead.LocalEulerAngles = v; return null; });
        run("INTERNAL_get_rotation", () => Text(dead.Rotation));
        run("INTERNAL_set_rotation", () => { dead.Rotation = q; return null; });
        run("INTERNAL_get_localRotation", () => Text(dead.LocalRotation));
        run("INTERNAL_set_localRotation", () => { dead.LocalRotation = q; return null; });
        run("INTERNAL_get_localScale", () => Text(dead.LocalScale));
        run("INTERNAL_set_localScale", () => { dead.LocalScale = v; return null; });
        run("get_parent", () => Text(dead.parent));
        run("set_parent", () => { dead.parent = live; return null; });
        run("INTERNAL_get_worldToLocalMatrix", () => dead.WorldToLocalMatrix.m00.ToString());
        run("INTERNAL_get_localToWorldMatrix", () => dead.LocalToWorldMatrix.m00.ToString());
        run("INTERNAL_CALL_LookAt", () => { dead.LookAt(v); return null; });
        run("INTERNAL_CALL_TransformDirection", () => Text(dead.DirectionToWorld(v)));
        run("INTERNAL_CALL_InverseTransformDirection", () => Text(dead.DirectionToLocal(v)));
        run("INTERNAL_CALL_TransformPoint", () => Text(dead.PointToWorld(v)));
        run("INTERNAL_CALL_InverseTransformPoint", () => Text(dead.PointToLocal(v)));
        run("get_root", () => Text(dead.root));
        run("get_childCount", () => dead.childCount.ToString());
        run("DetachChildren", () => { dead.DetachChildren(); return null; });
        run("Find", () => Text(dead.Find("x")));
        run("INTERNAL_get_lossyScale", () => Text(dead.LossyScale));
        run("IsChildOf", () => dead.IsChildOf(live).ToString());
        run("INTERNAL_CALL_RotateAround", () => { dead.RotateAroundWorldAxis(v, 1.0f); return null; });
        run("INTERNAL_CALL_RotateAroundLocal", () => { dead.RotateAroundLocalAxis(v, 1.0f); return null; });
        run("GetChild", () => Text(dead.GetChild(0)));
        run("GetChildCount", () => dead.GetChildCount().ToString());

        run("IsChildOf dead argument", () => live.IsChildOf(dead).ToString());
        run("IsChildOf null argument", () => live.IsChildOf(null).ToString());
        run("FindChild", () => Text(dead.FindChild("x")));
        run("enumerator MoveNext", () => dead.EnumerateChildren().MoveNext().ToString());
        return lines.ToString();
    }

    // The stored local rotation as read, then the same value set from here.
    public static string LocalRotationRoundTrip(Transform t)
    {
        string read = Text(t.LocalRotation);
        t.LocalRotation = t.LocalRotation;
        return read;
    }

    public static void SetPose(Transform t, float px, float py, float pz, float angle, float scale)
    {
        Vector3 position = V(px, py, pz);
        t.Position = position;
        t.LocalEulerAngles = V(0.0f, angle, 0.0f);
        t.LocalScale = V(scale, scale, scale);
    }

    // Everything the getters give, one value per line, for comparison with
    // the native transform.
    public static string Pose(Transform t)
    {
        StringBuilder text = new StringBuilder();
        text.Append(Text(t.Position)).Append('\n');
        text.Append(Text(t.LocalPosition)).Append('\n');
        text.Append(Text(t.Rotation)).Append('\n');
        text.Append(Text(t.LocalRotation)).Append('\n');
        text.Append(Text(t.LocalEulerAngles)).Append('\n');
        text.Append(Text(t.LocalScale)).Append('\n');
        text.Append(Text(t.LossyScale)).Append('\n');
        Matrix4x4 world = t.LocalToWorldMatrix;
        Matrix4x4 local = t.WorldToLocalMatrix;
        text.Append(world.m00.ToString("R")).Append(',').Append(world.m03.ToString("R")).Append(',');
        text.Append(world.m33.ToString("R")).Append('\n');
        text.Append(local.m00.ToString("R")).Append(',').Append(local.m03.ToString("R")).Append(',');
        text.Append(local.m33.ToString("R")).Append('\n');
        Vector3 v = V(1.0f, -2.0f, 0.5f);
        text.Append(Text(t.PointToWorld(v))).Append('\n');
        text.Append(Text(t.PointToWorld(1.0f, -2.0f, 0.5f))).Append('\n');
        text.Append(Text(t.PointToLocal(v))).Append('\n');
        text.Append(Text(t.PointToLocal(1.0f, -2.0f, 0.5f))).Append('\n');
        text.Append(Text(t.DirectionToWorld(v))).Append('\n');
        text.Append(Text(t.DirectionToWorld(1.0f, -2.0f, 0.5f))).Append('\n');
        text.Append(Text(t.DirectionToLocal(v))).Append('\n');
        text.Append(Text(t.DirectionToLocal(1.0f, -2.0f, 0.5f)));
        return text.ToString();
    }

    // Parent assignments: to a destroyed transform, then to the transform's
    // own child (refused), with the parent, root and world position after
    // each.
    public static string Parenting(Transform t, Transform dead, Transform child)
    {
        StringBuilder text = new StringBuilder();
        text.Append(Outcome(() => { t.parent = dead; return Text(t.parent) + "|" + Text(t.root) + "|" + Text(t.Position); }));
        text.Append('\n');
        text.Append(Outcome(() => { t.parent = child; return Text(t.parent) + "|" + Text(child.parent); }));
        text.Append('\n');
        text.Append(Outcome(() => { t.parent = t; return Text(t.parent); }));
        text.Append('\n');
        text.Append(Outcome(() => { child.parent = null; return Text(child.parent) + "|" + Text(child.root); }));
        return text.ToString();
    }

    public static void Detach(Transform t) { t.DetachChildren(); }

    // GetChild at each index, the two counts, Find and FindChild.
    public static string Children(Transform t, Transform childless)
    {
        StringBuilder text = new StringBuilder();
        foreach (int index in new int[] { -1, 0, 1, 2 })
            text.Append(Outcome(() => Text(t.GetChild(index)))).Append('\n');
        text.Append(Outcome(() => Text(childless.GetChild(0)))).Append('\n');
        text.Append(t.childCount).Append(',').Append(t.GetChildCount()).Append(',').Append(childless.childCount);
        text.Append('\n');
        text.Append(Text(t.Find("B/Leaf"))).Append('|').Append(Text(t.FindChild("B"))).Append('|');
        text.Append(Text(t.Find("Nobody"))).Append('|').Append(Text(t.GetChild(1).Find("..")));
        return text.ToString();
    }

    public static string LookAtPoint(Transform t, float x, float y, float z)
    {
        t.LookAt(V(x, y, z));
        return Text(t.Rotation);
    }

    public static string LookAtPointWithUp(Transform t, float x, float y, float z, float upX, float upY, float upZ)
    {
        t.LookAt(V(x, y, z), V(upX, upY, upZ));
        return Text(t.Rotation);
    }

    public static string LookAtTransform(Transform t, Transform target)
    {
        t.LookAt(target);
        return Text(t.Rotation);
    }

    public static string ChildOf(Transform t, Transform parent) { return Outcome(() => t.IsChildOf(parent).ToString()); }

    public static void RotateAround(Transform t, float x, float y, float z, float radians, bool local)
    {
        if (local)
            t.RotateAroundLocalAxis(V(x, y, z), radians);
        else
            t.RotateAroundWorldAxis(V(x, y, z), radians);
    }

    // The names of the children the enumerator yields, with the index it
    // stood at; Reset restarts; a child destroyed during the walk is seen.
    public static string Enumerate(Transform t)
    {
        StringBuilder text = new StringBuilder();
        foreach (Transform child in t)
            text.Append(child.name).Append(',');
        text.Append('|');
        IEnumerator children = t.EnumerateChildren();
        children.MoveNext();
        children.MoveNext();
        text.Append(((Transform)children.Current).name).Append(',');
        children.Reset();
        children.MoveNext();
        text.Append(((Transform)children.Current).name).Append('|');
        // Removing the current child shifts the rest down: the next step
        // skips the one that took its place.
        children.Reset();
        while (children.MoveNext())
        {
            Transform child = (Transform)children.Current;
            text.Append(child.name).Append(',');
            if (child.name == "A")
                TransformHooks.DestroyChildNow(t, 0);
        }
        text.Append('|').Append(Outcome(() => Text(children.Current)));
        return text.ToString();
    }

    // An enumerator whose transform reference is null raises before any
    // engine call.
    public static string NullEnumerator(Transform t)
    {
        IEnumerator children = t.EnumerateChildren();
        FieldInfo outer = children.GetType().GetField("outer", BindingFlags.NonPublic | BindingFlags.Instance);
        outer.SetValue(children, null);
        return Outcome(() => children.MoveNext().ToString()) + "|" + Outcome(() => Text(children.Current));
    }

    public static string FirstInChildren(GameObject root)
    {
        return Text(root.FirstComponentInChildren(typeof(EnemyAI))) + "|" +
               Text(root.transform.FirstComponentInChildren<EnemyAI>()) + "|" +
               Text(root.FirstComponentInChildren(typeof(Game.AI.Pilot)));
    }

    // One compiled operation by name on t; other is a second transform for
    // the relative forms (null or destroyed in some rows).
    public static void Apply(string operation, Transform t, Transform other)
    {
        Vector3 v = new Vector3(1.0f, 0.0f, 0.0f);
        Vector3 axis = new Vector3(0.3f, 1.0f, -0.2f);
        Vector3 yaw = new Vector3(0.0f, 90.0f, 0.0f);
        switch (operation)
        {
        case "MoveBy": t.MoveBy(v); break;
        case "MoveBy world": t.MoveBy(v, TransformSpace.World); break;
        case "MoveBy space 7": t.MoveBy(v, (TransformSpace)7); break;
        case "MoveBy xyz": t.MoveBy(1.0f, 2.0f, 3.0f); break;
        case "MoveBy xyz world": t.MoveBy(1.0f, 2.0f, 3.0f, TransformSpace.World); break;
        case "MoveRelativeTo": t.MoveRelativeTo(v, other); break;
        case "MoveRelativeTo xyz": t.MoveRelativeTo(1.0f, 2.0f, 3.0f, other); break;
        case "RotateByEuler": t.RotateByEuler(yaw); break;
        case "RotateByEuler world": t.RotateByEuler(yaw, TransformSpace.World); break;
        case "RotateByEuler space 7": t.RotateByEuler(yaw, (TransformSpace)7); break;
        case "RotateByEuler xyz": t.RotateByEuler(0.0f, 90.0f, 0.0f); break;
        case "RotateByEuler xyz world": t.RotateByEuler(0.0f, 90.0f, 0.0f, TransformSpace.World); break;
        case "RotateAboutAxis": t.RotateAboutAxis(axis, 30.0f); break;
        case "RotateAboutAxis world": t.RotateAboutAxis(axis, 30.0f, TransformSpace.World); break;
        case "RotateAboutPoint": t.RotateAboutPoint(new Vector3(2.0f, -1.0f, 0.5f), axis, 45.0f); break;
        case "EulerAngles": t.EulerAngles = new Vector3(10.0f, 20.0f, 30.0f); break;
        case "WorldAxisX": t.WorldAxisX = t.WorldAxisX; break;
        case "WorldAxisY": t.WorldAxisY = new Vector3(1.0f, 1.0f, 0.0f); break;
        case "WorldAxisZ": t.WorldAxisZ = new Vector3(0.0f, 1.0f, 1.0f); break;
        case "WorldAxisZ zero": t.WorldAxisZ = new Vector3(0.0f, 0.0f, 0.0f); break;
        case "LookAt": t.LookAt(other); break;
        default: throw new ArgumentException(operation);
        }
    }

    // The compiled getters: Euler angles and the three world axes.
    public static string Axes(Transform t)
    {
        return Text(t.EulerAngles) + "|" + Text(t.WorldAxisX) + "|" + Text(t.WorldAxisY) + "|" + Text(t.WorldAxisZ);
    }

    // Calls for the benchmark: each runs the operation count times.
    public static void PositionGetSetCalls(Transform t, int count)
    {
        for (int i = 0; i < count; ++i)
            t.Position = t.Position;
    }
    public static void MoveByCalls(Transform t, int count)
    {
        Vector3 step = new Vector3(0.001f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
            t.MoveBy(step);
    }
}

// Engine calls the tests register themselves.
public static class TransformHooks
{
    // Destroys the game object of the transform's child at the index at once.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void DestroyChildNow(Transform t, int index);
}

// Moves its game object one unit along world X and turns it 10 degrees
// about its own Y axis every frame.
public class TransformMover : MonoBehaviour
{
    void Update()
    {
        transform.MoveBy(1.0f, 0.0f, 0.0f, TransformSpace.World);
        transform.RotateByEuler(0.0f, 10.0f, 0.0f);
    }

    public static void AddTo(GameObject go) { go.AddComponentOfType(typeof(TransformMover)); }
}
