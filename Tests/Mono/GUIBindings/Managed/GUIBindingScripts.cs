// Scripts for the tests of the GUI bindings: each check drives the bindings
// from C# (the ones scripts may not see through reflection, which the
// runtime serves like any call) and answers with text the test compares.
using System;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;
using OrvexEngine;

// The stand-in for the built-in skin the resources hold.
public class StandInSkin : ScriptableObject
{
}

// Calls SetMouseUsed(true) from its GUI message while armed and notes the
// event types it saw.
public class MouseUser : MonoBehaviour
{
    public static bool armed;
    public static StringBuilder seen = new StringBuilder();

    void OnGUI()
    {
        if (!armed)
            return;
        GUIUtility.SetMouseUsed(true);
        seen.Append(GUIUtility.GetMouseUsed() ? "T" : "F");
    }

    public static string Take()
    {
        string taken = seen.ToString();
        seen.Length = 0;
        return taken;
    }
}

public static class GUIBindingChecks
{
    const BindingFlags Any = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

    public static object Call(Type type, string name, object target, params object[] arguments)
    {
        MethodInfo method = type.GetMethod(name, Any);
        if (method == null)
            throw new MissingMethodException(type.Name, name);
        try
        {
            return method.Invoke(target, arguments);
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    public static object Get(Type type, string property)
    {
        return type.GetProperty(property, Any).GetValue(null, null);
    }

    public static void Set(Type type, string property, object value)
    {
        type.GetProperty(property, Any).SetValue(null, value, null);
    }

    public static void SetField(object target, string field, object value)
    {
        target.GetType().GetField(field, Any).SetValue(target, value);
    }

    public static object GetField(object target, string field)
    {
        return target.GetType().GetField(field, Any).GetValue(target);
    }

    // "ok" or the exception's full type name and message.
    public static string Outcome(Func<object> call)
    {
        try
        {
            object result = call();
            return result == null ? "ok" : result.ToString();
        }
        catch (Exception e)
        {
            return e.GetType().FullName + ":" + e.Message;
        }
    }

    static string F(float value) { return value.ToString("R"); }
    static string V(Vector2 v) { return F(v.x) + "," + F(v.y); }
    static string R(Rect r) { return F(r.X) + "," + F(r.Y) + "," + F(r.Width) + "," + F(r.Height); }

    // Clip stack

    static Event s_Event;
    static IntPtr s_CommandName;

    // The event the clip checks pass: every field set, the command name a
    // native text of its own.
    public static Event MakeEvent(int type, float x, float y)
    {
        Event e = new Event();
        SetField(e, "m_Type", type);
        SetField(e, "m_MousePosition", new Vector2(x, y));
        SetField(e, "m_Delta", new Vector2(3F, 4F));
        SetField(e, "m_Button", 2);
        SetField(e, "m_Modifiers", 5);
        SetField(e, "m_Pressure", 0.75F);
        SetField(e, "m_ClickCount", 2);
        SetField(e, "m_Character", 'q');
        SetField(e, "m_KeyCode", (short)113);
        if (s_CommandName == IntPtr.Zero)
            s_CommandName = Marshal.StringToHGlobalAnsi("Copy");
        SetField(e, "m_CommandName", s_CommandName);
        s_Event = e;
        return e;
    }

    public static string Describe(Event e)
    {
        return GetField(e, "m_Type") + "|" + V((Vector2)GetField(e, "m_MousePosition")) + "|" +
               V((Vector2)GetField(e, "m_Delta")) + "|" + GetField(e, "m_Button") + "|" + GetField(e, "m_Modifiers") +
               "|" + F((float)GetField(e, "m_Pressure")) + "|" + GetField(e, "m_ClickCount") + "|" +
               GetField(e, "m_Character") + "|" + GetField(e, "m_KeyCode") + "|" +
               ((IntPtr)GetField(e, "m_CommandName") == s_CommandName ? "same name" : "other name");
    }

    public static void Begin(int type, float x, float y) { Call(typeof(GUIClip), "Begin", null, MakeEvent(type, x, y), type); }

    public static string Push(float x, float y, float width, float height)
    {
        object[] arguments = { s_Event, 0, new Rect(x, y, width, height), new Vector2(0F, 0F), new Vector2(0F, 0F), false };
        Call(typeof(GUIClip), "INTERNAL_CALL_Push", null, arguments);
        return Describe(s_Event);
    }

    public static void Pop(int type) { Call(typeof(GUIClip), "Pop", null, s_Event, type); }

    public static void End(int type) { Call(typeof(GUIClip), "End", null, type); }

    public static void EndThroughException() { Call(typeof(GUIClip), "EndThroughException", null); }

    static Matrix4x4 Scale(float x, float y, float z)
    {
        Matrix4x4 m = Matrix4x4.Identity;
        m.m00 = x;
        m.m11 = y;
        m.m22 = z;
        return m;
    }

    static string M(Matrix4x4 m) { return F(m.m00) + "," + F(m.m11) + "," + F(m.m22) + "," + F(m.m33); }

    // The matrix after setting each scale in turn.
    public static string SetScales(float x1, float y1, float z1, float x2, float y2, float z2)
    {
        object[] first = { s_Event, 0, Scale(x1, y1, z1) };
        Call(typeof(GUIClip), "INTERNAL_CALL_SetMatrix", null, first);
        string after = M((Matrix4x4)Call(typeof(GUIClip), "GetMatrix", null));
        object[] second = { s_Event, 0, Scale(x2, y2, z2) };
        Call(typeof(GUIClip), "INTERNAL_CALL_SetMatrix", null, second);
        return after + "|" + M((Matrix4x4)Call(typeof(GUIClip), "GetMatrix", null));
    }

    // Clip and unclip of a point, unclip of a rectangle, the visible
    // rectangle, the enabled flag and the absolute mouse position.
    public static string Conversions(float x, float y)
    {
        object[] clip = { new Vector2(x, y) };
        Call(typeof(GUIClip), "INTERNAL_CALL_Clip_Vector2_icall", null, clip);
        object[] unclip = { new Vector2(x, y) };
        Call(typeof(GUIClip), "INTERNAL_CALL_Unclip_Vector2_icall", null, unclip);
        object[] rect = { new Rect(x, y, 5F, 6F) };
        Call(typeof(GUIClip), "INTERNAL_CALL_Unclip_Rect_icall", null, rect);
        object[] mouse = { new Vector2(-1F, -1F) };
        Call(typeof(GUIClip), "INTERNAL_GetAbsoluteMousePosition", null, mouse);
        return V((Vector2)clip[0]) + "|" + V((Vector2)unclip[0]) + "|" + R((Rect)rect[0]) + "|" +
               R(GUIClip.visibleRect) + "|" + GUIClip.enabled + "|" + V((Vector2)mouse[0]);
    }

    // GUIUtility and GUI state

    public static string MouseUsedAfter(bool used)
    {
        GUIUtility.SetMouseUsed(used);
        return GUIUtility.GetMouseUsed().ToString();
    }

    public static string KeyboardFocus() { return Call(typeof(GUIUtility), "CurrentScriptHasKeyboardFocus", null).ToString(); }

    public static void SetHasKeyboardControl(bool value) { Call(typeof(GUIUtility), "SetHasKeyboardControl", null, value); }

    public static string CopyBuffer(string text)
    {
        GUIUtility.systemCopyBuffer = text;
        return GUIUtility.systemCopyBuffer;
    }

    public static string Constants()
    {
        float speed = (float)Call(typeof(GUISettings), "Internal_GetCursorFlashSpeed", null);
        return F(speed) + "|" + GUI.usePageScrollbars;
    }

    public static string Sizes(Texture texture)
    {
        return Screen.width + "x" + Screen.height + "|" + Call(typeof(Texture), "Internal_GetWidth", null, texture) + "x" +
               Call(typeof(Texture), "Internal_GetHeight", null, texture);
    }

    public static string TextureSizeOutcome(Texture texture)
    {
        return Outcome(() => Call(typeof(Texture), "Internal_GetWidth", null, texture)) + "|" +
               Outcome(() => Call(typeof(Texture), "Internal_GetHeight", null, texture));
    }

    public static void SetColors(Color color, Color background, Color content)
    {
        object[] arguments = { color, background, content };
        Call(typeof(GUI), "INTERNAL_CALL_Internal_UpdateColors", null, arguments);
    }

    public static void SetEnabled(bool enabled) { Call(typeof(GUI), "Internal_SetEnabled", null, enabled); }

    public static string Depth(int depth)
    {
        GUI.depth = depth;
        return GUI.depth.ToString();
    }

    public static string Materials()
    {
        Material blit = (Material)Get(typeof(GUI), "blitMaterial");
        Material blend = (Material)Get(typeof(GUI), "blendMaterial");
        return (blit == null ? "null" : blit.GetInstanceID().ToString()) + "|" +
               (blend == null ? "null" : blend.GetInstanceID().ToString());
    }

    public static string TextFieldInput(bool value)
    {
        Set(typeof(GUIUtility), "textFieldInput", value);
        return Get(typeof(GUIUtility), "textFieldInput").ToString();
    }

    // IDList

    public static string IDListCalls(long address)
    {
        IntPtr list = new IntPtr(address);
        return Outcome(() => { Call(typeof(IDList), "ResetIdx", null, list); return null; }) + "|" +
               Outcome(() => Call(typeof(IDList), "CalculateNextFromHintList", null, list, 7)) + "|" +
               Outcome(() => Call(typeof(IDList), "Internal_SkipToControlID", null, list, 3));
    }

    public static object InGameWindowsIDList() { return Call(typeof(GUIUtility), "GetInGameWindowsIDList", null); }

    public static long NativeAddress(object list) { return ((IntPtr)GetField(list, "m_Ptr")).ToInt64(); }

    // Skins

    public static object LoadSkin(int index) { return Call(typeof(GUIUtility), "Internal_LoadSkin", null, index, typeof(ScriptableObject)); }

    public static string SkinSequence()
    {
        object first = LoadSkin(0);
        object second = LoadSkin(0);
        return (first == null ? "null" : first.GetType().Name) + "|" + ReferenceEquals(first, second) + "|" +
               (LoadSkin(1) == null) + "|" + (LoadSkin(2) == null) + "|" + (LoadSkin(-1) == null) + "|" +
               (LoadSkin(7) == null);
    }

    // GUIStyle

    public static GUIStyle NewStyle()
    {
        // Without the constructor: no looks or offsets, only the native record.
        GUIStyle style = (GUIStyle)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(GUIStyle));
        Call(typeof(GUIStyle), "Init", style);
        return style;
    }

