using System;

namespace OrvexEngine
{
// Groups and scroll views: containers that clip their contents to a
// rectangle whose top-left corner becomes the contents' origin; a scroll view
// shifts a larger content under it and adds scroll bars when it does not fit.
// Every open is matched by a close in the same event.
public sealed partial class GUI
{
    // A scroll event moves a scroll view this many units per unit of delta.
    private const float kScrollWheelStep = 20F;

    public static void OpenGroup(Rect position)
    {
        DoOpenGroup(position, GUIDisplayContent.EmptyContent, GUIStyle.BlankStyle);
    }

    public static void OpenGroup(Rect position, string text)
    {
        DoOpenGroup(position, GUIDisplayContent.ScratchContent(text), GUIStyle.BlankStyle);
    }

    public static void OpenGroup(Rect position, Texture image)
    {
        DoOpenGroup(position, GUIDisplayContent.ScratchContent(image), GUIStyle.BlankStyle);
    }

    public static void OpenGroup(Rect position, GUIDisplayContent content)
    {
        DoOpenGroup(position, content, GUIStyle.BlankStyle);
    }

    public static void OpenGroup(Rect position, GUIStyle style)
    {
        DoOpenGroup(position, GUIDisplayContent.EmptyContent, style);
    }

    public static void OpenGroup(Rect position, string text, GUIStyle style)
    {
        DoOpenGroup(position, GUIDisplayContent.ScratchContent(text), style);
    }

    public static void OpenGroup(Rect position, Texture image, GUIStyle style)
    {
        DoOpenGroup(position, GUIDisplayContent.ScratchContent(image), style);
    }

    // A group with content or a style draws it in repaints and claims the
    // pointer over it in other events.
    public static void DoOpenGroup(Rect position, GUIDisplayContent content, GUIStyle style)
    {
        GUIUtility.RequireInsideGUIPass();
        int id = GUIUtility.NextControlID(GroupHint, 2);
        if (content != GUIDisplayContent.EmptyContent || style != GUIStyle.BlankStyle)
        {
            if (Event.Current.FilteredType == 7)
                style.Draw(position, content, id);
            else if (PointerWithin(position))
                GUIUtility.SetMouseUsed(true);
        }
        PushClip(position);
    }

    public static void CloseGroup()
    {
        Event current = Event.Current;
        GUIClip.Pop(current, current.FilteredType);
    }

    public static Vector2 OpenScrollView(Rect position, Vector2 scrollPosition, Rect contentRect)
    {
        GUISkin skin = Skin;
        return DoOpenScrollView(position, scrollPosition, contentRect, false, false, skin.HorizontalScrollbarStyle,
                                skin.VerticalScrollbarStyle, skin.ScrollViewStyle);
    }

    public static Vector2 OpenScrollView(Rect position, Vector2 scrollPosition, Rect contentRect,
                                         bool alwaysShowHorizontal, bool alwaysShowVertical)
    {
        GUISkin skin = Skin;
        return DoOpenScrollView(position, scrollPosition, contentRect, alwaysShowHorizontal, alwaysShowVertical,
                                skin.HorizontalScrollbarStyle, skin.VerticalScrollbarStyle, skin.ScrollViewStyle);
    }

    public static Vector2 OpenScrollView(Rect position, Vector2 scrollPosition, Rect contentRect,
                                         GUIStyle horizontalStyle, GUIStyle verticalStyle)
    {
        return DoOpenScrollView(position, scrollPosition, contentRect, false, false, horizontalStyle, verticalStyle,
                                Skin.ScrollViewStyle);
    }

    public static Vector2 OpenScrollView(Rect position, Vector2 scrollPosition, Rect contentRect,
                                         bool alwaysShowHorizontal, bool alwaysShowVertical,
                                         GUIStyle horizontalStyle, GUIStyle verticalStyle)
    {
        return DoOpenScrollView(position, scrollPosition, contentRect, alwaysShowHorizontal, alwaysShowVertical,
                                horizontalStyle, verticalStyle, null);
    }

