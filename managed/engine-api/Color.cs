using System;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
// Channels are not clamped on storage.
[StructLayout(LayoutKind.Sequential)]
public struct Color
{
    public float r, g, b, a;

    public Color(float r, float g, float b, float a)
    {
        this.r = r;
        this.g = g;
        this.b = b;
        this.a = a;
    }

    public Color(float r, float g, float b)
    {
        this.r = r;
        this.g = g;
        this.b = b;
        a = 1F;
    }

    public static Color Red
    {
        get { return new Color(1F, 0F, 0F, 1F); }
    }

    public static Color White
    {
        get { return new Color(1F, 1F, 1F, 1F); }
    }

    public static Color Black
    {
        get { return new Color(0F, 0F, 0F, 1F); }
    }

    public static Color Gray
    {
        get { return new Color(0.5F, 0.5F, 0.5F, 1F); }
    }

    public static Color Clear
    {
        get { return new Color(0F, 0F, 0F, 0F); }
    }

    // t is clamped to 0 ... 1 (NaN passes through).
    public static Color Blend(Color a, Color b, float t)
    {
        t = ScalarMath.ClampUnit(t);
        return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
    }

    // The luma of the channels, summed in this order and rounded once.
    public float Grayscale
    {
        get { return 0.298999995F * r + 0.587000012F * g + 0.114F * b; }
    }

    // Within the vector tolerance, false on NaN; only here because the
    // language demands it beside operator !=.
    public static bool operator ==(Color lhs, Color rhs)
    {
        return (Vector4)lhs == (Vector4)rhs;
    }

    // Not within the vector tolerance; false on NaN.
    public static bool operator !=(Color lhs, Color rhs)
    {
        return (Vector4)lhs != (Vector4)rhs;
    }

    public static implicit operator Vector4(Color c)
    {
        return new Vector4(c.r, c.g, c.b, c.a);
    }

    // Each channel clamped to 0 ... 1, scaled by 255 and truncated.
    public static implicit operator Color32(Color c)
    {
        return new Color32((byte)(uint)(ScalarMath.ClampUnit(c.r) * 255F), (byte)(uint)(ScalarMath.ClampUnit(c.g) * 255F),
                           (byte)(uint)(ScalarMath.ClampUnit(c.b) * 255F), (byte)(uint)(ScalarMath.ClampUnit(c.a) * 255F));
    }

    public override int GetHashCode()
    {
        return ((Vector4)this).GetHashCode();
    }

    // Exact per channel; NaN equals NaN.
    public override bool Equals(object other)
    {
        if (!(other is Color))
            return false;
        Color c = (Color)other;
        return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
    }

    public override string ToString()
    {
        return string.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", new object[] { r, g, b, a });
    }
}
}