    public static long StyleAddress(GUIStyle style) { return ((IntPtr)GetField(style, "m_Ptr")).ToInt64(); }

    public static void ApplyToCache(GUIStyle style) { Call(typeof(GUIStyle), "Internal_ApplyToCache", style); }

    public static string ApplyOutcome(GUIStyle style) { return Outcome(() => { ApplyToCache(style); return null; }); }

    static readonly string[] s_Looks = { "m_Normal", "m_Hover", "m_Active", "m_Focused",
                                         "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused" };
    static readonly string[] s_Insets = { "m_Border", "m_Padding", "m_Margin", "m_Overflow" };

    // Every look and edge offset present, all else as made.
    public static GUIStyle NewFilledStyle()
    {
        GUIStyle style = NewStyle();
        foreach (string look in s_Looks)
            SetField(style, look, new GUIStyleLook());
        foreach (string inset in s_Insets)
            SetField(style, inset, new EdgeOffsets());
        return style;
    }

    // Look i: the texture (may be null) and the colour (i, 0.5, 0.25, 1) / 8.
    public static void SetLook(GUIStyle style, int index, Texture2D background)
    {
        object look = GetField(style, s_Looks[index]);
        SetField(look, "m_Background", background);
        SetField(look, "m_TextColor", new Color(index / 8F, 0.5F, 0.25F, 1F));
    }