    // Opens a scroll view over position showing contentRect scrolled by the
    // scroll position, with scroll bars where the content does not fit (one
    // bar may call for the other); returns the scroll position, which a
    // scroll event or ScrollIntoView may have changed since the last call.
    public static Vector2 DoOpenScrollView(Rect position, Vector2 scrollPosition, Rect contentRect,
                                           bool alwaysShowHorizontal, bool alwaysShowVertical,
                                           GUIStyle horizontalStyle, GUIStyle verticalStyle, GUIStyle background)
    {
        GUIUtility.RequireInsideGUIPass();
        int id = GUIUtility.NextControlID(ScrollViewHint, 2);
        ScrollViewRecord record = (ScrollViewRecord)GUIUtility.StateObjectFor(typeof(ScrollViewRecord), id);
        if (record.ScrollFromOutside)
        {
            scrollPosition = record.ScrollPosition;
            record.ScrollFromOutside = false;
        }
        record.Position = position;
        record.ScrollPosition = scrollPosition;
        Rect visible = contentRect;
        visible.Width = position.Width - verticalStyle.FixedWidth + verticalStyle.Margin.Left;
        visible.Height = position.Height - horizontalStyle.FixedHeight + horizontalStyle.Margin.Top;
        record.VisibleRect = visible;
        ScrollViewStack.Push(record);
        Rect clip = position;
        Event current = Event.Current;
        int type = current.FilteredType;
        if (type == 8)
        {
            // The IDs both scroll bars take in other events.
            ReserveScrollerIDs();
            ReserveScrollerIDs();
        }
        else if (type != 12)
        {
            bool needsHorizontal = alwaysShowHorizontal;
            bool needsVertical = alwaysShowVertical;
            if (needsHorizontal || contentRect.Width > clip.Width)
            {
                clip.Height = clip.Height - (horizontalStyle.FixedHeight + horizontalStyle.Margin.Top);
                needsHorizontal = true;
            }
            if (needsVertical || contentRect.Height > clip.Height)
            {
                clip.Width = clip.Width - (verticalStyle.FixedWidth + verticalStyle.Margin.Left);
                needsVertical = true;
                if (!needsHorizontal && contentRect.Width > clip.Width)
                {
                    clip.Height = clip.Height - (horizontalStyle.FixedHeight + horizontalStyle.Margin.Top);
                    needsHorizontal = true;
                }
            }
            if (type == 7 && background != null && background != GUIStyle.BlankStyle)
                background.Draw(position, PointerWithin(position), false, needsHorizontal && needsVertical, false);
            if (needsHorizontal && horizontalStyle != GUIStyle.BlankStyle)
            {
                Rect bar = new Rect(position.X, position.Y + position.Height - horizontalStyle.FixedHeight, clip.Width,
                                    horizontalStyle.FixedHeight);
                scrollPosition.x =
                    HorizontalScroller(bar, scrollPosition.x, clip.Width, 0F, contentRect.Width, horizontalStyle);
            }
            else
            {
                ReserveScrollerIDs();
                scrollPosition.x = 0F;
            }
            if (needsVertical && verticalStyle != GUIStyle.BlankStyle)
            {
                Rect bar = new Rect(clip.X + clip.Width + verticalStyle.Margin.Left, clip.Y, verticalStyle.FixedWidth,
                                    clip.Height);
                scrollPosition.y =
                    VerticalScroller(bar, scrollPosition.y, clip.Height, 0F, contentRect.Height, verticalStyle);
            }
            else
            {
                ReserveScrollerIDs();
                scrollPosition.y = 0F;
            }
        }
        PushScrolledClip(clip, new Vector2(ScalarMath.RoundOf(-scrollPosition.x - contentRect.X),
                                           ScalarMath.RoundOf(-scrollPosition.y - contentRect.Y)));
        return scrollPosition;
    }

    // The IDs one scroll bar takes: its slider and its two end buttons.
    private static void ReserveScrollerIDs()
    {
        GUIUtility.NextControlID(SliderHint, 2);
        GUIUtility.NextControlID(RepeatButtonHint, 2);
        GUIUtility.NextControlID(RepeatButtonHint, 2);
    }

    public static void CloseScrollView() { CloseScrollView(true); }

    // Closes the innermost scroll view; with handleScrolling a scroll event
    // over it moves its scroll position, which the next open returns.
    public static void CloseScrollView(bool handleScrolling)
    {
        ScrollViewRecord record = (ScrollViewRecord)ScrollViewStack.Peek();
        GUIUtility.RequireInsideGUIPass();
        Event current = Event.Current;
        GUIClip.Pop(current, current.FilteredType);
        ScrollViewStack.Pop();
        if (handleScrolling && current.FilteredType == 6 && record.Position.ContainsPoint(current.PointerPosition.x,
                                                                                             current.PointerPosition.y))
        {
            Vector2 delta = current.PointerDelta;
            record.ScrollPosition.x = record.ScrollPosition.x + delta.x * kScrollWheelStep;
            record.ScrollPosition.y = record.ScrollPosition.y + delta.y * kScrollWheelStep;
            record.ScrollFromOutside = true;
            current.MarkUsed();
        }
    }

    // Scrolls the innermost open scroll view so that the rectangle (in the
    // current clip's coordinates) shows; nothing when none is open.
    public static void ScrollIntoView(Rect position)
    {
        ScrollViewRecord record = CurrentScrollView;
        if (record != null)
            record.ScrollTo(GUIClip.Unclip(position));
    }
}
}
