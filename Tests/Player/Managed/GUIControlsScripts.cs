// Sheets of controls under the built-in skin for the player's golden images:
// a test adds one sheet's behaviour, touches the screen or types through the
// keyboard, and shoots what the sheet drew. Nothing here reads the clock.
using OrvexEngine;

static class SheetAssets
{
    // The data folder's 8 x 4 texture of eight coloured columns, darker in
    // its bottom half, a resource under "stripes".
    public static Texture2D Stripes()
    {
        Object[] found = Resources.LoadAll("stripes", typeof(Texture2D));
        return found.Length == 1 ? (Texture2D)found[0] : null;
    }
}

// Labels, boxes, the texture's scale modes and a region over boxes that show
// their positions, and a label whose tooltip the held pointer shows.
public class PassiveSheet : MonoBehaviour
{
    static readonly string[] modes = { "stretch", "crop", "fit" };
    Texture2D stripes;
    GUIDisplayContent tipped;

    void Start()
    {
        stripes = SheetAssets.Stripes();
        tipped = new GUIDisplayContent("Hold here for a tip");
        tipped.Tooltip = "The label's tooltip";
    }

    void OnGUI()
    {
        GUI.ShowLabel(new Rect(10, 10, 220, 20), "A label in the built-in skin");
        GUI.ShowLabel(new Rect(250, 6, 64, 32), stripes);
        GUI.ShowBox(new Rect(10, 40, 220, 60), "A box");
        GUI.ShowBox(new Rect(250, 40, 120, 60), stripes);

        for (int mode = 0; mode < 3; ++mode)
        {
            Rect square = new Rect(10 + 110 * mode, 130, 100, 100);
            GUI.ShowBox(square, "");
            GUI.DrawTextureScaled(square, stripes, mode);
            GUI.ShowLabel(new Rect(square.X, 232, 100, 20), modes[mode]);
            Rect wide = new Rect(10 + 110 * mode, 270, 100, 30);
            GUI.ShowBox(wide, "");
            GUI.DrawTextureScaled(wide, stripes, mode, false);
        }
        Rect region = new Rect(340, 130, 100, 100);
        GUI.ShowBox(region, "");
        GUI.DrawTextureRegion(region, stripes, new Rect(0F, 0.5F, 0.5F, 0.5F));
        GUI.ShowLabel(new Rect(340, 232, 100, 20), "region");

        GUI.ShowLabel(new Rect(10, 330, 220, 24), tipped);
        if (GUI.Tooltip != "")
            GUI.ShowBox(new Rect(GUI.TooltipRect.X + 20, GUI.TooltipRect.Y + 28, 200, 24), GUI.Tooltip);
    }
}

// The clickable and value controls: a button held by the test's finger
// beside one that is not, toggles on and off, a button bar, a grid of three
// columns, sliders, scroll bars, and a scroll view holding a group.
public class ControlsSheet : MonoBehaviour
{
    static readonly string[] barTexts = { "One", "Two", "Three" };
    static readonly string[] cellTexts = { "A", "B", "C", "D", "E", "F" };
    bool on = true, off;
    int bar = 1, cell = 4;
    float horizontalValue = 30F, verticalValue = 70F, horizontalScroll = 20F, verticalScroll = 50F;
    Vector2 scroll = new Vector2(20F, 10F);