    public static void SetInsets(GUIStyle style, int index, int left, int right, int top, int bottom)
    {
        object inset = GetField(style, s_Insets[index]);
        SetField(inset, "m_Left", left);
        SetField(inset, "m_Right", right);
        SetField(inset, "m_Top", top);
        SetField(inset, "m_Bottom", bottom);
    }

    public static void SetStyleField(GUIStyle style, string field, object value) { SetField(style, field, value); }

    public static void SetValues(GUIStyle style, Font font, int imagePosition, int alignment, bool wordWrap, int clipping,
                                 float contentX, float contentY, float clipX, float clipY, float fixedWidth,
                                 float fixedHeight, int fontSize, int fontStyle)
    {
        SetField(style, "m_Font", font);
        SetField(style, "m_ImagePosition", imagePosition);
        SetField(style, "m_Alignment", alignment);
        SetField(style, "m_WordWrap", wordWrap);
        SetField(style, "m_TextClipping", clipping);
        SetField(style, "m_ContentOffset", new Vector2(contentX, contentY));
        SetField(style, "m_ClipOffset", new Vector2(clipX, clipY));
        SetField(style, "m_FixedWidth", fixedWidth);
        SetField(style, "m_FixedHeight", fixedHeight);
        SetField(style, "m_FontSize", fontSize);
        SetField(style, "m_FontStyle", fontStyle);
    }

