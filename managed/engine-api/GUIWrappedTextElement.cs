namespace OrvexEngine
{
// A laid-out text whose height depends on the width it gets (word-wrapped
// styles): its widths come from the style, its height from the width it was
// placed with, unless constraints fixed them.
public class GUIWrappedTextElement : GUILayoutElement
{
    public GUIDisplayContent content;
    public float forcedMinHeight, forcedMaxHeight;

    public GUIWrappedTextElement(GUIStyle style, GUIDisplayContent content, GUILayoutConstraint[] constraints)
        : base(0F, 0F, 0F, 0F, style)
    {
        this.content = new GUIDisplayContent(content);
        base.ApplyConstraints(constraints);
        forcedMinHeight = minHeight;
        forcedMaxHeight = maxHeight;
    }

    public override void MeasureWidth()
    {
        if (minWidth != 0F && maxWidth != 0F)
            return;
        float styleMin = 0F, styleMax = 0F;
        Style.CalcMinMaxWidth(content, out styleMin, out styleMax);
        if (minWidth == 0F)
            minWidth = styleMin;
        if (maxWidth == 0F)
            maxWidth = styleMax;
    }

    public override void MeasureHeight()
    {
        if (forcedMinHeight != 0F && forcedMaxHeight != 0F)
            return;
        float height = Style.CalcHeight(content, rect.Width);
        minHeight = forcedMinHeight != 0F ? forcedMinHeight : height;
        maxHeight = forcedMaxHeight != 0F ? forcedMaxHeight : height;
    }
}
}
