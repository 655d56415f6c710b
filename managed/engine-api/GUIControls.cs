using System;

namespace OrvexEngine
{
// The clickable controls: push and repeat buttons, toggles, button bars and
// grids. Each is one call per GUI event: it takes its control ID, reacts to
// the event as its ID sees it, draws in repaints and returns its value. A
// control is held while it owns the active control, from the press inside it
// to the next release.
public sealed partial class GUI
{
    // Names of the element styles a button bar looks up after its style's
    // name (first, middle, last).
    private const string kFirstElementSuffix = "left";
    private const string kMiddleElementSuffix = "mid";
    private const string kLastElementSuffix = "right";
    // The grid's nearest-cell search starts below this squared distance.
    private const float kNearestCellStart = 10000000F;

    public static bool PushButton(Rect position, string text)
    {
        return DoPushButton(position, GUIDisplayContent.ScratchContent(text), Skin.ButtonStyle);
    }

    public static bool PushButton(Rect position, Texture image)
    {
        return DoPushButton(position, GUIDisplayContent.ScratchContent(image), Skin.ButtonStyle);
    }

    public static bool PushButton(Rect position, GUIDisplayContent content)
    {
        return DoPushButton(position, content, Skin.ButtonStyle);
    }

    public static bool PushButton(Rect position, string text, GUIStyle style)
    {
        return DoPushButton(position, GUIDisplayContent.ScratchContent(text), style);
    }

    public static bool PushButton(Rect position, Texture image, GUIStyle style)
    {
        return DoPushButton(position, GUIDisplayContent.ScratchContent(image), style);
    }

    // True on the release that ends the button's own press with the pointer
    // inside.
    public static bool DoPushButton(Rect position, GUIDisplayContent content, GUIStyle style)
    {
        GUIUtility.RequireInsideGUIPass();
        int id = GUIUtility.NextControlID(ButtonHint, 0, position);
        Event current = Event.Current;
        switch (current.TypeForControl(id))
        {
        case 0:
            if (PointerWithin(position))
            {
                GUIUtility.ActiveControlID = id;
                current.MarkUsed();
            }
            return false;
        case 1:
            if (GUIUtility.ActiveControlID != id)
                return false;
            GUIUtility.ActiveControlID = 0;
            current.MarkUsed();
            return PointerWithin(position);
        case 3:
            if (GUIUtility.ActiveControlID == id)
                current.MarkUsed();
            return false;
        case 7:
            style.Draw(position, content, id);
            return false;
        default:
            return false;
        }
    }

    public static bool RepeatPushButton(Rect position, string text)
    {
        return DoRepeatPushButton(position, GUIDisplayContent.ScratchContent(text), Skin.ButtonStyle, 0);
    }

    public static bool RepeatPushButton(Rect position, Texture image)
    {
        return DoRepeatPushButton(position, GUIDisplayContent.ScratchContent(image), Skin.ButtonStyle, 0);
    }

    public static bool RepeatPushButton(Rect position, GUIDisplayContent content)
    {
        return DoRepeatPushButton(position, content, Skin.ButtonStyle, 0);
    }

    public static bool RepeatPushButton(Rect position, string text, GUIStyle style)
    {
        return DoRepeatPushButton(position, GUIDisplayContent.ScratchContent(text), style, 0);
    }

    public static bool RepeatPushButton(Rect position, Texture image, GUIStyle style)
    {
        return DoRepeatPushButton(position, GUIDisplayContent.ScratchContent(image), style, 0);
    }

    public static bool RepeatPushButton(Rect position, GUIDisplayContent content, GUIStyle style)
    {
        return DoRepeatPushButton(position, content, style, 0);
    }

    // True in every repaint while held with the pointer inside, and on the
    // release inside.
    public static bool DoRepeatPushButton(Rect position, GUIDisplayContent content, GUIStyle style, int focus)
    {
        GUIUtility.RequireInsideGUIPass();
        int id = GUIUtility.NextControlID(RepeatButtonHint, focus, position);
        Event current = Event.Current;
        switch (current.TypeForControl(id))
        {
        case 0:
            if (PointerWithin(position))
            {
                GUIUtility.ActiveControlID = id;
                current.MarkUsed();
            }
            return false;
        case 1:
            if (GUIUtility.ActiveControlID != id)
                return false;
            GUIUtility.ActiveControlID = 0;
            current.MarkUsed();
            return PointerWithin(position);
        case 7:
            style.Draw(position, content, id);
            return GUIUtility.ActiveControlID == id && PointerWithin(position);
        default:
            return false;
        }
    }