    public static void SetDefaultFont(Font font) { Call(typeof(GUIStyle), "SetDefaultFont", null, font); }

    public static string CalcHeights(GUIStyle style, string first, string second)
    {
        IntPtr address = (IntPtr)GetField(style, "m_Ptr");
        return F((float)Call(typeof(GUIStyle), "Internal_CalcHeight", null, address, first, null, 100F)) + "|" +
               F((float)Call(typeof(GUIStyle), "Internal_CalcHeight", null, address, second, null, 3F));
    }

    public static string CalcSize(GUIStyle style, string text)
    {
        object[] arguments = { GetField(style, "m_Ptr"), text, null, new Vector2() };
        Call(typeof(GUIStyle), "Internal_CalcSize", null, arguments);
        return V((Vector2)arguments[3]);
    }

    // Size, min-max widths, line height and cursor queries of one text.
    public static string Measures(GUIStyle style, string text)
    {
        IntPtr address = (IntPtr)GetField(style, "m_Ptr");
        object[] minMax = { address, text, null, 0F, 0F };
        Call(typeof(GUIStyle), "Internal_CalcMinMaxWidth", null, minMax);
        float line = (float)Call(typeof(GUIStyle), "Internal_GetLineHeight", null, address);
        object[] pixel = { address, new Rect(0F, 0F, 200F, 50F), text, null, 1, new Vector2() };
        Call(typeof(GUIStyle), "INTERNAL_CALL_Internal_GetCursorPixelPosition", null, pixel);
        object[] index = { address, new Rect(0F, 0F, 200F, 50F), text, null, (Vector2)pixel[5] };
        int found = (int)Call(typeof(GUIStyle), "INTERNAL_CALL_Internal_GetCursorStringIndex", null, index);
        return CalcSize(style, text) + "|" + F((float)minMax[3]) + "," + F((float)minMax[4]) + "|" + F(line) + "|" +
               V((Vector2)pixel[5]) + "|" + found;
    }

    static object Record(string typeName)
    {
        return Activator.CreateInstance(typeof(GUIStyle).Assembly.GetType("OrvexEngine." + typeName));
    }