    void OnGUI()
    {
        GUI.PushButton(new Rect(10, 10, 140, 30), "Held");
        GUI.PushButton(new Rect(160, 10, 140, 30), "Not held");
        on = GUI.ToggleButton(new Rect(10, 52, 140, 18), on, "Toggle on");
        off = GUI.ToggleButton(new Rect(160, 52, 140, 18), off, "Toggle off");
        bar = GUI.ButtonBar(new Rect(10, 84, 290, 26), bar, barTexts);
        cell = GUI.ButtonGrid(new Rect(10, 120, 290, 78), cell, cellTexts, 3);
        horizontalValue = GUI.HorizontalValueSlider(new Rect(10, 214, 200, 20), horizontalValue, 0F, 100F);
        verticalValue = GUI.VerticalValueSlider(new Rect(330, 10, 20, 190), verticalValue, 0F, 100F);
        horizontalScroll = GUI.HorizontalScroller(new Rect(10, 244, 200, 20), horizontalScroll, 30F, 0F, 100F);
        verticalScroll = GUI.VerticalScroller(new Rect(370, 10, 20, 190), verticalScroll, 30F, 0F, 100F);

        scroll = GUI.OpenScrollView(new Rect(10, 280, 260, 180), scroll, new Rect(0, 0, 420, 320));
        GUI.OpenGroup(new Rect(20, 20, 320, 220), "A group in a box", GUI.Skin.BoxStyle);
        GUI.ShowLabel(new Rect(50, 40, 220, 20), "Inside the group");
        GUI.PushButton(new Rect(50, 70, 140, 30), "In the group");
        GUI.CloseGroup();
        GUI.CloseScrollView();
    }
}

// The game's panel (a row of three toggles, a gap of 20 and a scroll area of
// 250 x 550 holding more buttons than fit) and two overlapping windows with
// laid-out contents.
public class PanelSheet : MonoBehaviour
{
    static readonly string[] toggleTexts = { "Sound", "Music", "Hints" };
    bool[] toggles = { true, false, true };
    Vector2 scroll;
    Rect first = new Rect(300, 20, 220, 180);
    Rect second = new Rect(370, 130, 220, 170);
    bool check = true;

    void OnGUI()
    {
        GUIAutoLayout.BeginRow();
        for (int i = 0; i < 3; ++i)
            toggles[i] = GUIAutoLayout.LayoutToggle(toggles[i], toggleTexts[i]);
        GUIAutoLayout.EndRow();
        GUIAutoLayout.AddGap(20F);
        scroll = GUIAutoLayout.BeginScrollArea(scroll, GUIAutoLayout.FixedWidth(250F), GUIAutoLayout.FixedHeight(550F));
        for (int i = 0; i < 16; ++i)
            GUIAutoLayout.LayoutButton("Level " + (i + 1), GUIAutoLayout.FixedHeight(40F));
        GUIAutoLayout.EndScrollArea();

        first = GUI.ShowWindow(1, first, Contents, "First");
        second = GUI.ShowWindow(2, second, Contents, "Second");
    }

    void Contents(int id)
    {
        GUIAutoLayout.LayoutButton(id == 1 ? "Play" : "Options");
        check = GUIAutoLayout.LayoutToggle(check, "Checked");
        GUIAutoLayout.BeginRow();
        GUIAutoLayout.LayoutButton("Left");
        GUIAutoLayout.LayoutButton("Right");
        GUIAutoLayout.EndRow();
    }
}

// A text field, a text area and a password field, whose texts the test
// types through the keyboard, and a field drawn by the text editor's
// DrawWithCursor with a selection over two lines and a cursor, which has the
// keyboard focus while no field holds the keyboard.
public class FieldsSheet : MonoBehaviour
{
    string text = "Name";
    string area = "Two lines\nof text";
    string password = "secret";
    TextFieldEditor editor;

    void OnGUI()
    {
        text = GUI.TextInput(new Rect(10, 10, 220, 26), text);
        area = GUI.MultiLineTextInput(new Rect(10, 46, 220, 60), area);
        password = GUI.SecretTextInput(new Rect(10, 116, 220, 26), password, '*');

        int id = GUIUtility.NextControlID(1);
        if (Event.Current.FilteredType != 7)
            return;
        if (editor == null)
        {
            editor = new TextFieldEditor();
            editor.Style = GUI.Skin.TextAreaStyle;
            editor.MultiLine = true;
            editor.Position = new Rect(10, 160, 220, 60);
            editor.Content.Text = "A selection that runs\nover two lines";
            editor.Cursor = 31;
            editor.Anchor = 12;
            // A second cursor at the end of the text, as a drag shows it.
            editor.AlternateCursor = 36;
        }
        editor.ControlID = id;
        if (GUI.ActiveTextFieldID == -1 && GUIUtility.FocusedControlID != id)
            GUIUtility.FocusedControlID = id;
        editor.DrawWithCursor(editor.Content.Text);
    }
}
