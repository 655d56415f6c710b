using System;
using System.Collections.Generic;
using System.Text;

namespace OrvexEngine
{
// A group of laid-out elements stacked top to bottom or left to right. It
// measures itself from its children and places them inside its rectangle;
// margins between neighbours collapse to the larger one, and gap elements
// take part without margins. The field initialisers run before the
// element's constructor, which adopts the blank style through AdoptStyle.
public class GUILayoutContainer : GUILayoutElement
{
    public List<GUILayoutElement> entries = new List<GUILayoutElement>();
    public EdgeOffsets ownMargin = new EdgeOffsets();
    public bool vertical = true;
    // Lay the children out from 0 instead of the container's own position.
    public bool resetCoordinates;
    public float spacing;
    public bool isWindow;
    public int windowID = -1;
    // The next child handed out while placing.
    public int cursor;
    public int stretchableCountX = 100, stretchableCountY = 100;
    public bool heightConstrained, widthConstrained;
    public float childMinWidth = 100F, childMaxWidth = 100F, childMinHeight = 100F, childMaxHeight = 100F;

    public GUILayoutContainer() : base(0F, 0F, 0F, 0F, GUIStyle.BlankStyle) {}

    public override void ApplyConstraints(GUILayoutConstraint[] constraints)
    {
        if (constraints == null)
            return;
        base.ApplyConstraints(constraints);
        foreach (GUILayoutConstraint constraint in constraints)
        {
            switch (constraint.Kind)
            {
            case GUILayoutConstraintKind.FixedWidth:
            case GUILayoutConstraintKind.MinWidth:
            case GUILayoutConstraintKind.MaxWidth:
                widthConstrained = true;
                break;
            case GUILayoutConstraintKind.FixedHeight:
            case GUILayoutConstraintKind.MinHeight:
            case GUILayoutConstraintKind.MaxHeight:
                heightConstrained = true;
                break;
            case GUILayoutConstraintKind.Spacing:
                spacing = (int)constraint.Value;
                break;
            }
        }
    }

    public override void AdoptStyle(GUIStyle style)
    {
        base.AdoptStyle(style);
        EdgeOffsets margin = style.Margin;
        ownMargin.Left = margin.Left;
        ownMargin.Right = margin.Right;
        ownMargin.Top = margin.Top;
        ownMargin.Bottom = margin.Bottom;
    }

    public override EdgeOffsets Margin
    {
        get { return ownMargin; }
    }

    public void RewindCursor() { cursor = 0; }

    public void Append(GUILayoutElement element) { entries.Add(element); }

    // The next child while placing; asking past the last one means the
    // script made other calls than in the layout event.
    public GUILayoutElement TakeNext()
    {
        if (cursor < entries.Count)
            return entries[cursor++];
        throw new ArgumentException("The GUI layout asked for element " + cursor + " of a group of " + entries.Count +
                                    " in a " + Event.Current.FilteredType +
                                    " event: the calls differ from those of the layout event.");
    }

    private static bool IsGap(GUILayoutElement element)
    {
        return element.Style == GUILayoutUtility.GapStyleIfMade;
    }

    // Along the cross axis a child needs its size plus its margins; the
    // smallest outer margins on either side are taken out again (they
    // become the container's own or are covered by its padding).
    private void SpanSizes(bool horizontal, out int near, out int far)
    {
        near = 0;
        far = 0;
        bool first = true;
        float childMin = 0F, childMax = 0F;
        int stretchable = 0;
        foreach (GUILayoutElement child in entries)
        {
            if (horizontal)
                child.MeasureWidth();
            else
                child.MeasureHeight();
            EdgeOffsets m = child.Margin;
            if (!IsGap(child))
            {
                int childNear = horizontal ? m.Left : m.Top;
                int childFar = horizontal ? m.Right : m.Bottom;
                if (first)
                {
                    near = childNear;
                    far = childFar;
                    first = false;
                }
                else
                {
                    near = Math.Min(childNear, near);
                    far = Math.Min(childFar, far);
                }
                float sizeMin = horizontal ? child.minWidth : child.minHeight;
                float sizeMax = horizontal ? child.maxWidth : child.maxHeight;
                childMin = Math.Max(sizeMin + childNear + childFar, childMin);
                childMax = Math.Max(sizeMax + childNear + childFar, childMax);
            }
            stretchable += horizontal ? child.stretchWidth : child.stretchHeight;
        }
        childMin -= near + far;
        childMax -= near + far;
        StoreChildSizes(horizontal, childMin, childMax, stretchable);
    }