    public static bool ToggleButton(Rect position, bool value, string text)
    {
        return ToggleButton(position, value, GUIDisplayContent.ScratchContent(text), Skin.ToggleStyle);
    }

    public static bool ToggleButton(Rect position, bool value, Texture image)
    {
        return ToggleButton(position, value, GUIDisplayContent.ScratchContent(image), Skin.ToggleStyle);
    }

    public static bool ToggleButton(Rect position, bool value, GUIDisplayContent content)
    {
        return ToggleButton(position, value, content, Skin.ToggleStyle);
    }

    public static bool ToggleButton(Rect position, bool value, string text, GUIStyle style)
    {
        return ToggleButton(position, value, GUIDisplayContent.ScratchContent(text), style);
    }

    public static bool ToggleButton(Rect position, bool value, Texture image, GUIStyle style)
    {
        return ToggleButton(position, value, GUIDisplayContent.ScratchContent(image), style);
    }

    public static bool ToggleButton(Rect position, bool value, GUIDisplayContent content, GUIStyle style)
    {
        int id = GUIUtility.NextControlID(ToggleHint, 0, position);
        return DoToggleButton(position, id, value, content, style);
    }

    // Flips the value on the release inside that ends its own press (and
    // then sets ValueChanged).
    public static bool DoToggleButton(Rect position, int id, bool value, GUIDisplayContent content, GUIStyle style)
    {
        GUIUtility.RequireInsideGUIPass();
        Event current = Event.Current;
        switch (current.TypeForControl(id))
        {
        case 0:
            if (PointerWithin(position))
            {
                GUIUtility.ActiveControlID = id;
                current.MarkUsed();
            }
            return value;
        case 1:
            if (GUIUtility.ActiveControlID != id)
                return value;
            GUIUtility.ActiveControlID = 0;
            current.MarkUsed();
            if (!PointerWithin(position))
                return value;
            ValueChanged = true;
            return !value;
        case 3:
            if (GUIUtility.ActiveControlID == id)
                current.MarkUsed();
            return value;
        case 7:
            style.Draw(position, content, id, value);
            return value;
        default:
            return value;
        }
    }

    public static int ButtonBar(Rect position, int selected, string[] texts)
    {
        return ButtonBar(position, selected, GUIDisplayContent.ScratchContent(texts), Skin.ButtonStyle);
    }

    public static int ButtonBar(Rect position, int selected, Texture[] images)
    {
        return ButtonBar(position, selected, GUIDisplayContent.ScratchContent(images), Skin.ButtonStyle);
    }

    public static int ButtonBar(Rect position, int selected, GUIDisplayContent[] contents)
    {
        return ButtonBar(position, selected, contents, Skin.ButtonStyle);
    }

    public static int ButtonBar(Rect position, int selected, string[] texts, GUIStyle style)
    {
        return ButtonBar(position, selected, GUIDisplayContent.ScratchContent(texts), style);
    }

    public static int ButtonBar(Rect position, int selected, Texture[] images, GUIStyle style)
    {
        return ButtonBar(position, selected, GUIDisplayContent.ScratchContent(images), style);
    }

    // One row of buttons, one selected; the first, middle and last buttons
    // use the style's element styles when the skin has them.
    public static int ButtonBar(Rect position, int selected, GUIDisplayContent[] contents, GUIStyle style)
    {
        GUIStyle first, middle, last;
        ResolveElementStyles(ref style, out first, out middle, out last, kFirstElementSuffix, kMiddleElementSuffix,
                             kLastElementSuffix);
        return ButtonGridCore(position, selected, contents, contents.Length, style, first, middle, last);
    }

    public static int ButtonGrid(Rect position, int selected, string[] texts, int columns)
    {
        return ButtonGrid(position, selected, GUIDisplayContent.ScratchContent(texts), columns, null);
    }

    public static int ButtonGrid(Rect position, int selected, Texture[] images, int columns)
    {
        return ButtonGrid(position, selected, GUIDisplayContent.ScratchContent(images), columns, null);
    }

    public static int ButtonGrid(Rect position, int selected, GUIDisplayContent[] contents, int columns)
    {
        return ButtonGrid(position, selected, contents, columns, null);
    }

