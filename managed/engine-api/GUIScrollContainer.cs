namespace OrvexEngine
{
// The container of a scroll area: its content may be larger than its own
// rectangle. It reports at most 32 pixels as its minimum along a scrolling
// axis (unless a constraint set one), keeps the content's natural sizes, and
// gives the content its natural size when the rectangle is too small, with
// room for the scroll bars.
public class GUIScrollContainer : GUILayoutContainer
{
    private const float kMinimumScrollSize = 32F;

    public GUIStyle horizontalScrollbarStyle, verticalScrollbarStyle;
    public float naturalMinWidth, naturalMaxWidth, naturalMinHeight, naturalMaxHeight;
    // The size the content gets.
    public float clientWidth, clientHeight;
    public bool allowHorizontalScroll = true, allowVerticalScroll = true;
    public bool needsHorizontalScrollbar, needsVerticalScrollbar;

    public GUIScrollContainer() {}

    public override void MeasureWidth()
    {
        float rememberedMin = minWidth;
        float rememberedMax = maxWidth;
        if (allowHorizontalScroll)
        {
            minWidth = 0F;
            maxWidth = 0F;
        }
        base.MeasureWidth();
        naturalMinWidth = minWidth;
        naturalMaxWidth = maxWidth;
        if (allowHorizontalScroll)
            CapMinimum(ref minWidth, ref maxWidth, ref stretchWidth, rememberedMin, rememberedMax);
    }

    // Along a scrolling axis the area asks for at most 32 pixels; sizes a
    // constraint set stay.
    private static void CapMinimum(ref float min, ref float max, ref int stretch, float constrainedMin,
                                   float constrainedMax)
    {
        if (min > kMinimumScrollSize)
            min = kMinimumScrollSize;
        if (constrainedMin != 0F)
            min = constrainedMin;
        if (constrainedMax != 0F)
        {
            max = constrainedMax;
            stretch = 0;
        }
    }

    public override void PlaceHorizontally(float x, float width)
    {
        float client = width;
        if (needsVerticalScrollbar)
            client = width - (verticalScrollbarStyle.FixedWidth + verticalScrollbarStyle.Margin.Left);
        if (allowHorizontalScroll && client < naturalMinWidth)
        {
            needsHorizontalScrollbar = true;
            minWidth = naturalMinWidth;
            maxWidth = naturalMaxWidth;
            base.PlaceHorizontally(x, naturalMinWidth);
            rect.Width = width;
            clientWidth = naturalMinWidth;
        }
        else
        {
            needsHorizontalScrollbar = false;
            if (allowHorizontalScroll)
            {
                minWidth = naturalMinWidth;
                maxWidth = naturalMaxWidth;
            }
            base.PlaceHorizontally(x, client);
            rect.Width = width;
            clientWidth = client;
        }
    }

    public override void MeasureHeight()
    {
        float rememberedMin = minHeight;
        float rememberedMax = maxHeight;
        if (allowVerticalScroll)
        {
            minHeight = 0F;
            maxHeight = 0F;
        }
        base.MeasureHeight();
        naturalMinHeight = minHeight;
        naturalMaxHeight = maxHeight;
        if (needsHorizontalScrollbar)
        {
            float bar = horizontalScrollbarStyle.FixedHeight + horizontalScrollbarStyle.Margin.Top;
            minHeight += bar;
            maxHeight += bar;
        }
        if (allowVerticalScroll)
            CapMinimum(ref minHeight, ref maxHeight, ref stretchHeight, rememberedMin, rememberedMax);
    }

    public override void PlaceVertically(float y, float height)
    {
        float client = height;
        if (needsHorizontalScrollbar)
            client -= horizontalScrollbarStyle.FixedHeight + horizontalScrollbarStyle.Margin.Top;
        if (allowVerticalScroll && client < naturalMinHeight)
        {
            if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
            {
                // The vertical bar takes its width from the content: place
                // it narrower and measure its height again.
                clientWidth = rect.Width - (verticalScrollbarStyle.FixedWidth + verticalScrollbarStyle.Margin.Left);
                if (clientWidth < naturalMinWidth)
                    clientWidth = naturalMinWidth;
                float width = rect.Width;
                PlaceHorizontally(rect.X, clientWidth);
                MeasureHeight();
                rect.Width = width;
            }
            float keptMin = minHeight;
            float keptMax = maxHeight;
            minHeight = naturalMinHeight;
            maxHeight = naturalMaxHeight;
            base.PlaceVertically(y, naturalMinHeight);
            minHeight = keptMin;
            maxHeight = keptMax;
            rect.Height = height;
            clientHeight = naturalMinHeight;
        }
        else
        {
            if (allowVerticalScroll)
            {
                minHeight = naturalMinHeight;
                maxHeight = naturalMaxHeight;
            }
            base.PlaceVertically(y, client);
            rect.Height = height;
            clientHeight = client;
        }
    }
}
}