    // Along the stacking axis the children's sizes add up, with the spacing
    // and the collapsed margins between them.
    private void StackSizes(bool horizontal, out int near, out int far)
    {
        float childMin = 0F, childMax = 0F;
        int stretchable = 0;
        bool first = true;
        int previousFar = 0;
        foreach (GUILayoutElement child in entries)
        {
            if (horizontal)
                child.MeasureWidth();
            else
                child.MeasureHeight();
            EdgeOffsets m = child.Margin;
            float sizeMin = horizontal ? child.minWidth : child.minHeight;
            float sizeMax = horizontal ? child.maxWidth : child.maxHeight;
            if (IsGap(child))
            {
                childMin += sizeMin;
                childMax += sizeMax;
            }
            else
            {
                int childNear = horizontal ? m.Left : m.Top;
                int gap;
                if (first)
                {
                    gap = 0;
                    first = false;
                }
                else
                    gap = Math.Max(childNear, previousFar);
                childMin += sizeMin + spacing + gap;
                childMax += sizeMax + spacing + gap;
                previousFar = horizontal ? m.Right : m.Bottom;
            }
            stretchable += horizontal ? child.stretchWidth : child.stretchHeight;
        }
        childMin -= spacing;
        childMax -= spacing;
        EdgeOffsets firstMargin = entries[0].Margin;
        near = horizontal ? firstMargin.Left : firstMargin.Top;
        far = previousFar;
        StoreChildSizes(horizontal, childMin, childMax, stretchable);
    }

    private void StoreChildSizes(bool horizontal, float childMin, float childMax, int stretchable)
    {
        if (horizontal)
        {
            childMinWidth = childMin;
            childMaxWidth = childMax;
            stretchableCountX = stretchable;
        }
        else
        {
            childMinHeight = childMin;
            childMaxHeight = childMax;
            stretchableCountY = stretchable;
        }
    }

    public override void MeasureWidth() { Measure(true); }

    public override void MeasureHeight() { Measure(false); }

    // The container's size along one axis from its children's: their
    // spanning or stacked sizes within the padding; with the blank style
    // and no constraint on the other axis the children's outer margins
    // become the container's own instead of padding.
    private void Measure(bool horizontal)
    {
        GUIStyle style = Style;
        EdgeOffsets padding = style.Padding;
        int padNear = horizontal ? padding.Left : padding.Top;
        int padFar = horizontal ? padding.Right : padding.Bottom;
        float min, max;
        int stretch = horizontal ? stretchWidth : stretchHeight;
        if (entries.Count == 0)
        {
            min = max = padNear + padFar;
            StoreSizes(horizontal, min, max, stretch);
            return;
        }
        int near, far;
        if (vertical == horizontal)
            SpanSizes(horizontal, out near, out far);
        else
            StackSizes(horizontal, out near, out far);
        float nearPad = 0F, farPad = 0F;
        if (style != GUIStyle.BlankStyle || (horizontal ? heightConstrained : widthConstrained))
        {
            nearPad = Math.Max(padNear, near);
            farPad = Math.Max(padFar, far);
        }
        else if (horizontal)
        {
            ownMargin.Left = near;
            ownMargin.Right = far;
        }
        else
        {
            ownMargin.Top = near;
            ownMargin.Bottom = far;
        }
        float childMin = horizontal ? childMinWidth : childMinHeight;
        float childMax = horizontal ? childMaxWidth : childMaxHeight;
        min = Math.Max(horizontal ? minWidth : minHeight, childMin + nearPad + farPad);
        max = horizontal ? maxWidth : maxHeight;
        if (max == 0F)
        {
            bool styleStretches = horizontal ? style.StretchWidth : style.StretchHeight;
            stretch += (horizontal ? stretchableCountX : stretchableCountY) + (styleStretches ? 1 : 0);
            max = childMax + nearPad + farPad;
        }
        else
            stretch = 0;
        max = Math.Max(max, min);
        float fixedSize = horizontal ? style.FixedWidth : style.FixedHeight;
        if (fixedSize != 0F)
        {
            min = max = fixedSize;
            stretch = 0;
        }
        StoreSizes(horizontal, min, max, stretch);
    }

    private void StoreSizes(bool horizontal, float min, float max, int stretch)
    {
        if (horizontal)
        {
            minWidth = min;
            maxWidth = max;
            stretchWidth = stretch;
        }
        else
        {
            minHeight = min;
            maxHeight = max;
            stretchHeight = stretch;
        }
    }

