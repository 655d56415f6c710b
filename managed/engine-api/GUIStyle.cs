using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
// The managed face of a native GUI style: the settings live in these fields
// and are copied into the native record (m_Ptr), which measures and draws.
// The native copy finds the fields by name.
[Serializable]
[StructLayout(LayoutKind.Sequential)]
public sealed class GUIStyle
{
#pragma warning disable 169, 414, 649
    internal IntPtr m_Ptr;
    private string m_Name;
    private GUIStyleLook m_Normal;
    private GUIStyleLook m_Hover;
    private GUIStyleLook m_Active;
    private GUIStyleLook m_Focused;
    private GUIStyleLook m_OnNormal;
    private GUIStyleLook m_OnHover;
    private GUIStyleLook m_OnActive;
    private GUIStyleLook m_OnFocused;
    private EdgeOffsets m_Border;
    private EdgeOffsets m_Padding;
    private EdgeOffsets m_Margin;
    private EdgeOffsets m_Overflow;
    private Font m_Font;
    private int m_ImagePosition;
    private int m_Alignment;
    private bool m_WordWrap;
    private int m_TextClipping;
    private Vector2 m_ContentOffset;
    private Vector2 m_ClipOffset;
    private float m_FixedWidth;
    private float m_FixedHeight;
    private int m_FontSize;
    private int m_FontStyle;
    private bool m_StretchWidth;
    private bool m_StretchHeight;
#pragma warning restore 169, 414, 649

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Init();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Cleanup();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_ApplyToCache();
    [MethodImpl(MethodImplOptions.InternalCall)]
    internal static extern void SetDefaultFont(Font font);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_GetLineHeight(IntPtr target);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_CalcSize(IntPtr target, string text, Texture image, out Vector2 ret);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_CalcHeight(IntPtr target, string text, Texture image, float width);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_CalcMinMaxWidth(IntPtr target, string text, Texture image, out float minWidth,
                                                        out float maxWidth);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_Draw(ref GUIStyleDrawArgs args, string text, bool isHover, bool isActive,
                                             bool on, bool hasKeyboardFocus);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void Internal_DrawWithTextSelection(ref GUIStyleSelectionDrawArgs args, string text,
                                                              bool isHover, bool isActive, bool on,
                                                              bool hasKeyboardFocus, bool drawSelectionAsComposition);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, string text,
                                                                 Texture image, int pos, ref Color cursorColor);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, string text,
                                                                          Texture image, ref Vector2 cursorPixelPosition);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position,
                                                                             string text, Texture image,
                                                                             int cursorStringIndex, out Vector2 ret);
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern float Internal_GetCursorFlashOffset();
    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern bool Internal_AnyTouchesOnScreen();
}
}
