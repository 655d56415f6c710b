using System;
using OrvexEngine;

// Labels and textures: LabelProbe runs the selected case in the selected
// event type and keeps what it answered.
public class LabelProbe : MonoBehaviour
{
    public static new string name = "";
    public static string result = "";
    public static int eventType = 7;
    static Texture2D wide;

    public static void Select(string caseName, int type)
    {
        name = caseName;
        eventType = type;
        result = "(not run)";
    }

    public static string Result() { return result; }

    static string F(float f) { return f.ToString("0.##"); }

    static string R(Rect r) { return F(r.X) + "," + F(r.Y) + "," + F(r.Width) + "," + F(r.Height); }

    static GUIDisplayContent Tipped(string tooltip)
    {
        GUIDisplayContent content = new GUIDisplayContent("label");
        content.Tooltip = tooltip;
        return content;
    }

    // The three tooltips and the tooltip rectangle.
    static string Tooltips() { return GUI.CurrentTooltip + "|" + GUI.PassTooltip + "|" + R(GUI.TooltipRect); }

    void OnGUI()
    {
        if (Event.Current.RawType != eventType)
            return;
        if (wide == null)
            wide = new Texture2D(8, 4);
        GUI.Tooltip = "";
        GUI.TooltipRect = new Rect(0, 0, 0, 0);
        try
        {
            result = Run(name);
        }
        catch (Exception e)
        {
            result = e.GetType().Name;
        }
    }

    // The pointer is at (100, 100) on the screen.
    static string Run(string which)
    {
        Rect square = new Rect(10, 20, 40, 40);
        switch (which)
        {
        case "empty tooltip":
            GUI.DrawLabel(new Rect(90, 90, 20, 20), Tipped(""), GUI.Skin.LabelStyle);
            return Tooltips();
        case "outside the clip":
            GUI.OpenGroup(new Rect(0, 0, 50, 50));
            GUI.DrawLabel(new Rect(80, 80, 40, 40), Tipped("tip"), GUI.Skin.LabelStyle);
            GUI.CloseGroup();
            return Tooltips();
        case "outside the label":
            GUI.DrawLabel(new Rect(0, 0, 20, 20), Tipped("tip"), GUI.Skin.LabelStyle);
            return Tooltips();
        case "hovered":
            GUI.DrawLabel(new Rect(90, 95, 20, 10), Tipped("tip"), GUI.Skin.LabelStyle);
            return Tooltips();
        case "hovered in a group":
            GUI.OpenGroup(new Rect(50, 60, 100, 100));
            GUI.DrawLabel(new Rect(40, 30, 20, 20), Tipped("tip"), GUI.Skin.LabelStyle);
            GUI.CloseGroup();
            return Tooltips();
        case "no labels":
            return "ids " + GUIUtility.NextControlID(0, 2);
        case "label forms":
            GUI.ShowLabel(square, "text");
            GUI.ShowLabel(square, wide);
            GUI.ShowLabel(square, Tipped(""));
            GUI.ShowLabel(square, "text", GUI.Skin.BoxStyle);
            GUI.ShowLabel(square, wide, GUI.Skin.BoxStyle);
            return "ids " + GUIUtility.NextControlID(0, 2);
        case "null style":
            GUI.DrawLabel(square, Tipped(""), null);
            return "drawn";
        case "stretch":
            GUI.DrawTextureScaled(square, wide);
            return "drawn";
        case "crop":
            GUI.DrawColor = new Color(1F, 0F, 0F, 0.5F);
            GUI.DrawTextureScaled(square, wide, 1);
            return "drawn";
        case "crop tall":
            GUI.DrawTextureScaled(new Rect(10, 20, 40, 10), wide, 1, false);
            return "drawn";
        case "fit":
            GUI.DrawTextureScaled(square, wide, 2, false);
            return "drawn";
        case "fit wide":
            GUI.DrawTextureScaled(new Rect(10, 20, 40, 10), wide, 2, true);
            return "drawn";
        case "fit given aspect":
            GUI.DrawTextureScaled(square, wide, 2, true, 0.5F);
            return "drawn";
        case "mode 3":
            GUI.DrawTextureScaled(square, wide, 3);
            return "drawn";
        // Aspects whose ratio has no value.
        case "crop NaN aspect":
            GUI.DrawTextureScaled(square, wide, 1, true, float.NaN);
            return "drawn";
        case "fit NaN aspect":
            GUI.DrawTextureScaled(square, wide, 2, true, float.NaN);
            return "drawn";
        case "fit into nothing":
            GUI.DrawTextureScaled(new Rect(10, 20, 0, 0), wide, 2);
            return "drawn";
        case "crop flat into flat":
            GUI.DrawTextureScaled(new Rect(10, 20, 40, 0), wide, 1, true, float.PositiveInfinity);
            return "drawn";
        case "fit negative into zero width":
            GUI.DrawTextureScaled(new Rect(10, 20, 0, 40), wide, 2, true, -1F);
            return "drawn";
        case "region":
            GUI.DrawTextureRegion(square, wide, new Rect(0.25F, 0.5F, 0.5F, 0.25F));
            GUI.DrawTextureRegion(square, wide, new Rect(0F, 0F, 1F, 1F), false);
            return "drawn";
        case "null texture":
            GUI.DrawTextureScaled(square, null, 0);
            return "drawn";
        case "null texture given aspect":
            GUI.DrawTextureScaled(square, null, 0, true, 1F);
            GUI.DrawTextureRegion(square, null, new Rect(0F, 0F, 1F, 1F));
            return "drawn";
        case "abort in a scroll view":
            GUI.OpenScrollView(square, Vector2.Zero, new Rect(0, 0, 100, 100));
            GUIUtility.AbortGUIPass();
            return "not aborted";
        case "open scroll views":
            return GUI.ScrollViewStack.Count + " " + (GUI.CurrentScrollView == null);
        case "sizes":
            return wide.Width + "x" + wide.Height;
        }
        return "unknown case";
    }

