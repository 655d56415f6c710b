namespace OrvexEngine
{
// One slider or scroll bar for the current GUI event: draws the trough and
// the thumb in repaints, drags the thumb, pages towards the pointer while the
// trough is held, and returns the new value. Lives for one call; the drag
// between events is the control's SliderDragState.
public struct SliderDriver
{
    private Rect m_Position;
    private float m_CurrentValue;
    // Thumb size in value units; 0 for a plain slider.
    private float m_Size;
    // The value range; end may be below start.
    private float m_Start;
    private float m_End;
    // The trough; its padding insets the thumb's travel.
    private GUIStyle m_SliderStyle;
    private GUIStyle m_ThumbStyle;
    private bool m_Horizontal;
    private int m_ControlID;
    // ThumbRect, computed once per call.
    private Rect m_ThumbRect;
    private bool m_HasThumbRect;

    // Pages a held trough press steps after the first (milliseconds).
    private const double kFirstPageDelay = 250.0;
    private const double kPageInterval = 30.0;
    // A page step moves 0.9 of the thumb size (single precision).
    private const float kPageFraction = 0.9F;
    // The thumb is hit within at least this many pixels about its centre.
    private const float kMinimumHitSize = 12F;

    public SliderDriver(Rect position, float currentValue, float size, float start, float end, GUIStyle sliderStyle,
                        GUIStyle thumbStyle, bool horizontal, int controlID)
    {
        m_Position = position;
        m_CurrentValue = currentValue;
        m_Size = size;
        m_Start = start;
        m_End = end;
        m_SliderStyle = sliderStyle;
        m_ThumbStyle = thumbStyle;
        m_Horizontal = horizontal;
        m_ControlID = controlID;
        m_ThumbRect = new Rect(0F, 0F, 0F, 0F);
        m_HasThumbRect = false;
    }

    public float Handle()
    {
        if (m_SliderStyle == null || m_ThumbStyle == null)
            return m_CurrentValue;
        switch (EventTypeNow())
        {
        case 0:
            return OnPress();
        case 1:
            return OnRelease();
        case 3:
            return OnDrag();
        case 7:
            return OnRepaint();
        default:
            return m_CurrentValue;
        }
    }

    public int EventTypeNow() { return Event.Current.TypeForControl(m_ControlID); }

    private float OnPress()
    {
        if (!m_Position.ContainsPoint(Pointer.x, Pointer.y) || IsEmpty)
            return m_CurrentValue;
        GUI.ScrollTroughSide = 0;
        GUIUtility.ActiveControlID = m_ControlID;
        Event.Current.MarkUsed();
        Rect hit = ThumbHitRect;
        if (hit.ContainsPoint(Pointer.x, Pointer.y))
        {
            BeginDrag(ClampedValue);
            return m_CurrentValue;
        }
        GUI.ValueChanged = true;
        if (SupportsPageSteps)
        {
            DragState.Dragging = false;
            GUI.NextScrollStepTime = LocalClock.Now.AddMilliseconds(kFirstPageDelay);
            GUI.ScrollTroughSide = TroughSideUnderPointer;
            return PageStepValue;
        }
        float value = ValueAtPointer;
        BeginDrag(value);
        return ClampValue(value);
    }

    private float OnDrag()
    {
        if (GUIUtility.ActiveControlID != m_ControlID)
            return m_CurrentValue;
        SliderDragState drag = DragState;
        if (!drag.Dragging)
            return m_CurrentValue;
        GUI.ValueChanged = true;
        Event.Current.MarkUsed();
        float moved = PointerOffset - drag.DragStartOffset;
        return ClampValue(drag.DragStartValue + moved / ValuesPerPixel);
    }

    private float OnRelease()
    {
        if (GUIUtility.ActiveControlID == m_ControlID)
        {
            Event.Current.MarkUsed();
            GUIUtility.ActiveControlID = 0;
        }
        return m_CurrentValue;
    }

    private float OnRepaint()
    {
        m_SliderStyle.Draw(m_Position, GUIDisplayContent.EmptyContent, m_ControlID);
        m_ThumbStyle.Draw(ThumbRect, GUIDisplayContent.EmptyContent, m_ControlID);
        if (GUIUtility.ActiveControlID != m_ControlID || !m_Position.ContainsPoint(Pointer.x, Pointer.y) || IsEmpty)
            return m_CurrentValue;
        if (ThumbRect.ContainsPoint(Pointer.x, Pointer.y))
        {
            // A held trough press ends when the thumb reaches the pointer.
            if (GUI.ScrollTroughSide != 0)
                GUIUtility.ActiveControlID = 0;
            return m_CurrentValue;
        }
        GUI.InternalRepaintEditorWindow();
        if (LocalClock.Now < GUI.NextScrollStepTime || TroughSideUnderPointer != GUI.ScrollTroughSide)
            return m_CurrentValue;
        GUI.NextScrollStepTime = LocalClock.Now.AddMilliseconds(kPageInterval);
        if (SupportsPageSteps)
        {
            DragState.Dragging = false;
            GUI.ValueChanged = true;
            return PageStepValue;
        }
        return ClampedValue;
    }

    private static Vector2 Pointer
    {
        get { return Event.Current.PointerPosition; }
    }

    private bool IsEmpty
    {
        get { return m_Start == m_End; }
    }

    private bool SupportsPageSteps
    {
        get { return m_Size != 0F && GUI.usePageScrollbars; }
    }

    private float LowerLimit
    {
        get { return ScalarMath.Minimum(m_Start, m_End); }
    }

    private float UpperLimit
    {
        get { return ScalarMath.Maximum(m_Start, m_End) - m_Size; }
    }

    private float ClampValue(float value) { return ScalarMath.Clamp(value, LowerLimit, UpperLimit); }

    private float ClampedValue
    {
        get { return ClampValue(m_CurrentValue); }
    }

    private float ThumbLength
    {
        get
        {
            EdgeOffsets padding = m_ThumbStyle.Padding;
            if (m_Horizontal)
                return m_ThumbStyle.FixedWidth != 0F ? m_ThumbStyle.FixedWidth : padding.Left + padding.Right;
            return m_ThumbStyle.FixedHeight != 0F ? m_ThumbStyle.FixedHeight : padding.Top + padding.Bottom;
        }
    }

    // Pixels per value unit (the travel divided by the range).
    private float ValuesPerPixel
    {
        get
        {
            EdgeOffsets padding = m_SliderStyle.Padding;
            if (m_Horizontal)
                return (m_Position.Width - (padding.Left + padding.Right) - ThumbLength) / (m_End - m_Start);
            return (m_Position.Height - (padding.Top + padding.Bottom) - ThumbLength) / (m_End - m_Start);
        }
    }

    private float PointerOffset
    {
        get { return m_Horizontal ? Pointer.x - m_Position.X : Pointer.y - m_Position.Y; }
    }

    private Rect ThumbRect
    {
        get
        {
            if (!m_HasThumbRect)
            {
                m_ThumbRect = m_Horizontal ? HorizontalThumbRect() : VerticalThumbRect();
                m_HasThumbRect = true;
            }
            return m_ThumbRect;
        }
    }

    private Rect ThumbHitRect
    {
        get
        {
            Rect hit = ThumbRect;
            if (hit.Width < kMinimumHitSize)
            {
                hit.X = hit.X - (kMinimumHitSize - hit.Width) / 2F;
                hit.Width = kMinimumHitSize;
            }
            if (hit.Height < kMinimumHitSize)
            {
                hit.Y = hit.Y - (kMinimumHitSize - hit.Height) / 2F;
                hit.Height = kMinimumHitSize;
            }
            return hit;
        }
    }

    private float ThumbEndOffset
    {
        get
        {
            Rect thumb = ThumbRect;
            return m_Horizontal ? thumb.X + thumb.Width - m_Position.X : thumb.Y + thumb.Height - m_Position.Y;
        }
    }

    private int TroughSideUnderPointer
    {
        get
        {
            Rect thumb = ThumbRect;
            float along = m_Horizontal ? Pointer.x : Pointer.y;
            return along > (m_Horizontal ? thumb.X : thumb.Y) ? 1 : -1;
        }
    }

    private float ValueAtPointer
    {
        get
        {
            float thumbLength = m_Horizontal ? ThumbRect.Width : ThumbRect.Height;
            return (PointerOffset - thumbLength * 0.5F) / ValuesPerPixel + m_Start - m_Size * 0.5F;
        }
    }

    private float PageStepValue
    {
        get
        {
            float direction = m_End >= m_Start ? 1F : -1F;
            float step = m_Size * direction * kPageFraction;
            return ClampValue(PointerOffset > ThumbEndOffset ? m_CurrentValue + step : m_CurrentValue - step);
        }
    }

    private SliderDragState DragState
    {
        get { return (SliderDragState)GUIUtility.StateObjectFor(typeof(SliderDragState), m_ControlID); }
    }

    private void BeginDrag(float value)
    {
        SliderDragState drag = DragState;
        drag.DragStartOffset = PointerOffset;
        drag.DragStartValue = value;
        drag.Dragging = true;
    }

    private Rect HorizontalThumbRect()
    {
        float perPixel = ValuesPerPixel;
        float value = ClampedValue;
        float thumbLength = ThumbLength;
        EdgeOffsets padding = m_SliderStyle.Padding;
        if (m_Start < m_End)
            return new Rect((value - m_Start) * perPixel + m_Position.X + padding.Left, m_Position.Y + padding.Top,
                            m_Size * perPixel + thumbLength, m_Position.Height - (padding.Top + padding.Bottom));
        // The vertical padding is not applied in this branch.
        return new Rect((value + m_Size - m_Start) * perPixel + m_Position.X + padding.Left, m_Position.Y,
                        m_Size * -perPixel + thumbLength, m_Position.Height);
    }

    private Rect VerticalThumbRect()
    {
        float perPixel = ValuesPerPixel;
        float value = ClampedValue;
        float thumbLength = ThumbLength;
        EdgeOffsets padding = m_SliderStyle.Padding;
        float width = m_Position.Width - (padding.Left + padding.Right);
        if (m_Start < m_End)
            return new Rect(m_Position.X + padding.Left, (value - m_Start) * perPixel + m_Position.Y + padding.Top, width,
                            m_Size * perPixel + thumbLength);
        return new Rect(m_Position.X + padding.Left, (value + m_Size - m_Start) * perPixel + m_Position.Y + padding.Top,
                        width, m_Size * -perPixel + thumbLength);
    }
}
}
