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

    // World rotation as Euler angles in degrees.
    public Vector3 EulerAngles
    {
        get { return Rotation.EulerDegrees; }
        set { Rotation = Quaternion.FromEulerDegrees(value); }
    }
    // The world directions of the local axes. Setting the X or Y axis turns
    // from the fixed unit axis, so the roll about that axis is dropped;
    // setting Z keeps the world up direction as the reference.
    public Vector3 WorldAxisX
    {
        get { return Rotation * new Vector3(1.0f, 0.0f, 0.0f); }
        set { Rotation = Quaternion.FromToRotation(new Vector3(1.0f, 0.0f, 0.0f), value); }
    }
    public Vector3 WorldAxisY
    {
        get { return Rotation * new Vector3(0.0f, 1.0f, 0.0f); }
        set { Rotation = Quaternion.FromToRotation(new Vector3(0.0f, 1.0f, 0.0f), value); }
    }
    public Vector3 WorldAxisZ
    {
        get { return Rotation * new Vector3(0.0f, 0.0f, 1.0f); }
        set { Rotation = Quaternion.LookRotation(value); }
    }

    // World space moves by the offset as it is; any other space by the
    // offset turned into world space with this transform's rotation.
    public void MoveBy(Vector3 offset, TransformSpace space)
    {
        if (space == TransformSpace.World)
            Position = Position + offset;
        else
            Position = Position + DirectionToWorld(offset);
    }
    public void MoveBy(Vector3 offset) { MoveBy(offset, TransformSpace.Local); }
    public void MoveBy(float x, float y, float z) { MoveBy(new Vector3(x, y, z), TransformSpace.Local); }
    public void MoveBy(float x, float y, float z, TransformSpace space) { MoveBy(new Vector3(x, y, z), space); }
    // The offset in moveSpace's space; world space when moveSpace is null or
    // destroyed.
    public void MoveRelativeTo(Vector3 offset, Transform moveSpace)
    {
        if (moveSpace)
            Position = Position + moveSpace.DirectionToWorld(offset);
        else
            Position = Position + offset;
    }
    public void MoveRelativeTo(float x, float y, float z, Transform moveSpace)
    {
        MoveRelativeTo(new Vector3(x, y, z), moveSpace);
    }

    // Degrees. In local space the turn follows the local rotation; in any
    // other space it turns about the world axes: R * ((Inverse(R) * q) * R),
    // with R read anew for each of its three uses.
    public void RotateByEuler(Vector3 angles, TransformSpace space)
    {
        Quaternion q = Quaternion.FromEulerDegrees(new Vector3(angles.x, angles.y, angles.z));
        if (space == TransformSpace.Local)
            LocalRotation = LocalRotation * q;
        else
            Rotation = Rotation * ((Quaternion.Inverse(Rotation) * q) * Rotation);
    }
    public void RotateByEuler(Vector3 angles) { RotateByEuler(angles, TransformSpace.Local); }
    public void RotateByEuler(float x, float y, float z) { RotateByEuler(new Vector3(x, y, z), TransformSpace.Local); }
    public void RotateByEuler(float x, float y, float z, TransformSpace space)
    {
        RotateByEuler(new Vector3(x, y, z), space);
    }
    // Degrees about an axis in this transform's space (local) or in world
    // space (any other value).
    public void RotateAboutAxis(Vector3 axis, float angle, TransformSpace space)
    {
        if (space == TransformSpace.Local)
            axis = DirectionToWorld(axis);
        RotateAroundWorldAxis(axis, (float)(angle * Quaternion.DegreesToRadians));
    }
    public void RotateAboutAxis(Vector3 axis, float angle) { RotateAboutAxis(axis, angle, TransformSpace.Local); }
    // Degrees about a world axis through a world point: the position moves
    // round the point first, then the rotation turns by the same angle.
    public void RotateAboutPoint(Vector3 point, Vector3 axis, float angle)
    {
        Vector3 position = Position;
        Quaternion q = Quaternion.AngleAxis(angle, axis);
        Position = point + q * (position - point);
        RotateAroundWorldAxis(axis, (float)(angle * Quaternion.DegreesToRadians));
    }

    // Angles in radians.
    public void RotateAroundWorldAxis(Vector3 axis, float radians) { INTERNAL_CALL_RotateAround(this, ref axis, radians); }
    public void RotateAroundLocalAxis(Vector3 axis, float radians)
    {
        INTERNAL_CALL_RotateAroundLocal(this, ref axis, radians);
    }

    // Turns the forward (z) axis towards a point or a live transform, the up
    // axis as near to upHint as it goes. A dead target turns nothing.
    public void LookAt(Transform target) { LookAt(target, new Vector3(0.0f, 1.0f, 0.0f)); }
    public void LookAt(Transform target, Vector3 upHint)
    {
        if (target)
            LookAt(target.Position, upHint);
    }
    public void LookAt(Vector3 targetPoint, Vector3 upHint) { INTERNAL_CALL_LookAt(this, ref targetPoint, ref upHint); }
    public void LookAt(Vector3 targetPoint)
    {
        Vector3 upHint = new Vector3(0.0f, 1.0f, 0.0f);
        INTERNAL_CALL_LookAt(this, ref targetPoint, ref upHint);
    }

    // Rotation only: scale is ignored.
    public Vector3 DirectionToWorld(Vector3 direction) { return INTERNAL_CALL_TransformDirection(this, ref direction); }
    public Vector3 DirectionToWorld(float x, float y, float z) { return DirectionToWorld(new Vector3(x, y, z)); }
    public Vector3 DirectionToLocal(Vector3 direction)
    {
        return INTERNAL_CALL_InverseTransformDirection(this, ref direction);
    }
    public Vector3 DirectionToLocal(float x, float y, float z) { return DirectionToLocal(new Vector3(x, y, z)); }
    public Vector3 PointToWorld(Vector3 position) { return INTERNAL_CALL_TransformPoint(this, ref position); }
    public Vector3 PointToWorld(float x, float y, float z) { return PointToWorld(new Vector3(x, y, z)); }
    public Vector3 PointToLocal(Vector3 position) { return INTERNAL_CALL_InverseTransformPoint(this, ref position); }
    public Vector3 PointToLocal(float x, float y, float z) { return PointToLocal(new Vector3(x, y, z)); }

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

}
}