    public static string Inset(GUITexture element) { return R(element.pixelInset); }
}

// The built-in skin as the player reads it.
public static class BuiltinSkinCases
{
    static GUISkin Skin() { return GUIUtility.BuiltinSkinFor(0); }

    public static GUIStyle[] Styles()
    {
        GUISkin skin = Skin();
        return new GUIStyle[] {
            skin.BoxStyle, skin.ButtonStyle, skin.ToggleStyle, skin.LabelStyle, skin.WindowStyle, skin.TextFieldStyle,
            skin.TextAreaStyle, skin.HorizontalSliderStyle, skin.HorizontalSliderThumbStyle, skin.VerticalSliderStyle,
            skin.VerticalSliderThumbStyle, skin.HorizontalScrollbarStyle, skin.HorizontalScrollbarThumbStyle,
            skin.HorizontalScrollbarDecreaseStyle, skin.HorizontalScrollbarIncreaseStyle, skin.VerticalScrollbarStyle,
            skin.VerticalScrollbarThumbStyle, skin.VerticalScrollbarDecreaseStyle, skin.VerticalScrollbarIncreaseStyle,
            skin.ScrollViewStyle,
        };
    }

    // Each style's name and whether the lookup by it finds the style.
    public static string Names()
    {
        GUISkin skin = Skin();
        string names = skin.name + " " + (skin.Font != null ? skin.Font.name : "no font") + ":";
        foreach (GUIStyle style in Styles())
            names += " " + style.Name + (skin.StyleByName(style.Name) == style ? "" : "!");
        return names;
    }

    // What the controls look up by name: each found, "*" after a lookup
    // served by one of the twenty styles.
    public static string Lookups()
    {
        GUISkin skin = Skin();
        string found = "";
        foreach (string suffix in new string[] { "left", "mid", "right" })
            found += Found(skin, skin.ButtonStyle.Name + suffix, skin.TryStyleByName(skin.ButtonStyle.Name + suffix));
        foreach (string suffix in new string[] { "thumb", "leftbutton", "rightbutton" })
            found += Found(skin, skin.HorizontalScrollbarStyle.Name + suffix,
                           skin.StyleByName(skin.HorizontalScrollbarStyle.Name + suffix));
        foreach (string suffix in new string[] { "thumb", "upbutton", "downbutton" })
            found += Found(skin, skin.VerticalScrollbarStyle.Name + suffix,
                           skin.StyleByName(skin.VerticalScrollbarStyle.Name + suffix));
        return found.Trim();
    }

    static string Found(GUISkin skin, string name, GUIStyle style)
    {
        if (style == null || style == GUISkin.MissingStyle)
            return " " + name + ":missing";
        bool builtin = Array.IndexOf(Styles(), style) >= 0;
        return " " + name + (builtin ? "*" : "") + ":" + style.FixedWidth + "x" + style.FixedHeight;
    }
}

// Shows controls in the current skin's own styles and counts the passes that
// reached their end.
public class SkinControlsProbe : MonoBehaviour
{
    static int completed;

    public static int Completed() { return completed; }

    void OnGUI()
    {
        GUI.ShowBox(new Rect(10F, 10F, 100F, 30F), "box");
        GUI.PushButton(new Rect(10F, 50F, 100F, 30F), "button");
        GUI.ToggleButton(new Rect(10F, 90F, 100F, 30F), true, "toggle");
        GUI.ShowLabel(new Rect(10F, 130F, 100F, 30F), "label");
        ++completed;
    }
}

// Shows 50 labels in every pass, for the benchmark.
public class LabelsProbe : MonoBehaviour
{
    static readonly GUIDisplayContent content = new GUIDisplayContent("label");

    void OnGUI()
    {
        GUIStyle style = GUIStyle.BlankStyle;
        for (int i = 0; i < 50; ++i)
            GUI.DrawLabel(new Rect(10F, 4F * i, 120F, 20F), content, style);
    }
}
