using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// Column-major, as the engine's matrix: element (row r, column c) has the
// index r + 4 * c.
[StructLayout(LayoutKind.Sequential)]
public struct Matrix4x4
{
    public float m00, m10, m20, m30;
    public float m01, m11, m21, m31;
    public float m02, m12, m22, m32;
    public float m03, m13, m23, m33;

    // Only the combined index is checked: (4, 0) reads element 4.
    public float Element(int row, int column)
    {
        return Element(row + column * 4);
    }

    public float Element(int index)
    {
        switch (index)
        {
            case 0: return m00;
            case 1: return m10;
            case 2: return m20;
            case 3: return m30;
            case 4: return m01;
            case 5: return m11;
            case 6: return m21;
            case 7: return m31;
            case 8: return m02;
            case 9: return m12;
            case 10: return m22;
            case 11: return m32;
            case 12: return m03;
            case 13: return m13;
            case 14: return m23;
            case 15: return m33;
            default: throw new IndexOutOfRangeException("Matrix4x4 element index must be 0 to 15");
        }
    }

    public Vector4 Column(int i)
    {
        return new Vector4(Element(0, i), Element(1, i), Element(2, i), Element(3, i));
    }

    public static Matrix4x4 Identity
    {
        get
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = 1F;
            m.m11 = 1F;
            m.m22 = 1F;
            m.m33 = 1F;
            return m;
        }
    }

    // A singular matrix comes back unchanged.
    public static Matrix4x4 Inverse(Matrix4x4 m)
    {
        return INTERNAL_CALL_Inverse(ref m);
    }

    public Matrix4x4 inverse
    {
        get { return Inverse(this); }
    }

    public static Matrix4x4 Transpose(Matrix4x4 m)
    {
        return INTERNAL_CALL_Transpose(ref m);
    }

    public Matrix4x4 transpose
    {
        get { return Transpose(this); }
    }

    // Translation * rotation * scale.
    public static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale)
    {
        return INTERNAL_CALL_TRS(ref position, ref rotation, ref scale);
    }

    // With the perspective divide; a zero denominator is not tested and gives
    // infinities or NaN.
    public Vector3 TransformPoint(Vector3 p)
    {
        float w = 1F / (m30 * p.x + m31 * p.y + m32 * p.z + m33);
        Vector3 result;
        result.x = (m00 * p.x + m01 * p.y + m02 * p.z + m03) * w;
        result.y = (m10 * p.x + m11 * p.y + m12 * p.z + m13) * w;
        result.z = (m20 * p.x + m21 * p.y + m22 * p.z + m23) * w;
        return result;
    }

    // The upper 3x3 only: no translation.
    public Vector3 TransformDirection(Vector3 v)
    {
        Vector3 result;
        result.x = m00 * v.x + m01 * v.y + m02 * v.z;
        result.y = m10 * v.x + m11 * v.y + m12 * v.z;
        result.z = m20 * v.x + m21 * v.y + m22 * v.z;
        return result;
    }

    // Each element is one sum over k in order, rounded once.
    public static Matrix4x4 operator *(Matrix4x4 a, Matrix4x4 b)
    {
        Matrix4x4 result;
        result.m00 = a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20 + a.m03 * b.m30;
        result.m10 = a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20 + a.m13 * b.m30;
        result.m20 = a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20 + a.m23 * b.m30;
        result.m30 = a.m30 * b.m00 + a.m31 * b.m10 + a.m32 * b.m20 + a.m33 * b.m30;
        result.m01 = a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21 + a.m03 * b.m31;
        result.m11 = a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31;
        result.m21 = a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31;
        result.m31 = a.m30 * b.m01 + a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31;
        result.m02 = a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22 + a.m03 * b.m32;
        result.m12 = a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32;
        result.m22 = a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32;
        result.m32 = a.m30 * b.m02 + a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32;
        result.m03 = a.m00 * b.m03 + a.m01 * b.m13 + a.m02 * b.m23 + a.m03 * b.m33;
        result.m13 = a.m10 * b.m03 + a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33;
        result.m23 = a.m20 * b.m03 + a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33;
        result.m33 = a.m30 * b.m03 + a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33;
        return result;
    }

    public override int GetHashCode()
    {
        return Column(0).GetHashCode() ^ (Column(1).GetHashCode() << 2) ^ (Column(2).GetHashCode() >> 2) ^
               (Column(3).GetHashCode() >> 1);
    }

    // Column by column, exact per element; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Matrix4x4))
            return false;
        Matrix4x4 m = (Matrix4x4)other;
        for (int i = 0; i < 4; ++i)
        {
            if (!Column(i).Equals(m.Column(i)))
                return false;
        }
        return true;
    }

    // Row by row.
    public override string ToString()
    {
        return string.Format("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                             new object[] { m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33 });
    }

    // Value types pass by reference; results come back by value.
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Matrix4x4 INTERNAL_CALL_Transpose(ref Matrix4x4 m);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern Matrix4x4 INTERNAL_CALL_TRS(ref Vector3 position, ref Quaternion rotation, ref Vector3 scale);
}
}
