using System;

namespace OrvexEngine
{
// Margins of a GUI element in whole pixels. Offsets that belong to a GUI
// style tell the style after each change so that its native copy follows.
[Serializable]
[SerializePrivateVariables]
public sealed class EdgeOffsets
{
    private int m_Left, m_Right, m_Top, m_Bottom;
    // The style these offsets belong to; null for free-standing offsets. Not
    // stored: a stored owner would nest its style inside its own offsets.
    [NonSerialized]
    internal GUIStyle m_SourceStyle;

    public EdgeOffsets() {}

    public int Left
    {
        get { return m_Left; }
        set
        {
            m_Left = value;
            RefreshOwner();
        }
    }

    public int Right
    {
        get { return m_Right; }
        set
        {
            m_Right = value;
            RefreshOwner();
        }
    }

    public int Top
    {
        get { return m_Top; }
        set
        {
            m_Top = value;
            RefreshOwner();
        }
    }

    public int Bottom
    {
        get { return m_Bottom; }
        set
        {
            m_Bottom = value;
            RefreshOwner();
        }
    }

    public int Horizontal
    {
        get { return m_Left + m_Right; }
    }

    public int Vertical
    {
        get { return m_Top + m_Bottom; }
    }

    public Rect Grow(Rect rect)
    {
        return new Rect(rect.X - m_Left, rect.Y - m_Top, rect.Width + m_Left + m_Right,
                        rect.Height + m_Top + m_Bottom);
    }

    public Rect Shrink(Rect rect)
    {
        return new Rect(rect.X + m_Left, rect.Y + m_Top, rect.Width - m_Left - m_Right,
                        rect.Height - m_Top - m_Bottom);
    }

    public override string ToString()
    {
        return string.Format("EdgeOffsets (left {0}, right {1}, top {2}, bottom {3})",
                             new object[] { m_Left, m_Right, m_Top, m_Bottom });
    }

    private void RefreshOwner()
    {
        if (m_SourceStyle != null)
            m_SourceStyle.ApplyToCache();
    }
}
}