    public static int ButtonGrid(Rect position, int selected, string[] texts, int columns, GUIStyle style)
    {
        return ButtonGrid(position, selected, GUIDisplayContent.ScratchContent(texts), columns, style);
    }

    public static int ButtonGrid(Rect position, int selected, Texture[] images, int columns, GUIStyle style)
    {
        return ButtonGrid(position, selected, GUIDisplayContent.ScratchContent(images), columns, style);
    }

    // Rows of buttons, one selected, all in one style (the skin's button
    // style for null).
    public static int ButtonGrid(Rect position, int selected, GUIDisplayContent[] contents, int columns,
                                 GUIStyle style)
    {
        if (style == null)
            style = CurrentSkin.ButtonStyle;
        return ButtonGridCore(position, selected, contents, columns, style, style, style, style);
    }

    // The style's element styles by name (its name with each suffix), the
    // middle one standing in for a missing first or last.
    public static void ResolveElementStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle,
                                            out GUIStyle last, string firstSuffix, string middleSuffix,
                                            string lastSuffix)
    {
        GUISkin skin = Skin;
        if (style == null)
            style = skin.ButtonStyle;
        string name = style.Name;
        middle = skin.TryStyleByName(name + middleSuffix);
        if (middle == null)
            middle = style;
        first = skin.TryStyleByName(name + firstSuffix);
        if (first == null)
            first = middle;
        last = skin.TryStyleByName(name + lastSuffix);
        if (last == null)
            last = middle;
    }