    // Internal_Draw, Internal_DrawWithTextSelection and the cursor drawing
    // of one text; "ok" or the exception.
    public static string DrawAll(GUIStyle style, string text, Texture image)
    {
        IntPtr address = (IntPtr)GetField(style, "m_Ptr");
        Rect position = new Rect(5F, 6F, 120F, 30F);
        object draw = Record("GUIStyleDrawArgs");
        SetField(draw, "image", image);
        SetField(draw, "style", address);
        SetField(draw, "position", position);
        object selection = Record("GUIStyleSelectionDrawArgs");
        SetField(selection, "style", address);
        SetField(selection, "image", image);
        SetField(selection, "position", position);
        SetField(selection, "firstPos", 1);
        SetField(selection, "lastPos", 3);
        SetField(selection, "cursorColor", new Color(1F, 1F, 1F, 1F));
        SetField(selection, "selectionColor", new Color(0.5F, 0.5F, 1F, 1F));
        return Outcome(() =>
        {
            Call(typeof(GUIStyle), "Internal_Draw", null, new object[] { draw, text, true, false, true, false });
            Call(typeof(GUIStyle), "Internal_DrawWithTextSelection", null,
                 new object[] { selection, text, false, true, false, true, false });
            Call(typeof(GUIStyle), "INTERNAL_CALL_Internal_DrawCursor", null,
                 new object[] { address, position, text, image, 2, new Color(1F, 0F, 0F, 1F) });
            return null;
        });
    }

    public static string FlashAndTouches()
    {
        return F((float)Call(typeof(GUIStyle), "Internal_GetCursorFlashOffset", null)) + "|" +
               Call(typeof(GUIStyle), "Internal_AnyTouchesOnScreen", null);
    }

    public static void Cleanup(GUIStyle style) { Call(typeof(GUIStyle), "Cleanup", style); }

    // GUI elements and texture drawing

    public static string DrawTexture(Texture texture, Material material)
    {
        Type args = typeof(GUIStyle).Assembly.GetType("OrvexEngine.TextureDrawArgs");
        object record = Activator.CreateInstance(args);
        SetField(record, "screenRect", new Rect(1F, 2F, 30F, 40F));
        SetField(record, "texture", texture);
        SetField(record, "sourceRect", new Rect(0F, 0F, 1F, 1F));
        SetField(record, "color", new Color32(255, 255, 255, 255));
        SetField(record, "mat", material);
        object[] arguments = { record };
        return Outcome(() => { Call(typeof(Graphics), "DrawTexture", null, arguments); return null; });
    }

    public static string SetText(GUIText element, string text)
    {
        return Outcome(() => { element.text = text; return null; });
    }

    public static string SetTexture(GUITexture element, Texture texture)
    {
        return Outcome(() => { element.texture = texture; return null; });
    }

    public static string PixelInset(GUITexture element)
    {
        object[] arguments = { new Rect() };
        string outcome = Outcome(() => { Call(typeof(GUITexture), "INTERNAL_get_pixelInset", element, arguments); return null; });
        return outcome + "|" + R((Rect)arguments[0]);
    }
}

// The benchmark's loop: Internal_CalcSize through a delegate bound once, as a
// compiled caller inside the engine assembly would call it.
public static class GUIStyleCallLoops
{
    delegate void CalcSizeCall(IntPtr style, string text, Texture image, out Vector2 size);

    static CalcSizeCall s_CalcSize;

    public static float CalcSizeCalls(GUIStyle style, string text, int count)
    {
        if (s_CalcSize == null)
            s_CalcSize = (CalcSizeCall)Delegate.CreateDelegate(
                typeof(CalcSizeCall),
                typeof(GUIStyle).GetMethod("Internal_CalcSize", BindingFlags.NonPublic | BindingFlags.Static));
        IntPtr address = (IntPtr)GUIBindingChecks.GetField(style, "m_Ptr");
        float total = 0F;
        Vector2 size;
        for (int i = 0; i < count; ++i)
        {
            s_CalcSize(address, text, null, out size);
            total += size.x;
        }
        return total;
    }
}
