using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// x and y are the minimum corner; width and height may be negative.
[StructLayout(LayoutKind.Sequential)]
public struct Rect
{
    private float m_XMin, m_YMin, m_Width, m_Height;

    public Rect(float x, float y, float width, float height)
    {
        m_XMin = x;
        m_YMin = y;
        m_Width = width;
        m_Height = height;
    }

    public float X
    {
        get { return m_XMin; }
        set { m_XMin = value; }
    }

    public float Y
    {
        get { return m_YMin; }
        set { m_YMin = value; }
    }

    public float Width
    {
        get { return m_Width; }
        set { m_Width = value; }
    }

    public float Height
    {
        get { return m_Height; }
        set { m_Height = value; }
    }

    // Moving the left edge keeps the right one where it was.
    public float Left
    {
        get { return m_XMin; }
        set
        {
            float right = m_XMin + m_Width;
            m_XMin = value;
            m_Width = right - value;
        }
    }

    // Moving the top edge keeps the bottom one where it was.
    public float Top
    {
        get { return m_YMin; }
        set
        {
            float bottom = m_YMin + m_Height;
            m_YMin = value;
            m_Height = bottom - value;
        }
    }

    public float Right
    {
        get { return m_Width + m_XMin; }
        set { m_Width = value - m_XMin; }
    }

    public float Bottom
    {
        get { return m_Height + m_YMin; }
        set { m_Height = value - m_YMin; }
    }

    // The left and top edges are inside, the right and bottom ones are not;
    // each edge is the float sum, rounded before the comparison.
    public bool ContainsPoint(float px, float py)
    {
        float right = m_XMin + m_Width;
        float bottom = m_YMin + m_Height;
        return px >= m_XMin && px < right && py >= m_YMin && py < bottom;
    }

    // Exact: NaN differs from everything, itself included.
    public static bool operator !=(Rect a, Rect b)
    {
        return a.m_XMin != b.m_XMin || a.m_YMin != b.m_YMin || a.m_Width != b.m_Width || a.m_Height != b.m_Height;
    }

    // All four fields equal; only here because the language demands it
    // beside operator !=.
    public static bool operator ==(Rect a, Rect b)
    {
        return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
    }

    public override int GetHashCode()
    {
        return BitConverter.SingleToInt32Bits(m_XMin) ^ (BitConverter.SingleToInt32Bits(m_Width) << 2) ^
               (BitConverter.SingleToInt32Bits(m_YMin) >> 2) ^ (BitConverter.SingleToInt32Bits(m_Height) >> 1);
    }

    // Exact per field; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Rect))
            return false;
        Rect rect = (Rect)other;
        return m_XMin.Equals(rect.m_XMin) && m_YMin.Equals(rect.m_YMin) && m_Width.Equals(rect.m_Width) &&
               m_Height.Equals(rect.m_Height);
    }

    public override string ToString()
    {
        return string.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})",
                             new object[] { m_XMin, m_YMin, m_Width, m_Height });
    }
}
}
