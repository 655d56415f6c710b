using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// The position, rotation and scale of a game object and its place among its
// parent and children. Every compiled member reads the pose anew through the
// engine at the point it needs it and writes it once at the end: nothing is
// cached here. A destroyed transform fails at its first engine call.
public class Transform : Component, IEnumerable
{
    // The binding's internal calls, in the order the engine registers them.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_position(out Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_position(ref Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_localPosition(out Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_localPosition(ref Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_localEulerAngles(out Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_localEulerAngles(ref Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_rotation(out Quaternion value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_rotation(ref Quaternion value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_localRotation(out Quaternion value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_localRotation(ref Quaternion value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_localScale(out Vector3 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_set_localScale(ref Vector3 value);

    // The parent, null for a root. Setting keeps the world pose; null or a
    // destroyed transform makes a root; a parent at or below this transform
    // is refused silently.
    public extern Transform parent
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_LookAt(Transform self, ref Vector3 worldPosition, ref Vector3 worldUp);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_InverseTransformDirection(Transform self, ref Vector3 direction);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_TransformPoint(Transform self, ref Vector3 position);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Vector3 INTERNAL_CALL_InverseTransformPoint(Transform self, ref Vector3 position);

    // The topmost ancestor, this transform for a root.
    public extern Transform root
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    public extern int childCount
    {
        [MethodImpl(MethodImplOptions.InternalCall)] get;
    }
    // Every child becomes a root keeping its world pose; a child whose game
    // object is being destroyed stays.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void DetachChildren();
    // The transform at the "/"-separated path of child names below this one
    // (".." for the parent), else null.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern Transform Find(string name);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void INTERNAL_get_lossyScale(out Vector3 value);
    // True when parent is this transform or one of its ancestors.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern bool IsChildOf(Transform parent);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_RotateAround(Transform self, ref Vector3 axis, float angle);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_RotateAroundLocal(Transform self, ref Vector3 axis, float angle);
    // Raises OrvexException for an index outside 0 .. childCount - 1.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern Transform GetChild(int index);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern int GetChildCount();

    // World position.
    public Vector3 Position
    {
        get
        {
            Vector3 value;
            INTERNAL_get_position(out value);
            return value;
        }
        set { INTERNAL_set_position(ref value); }
    }
    public Vector3 LocalPosition
    {
        get
        {
            Vector3 value;
            INTERNAL_get_localPosition(out value);
            return value;
        }
        set { INTERNAL_set_localPosition(ref value); }
    }
    // Local rotation as Euler angles in degrees.
    public Vector3 LocalEulerAngles
    {
        get
        {
            Vector3 value;
            INTERNAL_get_localEulerAngles(out value);
            return value;
        }
        set { INTERNAL_set_localEulerAngles(ref value); }
    }
    // World rotation.
    public Quaternion Rotation
    {
        get
        {
            Quaternion value;
            INTERNAL_get_rotation(out value);
            return value;
        }
        set { INTERNAL_set_rotation(ref value); }
    }
    // Read as stored; normalised when set.
    public Quaternion LocalRotation
    {
        get
        {
            Quaternion value;
            INTERNAL_get_localRotation(out value);
            return value;
        }
        set { INTERNAL_set_localRotation(ref value); }
    }
    public Vector3 LocalScale
    {
        get
        {
            Vector3 value;
            INTERNAL_get_localScale(out value);
            return value;
        }
        set { INTERNAL_set_localScale(ref value); }
    }
    public Matrix4x4 WorldToLocalMatrix
    {
        get
        {
            Matrix4x4 value = new Matrix4x4();
            INTERNAL_get_worldToLocalMatrix(out value);
            return value;
        }
    }
    public Matrix4x4 LocalToWorldMatrix
    {
        get
        {
            Matrix4x4 value = new Matrix4x4();
            INTERNAL_get_localToWorldMatrix(out value);
            return value;
        }
    }
    // The world scale without rotation and shear.
    public Vector3 LossyScale
    {
        get
        {
            Vector3 value;
            INTERNAL_get_lossyScale(out value);
            return value;
        }
    }

    // Angles in radians.
    public void RotateAroundWorldAxis(Vector3 axis, float radians) { INTERNAL_CALL_RotateAround(this, ref axis, radians); }
    public void RotateAroundLocalAxis(Vector3 axis, float radians)
    {
        INTERNAL_CALL_RotateAroundLocal(this, ref axis, radians);
    }

    // Turns the forward (z) axis towards a point or a live transform, the up
    // axis as near to upHint as it goes. A dead target turns nothing.
    public void LookAt(Transform target) { LookAt(target, WorldUp); }
    public void LookAt(Transform target, Vector3 upHint)
    {
        if (target)
            LookAt(target.Position, upHint);
    }
    public void LookAt(Vector3 targetPoint, Vector3 upHint) { INTERNAL_CALL_LookAt(this, ref targetPoint, ref upHint); }
    public void LookAt(Vector3 targetPoint)
    {
        Vector3 upHint = WorldUp;
        INTERNAL_CALL_LookAt(this, ref targetPoint, ref upHint);
    }

    // Rotation only: scale is ignored.
    public Vector3 DirectionToWorld(Vector3 direction) { return INTERNAL_CALL_TransformDirection(this, ref direction); }
    public Vector3 DirectionToWorld(float x, float y, float z) { return DirectionToWorld(Make(x, y, z)); }
    public Vector3 DirectionToLocal(Vector3 direction)
    {
        return INTERNAL_CALL_InverseTransformDirection(this, ref direction);
    }
    public Vector3 DirectionToLocal(float x, float y, float z) { return DirectionToLocal(Make(x, y, z)); }
    public Vector3 PointToWorld(Vector3 position) { return INTERNAL_CALL_TransformPoint(this, ref position); }
    public Vector3 PointToWorld(float x, float y, float z) { return PointToWorld(Make(x, y, z)); }
    public Vector3 PointToLocal(Vector3 position) { return INTERNAL_CALL_InverseTransformPoint(this, ref position); }
    public Vector3 PointToLocal(float x, float y, float z) { return PointToLocal(Make(x, y, z)); }

    // Find under a second name.
    public Transform FindChild(string name) { return Find(name); }

    // The children by index; the count is read on every step, so children
    // added or removed meanwhile are seen.
    public IEnumerator EnumerateChildren() { return new TransformChildEnumerator(this); }
    IEnumerator IEnumerable.GetEnumerator() { return EnumerateChildren(); }

    private sealed class TransformChildEnumerator : IEnumerator
    {
        private Transform outer;
        private int currentIndex = -1;

        internal TransformChildEnumerator(Transform outer) { this.outer = outer; }

        // A null transform raises NullReferenceException at the instance call,
        // before the engine is entered.
        public object Current
        {
            get { return outer.GetChild(currentIndex); }
        }
        public bool MoveNext()
        {
            int count = outer.childCount;
            return ++currentIndex < count;
        }
        public void Reset() { currentIndex = -1; }
    }

    private static Vector3 WorldUp
    {
        get { return Make(0.0f, 1.0f, 0.0f); }
    }

    private static Vector3 Make(float x, float y, float z)
    {
        Vector3 value;
        value.x = x;
        value.y = y;
        value.z = z;
        return value;
    }
}
}
