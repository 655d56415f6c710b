using System.Runtime.InteropServices;

namespace OrvexEngine
{
// Value types shared with native code: each has exactly the memory layout of
// its engine type, so the engine reads and writes them in place.
[StructLayout(LayoutKind.Sequential)]
public struct Resolution
{
#pragma warning disable 649
    private int m_Width, m_Height, m_RefreshRate;
#pragma warning restore 649

    public int Width
    {
        get { return m_Width; }
    }

    public int Height
    {
        get { return m_Height; }
    }
}
}
