using System;

namespace OrvexEngine
{
// Sliders and scroll bars. The thumb, trough, paging and dragging are the
// SliderDriver's; a scroll bar adds end buttons that step its value once at
// once and then repeatedly while held, and clamps the result.
public sealed partial class GUI
{
    // Names of the styles a scroll bar looks up after its style's name.
    private const string kThumbSuffix = "thumb";
    private const string kLeftButtonSuffix = "leftbutton";
    private const string kRightButtonSuffix = "rightbutton";
    private const string kUpButtonSuffix = "upbutton";
    private const string kDownButtonSuffix = "downbutton";
    // A held end button steps again after these many milliseconds, then
    // every interval.
    private const double kFirstStepDelay = 250.0;
    private const double kStepInterval = 30.0;

    public static float HorizontalValueSlider(Rect position, float value, float leftValue, float rightValue)
    {
        GUISkin skin = Skin;
        return HorizontalValueSlider(position, value, leftValue, rightValue, skin.HorizontalSliderStyle,
                                     skin.HorizontalSliderThumbStyle);
    }

    public static float HorizontalValueSlider(Rect position, float value, float leftValue, float rightValue,
                                              GUIStyle sliderStyle, GUIStyle thumbStyle)
    {
        int id = GUIUtility.NextControlID(SliderHint, 0, position);
        return ValueSlider(position, value, 0F, leftValue, rightValue, sliderStyle, thumbStyle, true, id);
    }

    public static float VerticalValueSlider(Rect position, float value, float topValue, float bottomValue)
    {
        GUISkin skin = Skin;
        return VerticalValueSlider(position, value, topValue, bottomValue, skin.VerticalSliderStyle,
                                   skin.VerticalSliderThumbStyle);
    }

    public static float VerticalValueSlider(Rect position, float value, float topValue, float bottomValue,
                                            GUIStyle sliderStyle, GUIStyle thumbStyle)
    {
        int id = GUIUtility.NextControlID(SliderHint, 0, position);
        return ValueSlider(position, value, 0F, topValue, bottomValue, sliderStyle, thumbStyle, false, id);
    }

    public static float ValueSlider(Rect position, float value, float size, float start, float end,
                                    GUIStyle sliderStyle, GUIStyle thumbStyle, bool horizontal, int id)
    {
        GUIUtility.RequireInsideGUIPass();
        SliderDriver driver =
            new SliderDriver(position, value, size, start, end, sliderStyle, thumbStyle, horizontal, id);
        return driver.Handle();
    }

    public static float HorizontalScroller(Rect position, float value, float size, float leftValue, float rightValue)
    {
        GUISkin skin = Skin;
        return DoScroller(position, value, size, leftValue, rightValue, skin.HorizontalScrollbarStyle,
                          skin.HorizontalScrollbarThumbStyle, skin.HorizontalScrollbarDecreaseStyle,
                          skin.HorizontalScrollbarIncreaseStyle, true);
    }

    // The thumb and the buttons are the current skin's styles named after
    // the given style (a missing one warns and draws as the missing style).
    public static float HorizontalScroller(Rect position, float value, float size, float leftValue, float rightValue,
                                           GUIStyle style)
    {
        GUISkin skin = Skin;
        string name = style.Name;
        return DoScroller(position, value, size, leftValue, rightValue, style, skin.StyleByName(name + kThumbSuffix),
                          skin.StyleByName(name + kLeftButtonSuffix), skin.StyleByName(name + kRightButtonSuffix),
                          true);
    }

    public static float VerticalScroller(Rect position, float value, float size, float topValue, float bottomValue)
    {
        GUISkin skin = Skin;
        return DoScroller(position, value, size, topValue, bottomValue, skin.VerticalScrollbarStyle,
                          skin.VerticalScrollbarThumbStyle, skin.VerticalScrollbarDecreaseStyle,
                          skin.VerticalScrollbarIncreaseStyle, false);
    }

    public static float VerticalScroller(Rect position, float value, float size, float topValue, float bottomValue,
                                         GUIStyle style)
    {
        GUISkin skin = Skin;
        string name = style.Name;
        return DoScroller(position, value, size, topValue, bottomValue, style, skin.StyleByName(name + kThumbSuffix),
                          skin.StyleByName(name + kUpButtonSuffix), skin.StyleByName(name + kDownButtonSuffix), false);
    }

    // A slider whose thumb has a size, between a decrease and an increase
    // button sized by the buttons' fixed sizes; the value comes back clamped
    // to the range less the size.
    public static float DoScroller(Rect position, float value, float size, float leftValue, float rightValue,
                                   GUIStyle sliderStyle, GUIStyle thumbStyle, GUIStyle decreaseStyle,
                                   GUIStyle increaseStyle, bool horizontal)
    {
        GUIUtility.RequireInsideGUIPass();
        int id = GUIUtility.NextControlID(SliderHint, 2, position);
        Rect trough, decreaseButton, increaseButton;
        if (horizontal)
        {
            float decreaseWidth = decreaseStyle.FixedWidth;
            float increaseWidth = increaseStyle.FixedWidth;
            trough = new Rect(position.X + decreaseWidth, position.Y, position.Width - decreaseWidth - increaseWidth,
                              position.Height);
            decreaseButton = new Rect(position.X, position.Y, decreaseWidth, position.Height);
            increaseButton =
                new Rect(position.X + position.Width - increaseWidth, position.Y, increaseWidth, position.Height);
        }
        else
        {
            float decreaseHeight = decreaseStyle.FixedHeight;
            float increaseHeight = increaseStyle.FixedHeight;
            trough = new Rect(position.X, position.Y + decreaseHeight, position.Width,
                              position.Height - decreaseHeight - increaseHeight);
            decreaseButton = new Rect(position.X, position.Y, position.Width, decreaseHeight);
            increaseButton =
                new Rect(position.X, position.Y + position.Height - increaseHeight, position.Width, increaseHeight);
        }
        value = ValueSlider(trough, value, size, leftValue, rightValue, sliderStyle, thumbStyle, horizontal, id);
        // Read before the buttons run: they may use the release.
        bool released = Event.Current.FilteredType == 1;
        float direction = leftValue < rightValue ? 1F : -1F;
        if (ScrollerStepButton(id, decreaseButton, decreaseStyle))
            value = value - ScrollStepSize * direction;
        if (ScrollerStepButton(id, increaseButton, increaseStyle))
            value = value + ScrollStepSize * direction;
        if (released && Event.Current.FilteredType == 12)
            ScrollControlID = 0;
        if (leftValue < rightValue)
            return ScalarMath.Clamp(value, leftValue, rightValue - size);
        return ScalarMath.Clamp(value, rightValue, leftValue - size);
    }

    // An end button of the scroller: true once at once when pressed, then
    // every 30 ms starting 250 ms later, in repaints while held.
    public static bool ScrollerStepButton(int scrollerID, Rect rect, GUIStyle style)
    {
        bool stepped = false;
        if (DoRepeatPushButton(rect, GUIDisplayContent.EmptyContent, style, 2))
        {
            bool first = ScrollControlID != scrollerID;
            ScrollControlID = scrollerID;
            DateTime now = LocalClock.Now;
            if (first)
            {
                ValueChanged = true;
                stepped = true;
                NextScrollStepTime = now.AddMilliseconds(kFirstStepDelay);
            }
            else if (now >= NextScrollStepTime)
            {
                ValueChanged = true;
                stepped = true;
                NextScrollStepTime = now.AddMilliseconds(kStepInterval);
            }
            if (Event.Current.FilteredType == 7)
                InternalRepaintEditorWindow();
        }
        return stepped;
    }
}
}
