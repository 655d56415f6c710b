using System.Text;

namespace OrvexEngine
{
// One rectangle the automatic layout hands out: its size limits, how it
// shares surplus space, and the rectangle the layout placed it at.
public class GUILayoutElement
{
    private GUIStyle m_Style;
    public float minWidth, maxWidth, minHeight, maxHeight;
    public Rect rect;
    // 0: keeps its size; n > 0: takes n shares of the surplus.
    public int stretchWidth, stretchHeight;

    // What requests that are not being placed get.
    public static Rect PlaceholderRect = new Rect(0F, 0F, 1F, 1F);
    // The indentation of the debug text.
    public static int DebugIndent = 0;

    public GUILayoutElement(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
    {
        rect = new Rect(0F, 0F, 0F, 0F);
        m_Style = GUIStyle.BlankStyle;
        this.minWidth = minWidth;
        this.maxWidth = maxWidth;
        this.minHeight = minHeight;
        this.maxHeight = maxHeight;
        Style = style != null ? style : GUIStyle.BlankStyle;
    }

    public GUILayoutElement(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                            GUILayoutConstraint[] constraints)
        : this(minWidth, maxWidth, minHeight, maxHeight, style)
    {
        ApplyConstraints(constraints);
    }

    public GUIStyle Style
    {
        get { return m_Style; }
        set
        {
            m_Style = value;
            AdoptStyle(value);
        }
    }

    public virtual void ApplyConstraints(GUILayoutConstraint[] constraints)
    {
        if (constraints == null)
            return;
        foreach (GUILayoutConstraint constraint in constraints)
        {
            switch (constraint.Kind)
            {
            case GUILayoutConstraintKind.FixedWidth:
                Fix(ref minWidth, ref maxWidth, ref stretchWidth, (float)constraint.Value);
                break;
            case GUILayoutConstraintKind.FixedHeight:
                Fix(ref minHeight, ref maxHeight, ref stretchHeight, (float)constraint.Value);
                break;
            case GUILayoutConstraintKind.MinWidth:
                RaiseMinimum(ref minWidth, ref maxWidth, (float)constraint.Value);
                break;
            case GUILayoutConstraintKind.MaxWidth:
                LowerMaximum(ref minWidth, ref maxWidth, ref stretchWidth, (float)constraint.Value);
                break;
            case GUILayoutConstraintKind.MinHeight:
                RaiseMinimum(ref minHeight, ref maxHeight, (float)constraint.Value);
                break;
            case GUILayoutConstraintKind.MaxHeight:
                LowerMaximum(ref minHeight, ref maxHeight, ref stretchHeight, (float)constraint.Value);
                break;
            case GUILayoutConstraintKind.StretchWidth:
                stretchWidth = (int)constraint.Value;
                break;
            case GUILayoutConstraintKind.StretchHeight:
                stretchHeight = (int)constraint.Value;
                break;
            }
        }
        if (maxWidth != 0F && maxWidth < minWidth)
            maxWidth = minWidth;
        if (maxHeight != 0F && maxHeight < minHeight)
            maxHeight = minHeight;
    }

    private static void Fix(ref float min, ref float max, ref int stretch, float value)
    {
        min = max = value;
        stretch = 0;
    }

    private static void RaiseMinimum(ref float min, ref float max, float value)
    {
        min = value;
        if (max < min)
            max = min;
    }

    private static void LowerMaximum(ref float min, ref float max, ref int stretch, float value)
    {
        max = value;
        if (min > max)
            min = max;
        stretch = 0;
    }

    public virtual void AdoptStyle(GUIStyle style)
    {
        stretchWidth = style.FixedWidth == 0F && style.StretchWidth ? 1 : 0;
        stretchHeight = style.FixedHeight == 0F && style.StretchHeight ? 1 : 0;
        m_Style = style;
    }

    public virtual void PlaceVertically(float y, float height)
    {
        rect.Y = y;
        rect.Height = height;
    }

    public virtual void PlaceHorizontally(float x, float width)
    {
        rect.X = x;
        rect.Width = width;
    }

    // Sizes were given at construction.
    public virtual void MeasureHeight() {}

    public virtual void MeasureWidth() {}

    public virtual EdgeOffsets Margin
    {
        get { return m_Style.Margin; }
    }

    public override string ToString()
    {
        StringBuilder line = new StringBuilder();
        line.Append(' ', DebugIndent);
        line.Append(m_Style != null ? m_Style.Name : "(no style)").Append(' ').Append(GetType().Name);
        line.Append(" x ").Append(rect.X).Append("..").Append(rect.X + rect.Width);
        line.Append(" y ").Append(rect.Y).Append("..").Append(rect.Y + rect.Height);
        line.Append(" width ").Append(minWidth).Append("..").Append(maxWidth);
        line.Append(" height ").Append(minHeight).Append("..").Append(maxHeight);
        if (stretchWidth != 0)
            line.Append(" stretches-x");
        if (stretchHeight != 0)
            line.Append(" stretches-y");
        return line.ToString();
    }
}
}