    // The grid behind button bars and grids: the selection changes only on
    // the release that ends the grid's own press, to the cell nearest the
    // pointer. A column count below 1 lays the grid out in one column.
    public static int ButtonGridCore(Rect position, int selected, GUIDisplayContent[] contents, int columns,
                                     GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
    {
        GUIUtility.RequireInsideGUIPass();
        int count = contents.Length;
        if (count == 0)
            return selected;
        int id = GUIUtility.NextControlID(ButtonGridHint, 0, position);
        if (columns < 1)
            columns = 1;
        int rows = count / columns;
        if (count % columns != 0)
            rows = rows + 1;
        float horizontalGap = GridHorizontalSpacing(columns, style, first, middle, last);
        float verticalGap = (rows - 1) * ScalarMath.Maximum(style.Margin.Top, style.Margin.Bottom);
        float cellWidth = (position.Width - horizontalGap) / columns;
        float cellHeight = (position.Height - verticalGap) / rows;
        if (style.FixedWidth != 0F)
            cellWidth = style.FixedWidth;
        if (style.FixedHeight != 0F)
            cellHeight = style.FixedHeight;
        Event current = Event.Current;
        switch (current.TypeForControl(id))
        {
        case 0:
            if (PointerWithin(position))
            {
                Rect[] rects = GridCellRects(position, count, columns, cellWidth, cellHeight, style, first, middle,
                                             last, false);
                if (GridCellAt(rects, current.PointerPosition, true) != -1)
                {
                    GUIUtility.ActiveControlID = id;
                    current.MarkUsed();
                }
            }
            return selected;
        case 3:
            if (GUIUtility.ActiveControlID == id)
                current.MarkUsed();
            return selected;
        case 1:
            if (GUIUtility.ActiveControlID != id)
                return selected;
            GUIUtility.ActiveControlID = 0;
            current.MarkUsed();
            Rect[] cells = GridCellRects(position, count, columns, cellWidth, cellHeight, style, first, middle, last,
                                         false);
            int cell = GridCellAt(cells, current.PointerPosition, true);
            ValueChanged = true;
            return cell;
        case 7:
            RepaintGrid(position, selected, contents, columns, cellWidth, cellHeight, id, style, first, middle, last);
            return selected;
        default:
            return selected;
        }
    }

    // Draws the cells inside a clip over the grid, the selected one last with
    // on set.
    private static void RepaintGrid(Rect position, int selected, GUIDisplayContent[] contents, int columns,
                                    float cellWidth, float cellHeight, int id, GUIStyle style, GUIStyle first,
                                    GUIStyle middle, GUIStyle last)
    {
        PushClip(position);
        position = new Rect(0F, 0F, position.Width, position.Height);
        int count = contents.Length;
        Rect[] rects = GridCellRects(position, count, columns, cellWidth, cellHeight, style, first, middle, last, false);
        Event current = Event.Current;
        Vector2 pointer = current.PointerPosition;
        bool isActiveGrid = GUIUtility.ActiveControlID == id;
        bool noneActive = GUIUtility.ActiveControlID == 0;
        int hoverCell = GridCellAt(rects, pointer, isActiveGrid);
        GUIUtility.SetMouseUsed(GUIUtility.GetMouseUsed() || position.ContainsPoint(pointer.x, pointer.y));
        bool hoverAllowed = (GUIClip.enabled || isActiveGrid) && (isActiveGrid || noneActive);
        GUIStyle selectedStyle = null;
        for (int i = 0; i < count; i++)
        {
            GUIStyle elementStyle = i == 0 ? first : middle;
            if (i == count - 1)
                elementStyle = last;
            if (count == 1)
                elementStyle = style;
            if (i == selected)
            {
                selectedStyle = elementStyle;
                continue;
            }
            elementStyle.Draw(rects[i], contents[i], i == hoverCell && hoverAllowed, isActiveGrid && Enabled, false,
                              false);
        }
        if (selected >= 0 && selected < count)
            selectedStyle.Draw(rects[selected], contents[selected], selected == hoverCell && hoverAllowed,
                               isActiveGrid || (selected == hoverCell && noneActive), true, false);
        GUIClip.Pop(current, current.FilteredType);
    }

    // The row's gaps between cells: the larger margin of each neighbouring
    // pair, the middle style's for the inner gaps.
    public static int GridHorizontalSpacing(int columns, GUIStyle style, GUIStyle first, GUIStyle middle,
                                            GUIStyle last)
    {
        if (columns < 2)
            return 0;
        if (columns == 2)
            return ScalarMath.Maximum(first.Margin.Right, last.Margin.Left);
        int innerGap = ScalarMath.Maximum(middle.Margin.Left, middle.Margin.Right);
        return ScalarMath.Maximum(first.Margin.Right, middle.Margin.Left) +
               ScalarMath.Maximum(middle.Margin.Right, last.Margin.Left) + innerGap * (columns - 3);
    }

    // The cells left to right, row by row, on whole-unit edges. The gap after
    // each cell is the larger of the first element style's right margin (for
    // every cell) and the next style's left margin.
    public static Rect[] GridCellRects(Rect position, int count, int columns, float cellWidth, float cellHeight,
                                       GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last,
                                       bool addMargins)
    {
        Rect[] rects = new Rect[count];
        float x = position.X;
        float y = position.Y;
        int column = 0;
        GUIStyle currentStyle = count > 1 ? first : style;
        int rowGap = ScalarMath.Maximum(style.Margin.Top, style.Margin.Bottom);
        for (int i = 0; i < count; i++)
        {
            Rect rect = new Rect(x, y, cellWidth, cellHeight);
            if (addMargins)
                rect = currentStyle.Margin.Grow(rect);
            rect.Width = ScalarMath.RoundOf(rect.X + rect.Width) - ScalarMath.RoundOf(rect.X);
            rect.X = ScalarMath.RoundOf(rect.X);
            rects[i] = rect;
            GUIStyle nextStyle = i == count - 2 ? last : middle;
            x = x + (cellWidth + ScalarMath.Maximum(currentStyle.Margin.Right, nextStyle.Margin.Left));
            column = column + 1;
            if (column >= columns)
            {
                column = 0;
                y = y + (cellHeight + rowGap);
                x = position.X;
            }
        }
        return rects;
    }

    // The first cell containing the point; else, when nearest, the cell
    // closest to it (the lower index on ties); else -1.
    public static int GridCellAt(Rect[] rects, Vector2 point, bool nearest)
    {
        for (int i = 0; i < rects.Length; i++)
        {
            if (rects[i].ContainsPoint(point.x, point.y))
                return i;
        }
        if (!nearest)
            return -1;
        int found = -1;
        float best = kNearestCellStart;
        for (int i = 0; i < rects.Length; i++)
        {
            Rect rect = rects[i];
            float dx = point.x - ScalarMath.Clamp(point.x, rect.X, rect.X + rect.Width);
            float dy = point.y - ScalarMath.Clamp(point.y, rect.Y, rect.Y + rect.Height);
            float distance = dx * dx + dy * dy;
            if (distance < best)
            {
                best = distance;
                found = i;
            }
        }
        return found;
    }

    private static bool PointerWithin(Rect position)
    {
        Vector2 pointer = Event.Current.PointerPosition;
        return position.ContainsPoint(pointer.x, pointer.y);
    }
}
}