    // Every child spans the container across the stacking axis, inside the
    // padding (or, with the blank style, inside the margins it adopted).
    private void Span(bool horizontal, float position, float size)
    {
        GUIStyle style = Style;
        EdgeOffsets padding = style.Padding;
        bool blank = style == GUIStyle.BlankStyle;
        int padNear = horizontal ? padding.Left : padding.Top;
        int padFar = horizontal ? padding.Right : padding.Bottom;
        if (blank)
        {
            int ownNear = horizontal ? ownMargin.Left : ownMargin.Top;
            int ownFar = horizontal ? ownMargin.Right : ownMargin.Bottom;
            position -= ownNear;
            size += ownNear + ownFar;
        }
        foreach (GUILayoutElement child in entries)
        {
            EdgeOffsets m = child.Margin;
            int near = horizontal ? m.Left : m.Top;
            int far = horizontal ? m.Right : m.Bottom;
            float childPosition, available;
            if (blank)
            {
                childPosition = position + near;
                available = size - (near + far);
            }
            else
            {
                float nearGap = Math.Max(near, padNear);
                childPosition = position + nearGap;
                available = size - Math.Max(far, padFar) - nearGap;
            }
            if (horizontal)
            {
                if (child.stretchWidth == 0)
                    available = ScalarMath.Clamp(available, child.minWidth, child.maxWidth);
                child.PlaceHorizontally(childPosition, available);
            }
            else
            {
                if (child.stretchHeight == 0)
                    available = ScalarMath.Clamp(available, child.minHeight, child.maxHeight);
                child.PlaceVertically(childPosition, available);
            }
        }
    }

    // The children share the size along the stacking axis: between their
    // minimum and maximum sizes by one common fraction, the surplus beyond
    // the maximum to the stretching ones.
    private void Share(bool horizontal, float position, float size)
    {
        int count = entries.Count;
        if (Style != GUIStyle.BlankStyle)
        {
            EdgeOffsets padding = Style.Padding;
            float padNear = horizontal ? padding.Left : padding.Top;
            float padFar = horizontal ? padding.Right : padding.Bottom;
            if (count > 0)
            {
                EdgeOffsets firstMargin = entries[0].Margin;
                EdgeOffsets lastMargin = entries[count - 1].Margin;
                padNear = Math.Max(padNear, horizontal ? firstMargin.Left : firstMargin.Top);
                padFar = Math.Max(padFar, horizontal ? lastMargin.Right : lastMargin.Bottom);
            }
            position += padNear;
            size -= padNear + padFar;
        }
        float childMin = horizontal ? childMinWidth : childMinHeight;
        float childMax = horizontal ? childMaxWidth : childMaxHeight;
        int stretchable = horizontal ? stretchableCountX : stretchableCountY;
        float available = size - spacing * (count - 1);
        float t = 0F;
        if (childMin != childMax)
            t = ScalarMath.Clamp((available - childMin) / (childMax - childMin), 0F, 1F);
        float extra = 0F;
        if (available > childMax && stretchable > 0)
            extra = (available - childMax) / stretchable;
        bool first = true;
        int previousFar = 0;
        foreach (GUILayoutElement child in entries)
        {
            float childSize;
            if (horizontal)
                childSize = ScalarMath.Blend(child.minWidth, child.maxWidth, t) + extra * child.stretchWidth;
            else
                childSize = ScalarMath.Blend(child.minHeight, child.maxHeight, t) + extra * child.stretchHeight;
            if (!IsGap(child))
            {
                EdgeOffsets m = child.Margin;
                int near = horizontal ? m.Left : m.Top;
                int gap = first ? 0 : Math.Max(previousFar, near);
                first = false;
                position += gap;
                previousFar = horizontal ? m.Right : m.Bottom;
            }
            if (horizontal)
                child.PlaceHorizontally(ScalarMath.RoundOf(position), ScalarMath.RoundOf(childSize));
            else
                child.PlaceVertically(ScalarMath.RoundOf(position), ScalarMath.RoundOf(childSize));
            position += childSize + spacing;
        }
    }

    public override void PlaceHorizontally(float x, float width)
    {
        base.PlaceHorizontally(x, width);
        if (resetCoordinates)
            x = 0F;
        if (vertical)
            Span(true, x, width);
        else
            Share(true, x, width);
    }

    public override void PlaceVertically(float y, float height)
    {
        base.PlaceVertically(y, height);
        if (entries.Count == 0)
            return;
        if (resetCoordinates)
            y = 0F;
        if (vertical)
            Share(false, y, height);
        else
            Span(false, y, height);
    }

    public override string ToString()
    {
        StringBuilder text = new StringBuilder(base.ToString()).Append('\n');
        int indent = DebugIndent;
        DebugIndent = indent + 4;
        try
        {
            foreach (GUILayoutElement child in entries)
                text.Append(child.ToString()).Append('\n');
        }
        finally
        {
            DebugIndent = indent;
        }
        text.Append(' ', indent).Append("end of ").Append(GetType().Name);
        return text.ToString();
    }
}
}
