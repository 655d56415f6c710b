// Fixtures of the button tests: buttons (a box with a press relay, a probe
// of the relay's messages and one button component) under a touch router,
// toggles with a sprite or a GUI-texture look, the settings they keep, and
// the effects of the action buttons as text.
using OrvexEngine;

// Journals the press relay's messages as "<object>.<down|click|cancel>".
public class PressMessageProbe : MonoBehaviour
{
    void OnPressDown() { Journal.Add(name + ".down"); }
    void OnPressClick() { Journal.Add(name + ".click"); }
    void OnPressCancel() { Journal.Add(name + ".cancel"); }
}

// Journals "fire" in every frame whose fire button went down, read after the
// frame's updates (where the router's messages reach the relay).
public class FireReader : MonoBehaviour
{
    void LateUpdate()
    {
        if (ButtonInput.ButtonDown(GameTexts.FireButton))
            Journal.Add("fire");
    }
}

public static class ButtonScenes
{
    const int ButtonLayer = 8;

    // The main camera 10 units before the origin, the router for the button
    // layer, and a unit box "Button" at the origin with a relay (raising
    // clicked journals "Button.clicked") and a message probe.
    public static void MakeRelay(bool consumeInput)
    {
        BenchScene.MakeCamera("Main Camera", new Vector3(0.0f, 0.0f, -10.0f), 0.0f, true);
        TouchScenes.Router("Router", 1 << ButtonLayer, false, false, false);
        GameObject button = BenchScene.MakeBox("Button", Vector3.Zero, ButtonLayer);
        PressRelay relay = button.AddComponentOfType(typeof(PressRelay)) as PressRelay;
        relay.consumeInput = consumeInput;
        relay.clicked += delegate { Journal.Add("Button.clicked"); };
        button.AddComponentOfType(typeof(PressMessageProbe));
    }

    public static void AddFireReader() { BenchScene.Make("Reader").AddComponentOfType(typeof(FireReader)); }

    public static bool WasPressed() { return (BenchScene.Find("Button").GetComponent(typeof(PressRelay)) as PressRelay).wasPressed; }

    // A click message as the relay broadcasts it.
    public static void Click(string objectName) { BenchScene.Find(objectName).BroadcastMessage(GameTexts.ClickMessage, null, 1); }

    // Settings as a player would have them before a screen starts: the music
    // volume stored and applied, the sound volume, the lock flag.
    public static void StoreSettings(float music, float sound, bool locked)
    {
        GameState.SaveMusicVolume(music);
        GameState.SoundVolume = sound;
        GameState.inputLocked = locked;
    }

    // An inactive object "Toggle" with the toggle component named, looking
    // through a sprite with "on" and "off" clips or through a GUI texture
    // with the textures "on texture" and "off texture"; Wake starts it.
    public static void MakeToggle(string component, bool withSprite)
    {
        GameObject toggleObject;
        ToggleButton toggle;
        if (withSprite)
        {
            ShapeSet set = BenchSprites.MakeSet("Toggle Set", BenchSprites.Quad("look", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels));
            AnimatedShapeMesh sprite = BenchSprites.MakeLookSprite("Toggle", set, ToggleButton.OnClip, ToggleButton.OffClip);
            toggleObject = sprite.gameObject;
            toggle = toggleObject.AddComponentOfType(GameType(component)) as ToggleButton;
            toggle.sprite = sprite;
        }
        else
        {
            toggleObject = BenchScene.MakeInactive("Toggle");
            toggleObject.AddComponent("GUITexture");
            toggle = toggleObject.AddComponentOfType(GameType(component)) as ToggleButton;
            toggle.onTexture = NamedTexture("on texture");
            toggle.offTexture = NamedTexture("off texture");
        }
    }

    static Texture NamedTexture(string name)
    {
        Texture2D texture = new Texture2D(2, 2);
        texture.name = name;
        return texture;
    }

    // A component class of the game's assembly by name.
    static System.Type GameType(string name) { return typeof(ToggleButton).Assembly.GetType(name, true); }

    public static void Wake(string objectName) { BenchScene.Find(objectName).active = true; }

    // "<on|off> look=<clip or texture> locked=<flag> music=<stored>/<applied>
    // sound=<stored>/<set>".
    public static string ToggleState()
    {
        ToggleButton toggle = BenchScene.Find("Toggle").GetComponent(typeof(ToggleButton)) as ToggleButton;
        string look = "none";
        if (toggle.sprite)
            look = toggle.sprite.CurrentClip != null ? toggle.sprite.CurrentClip.name : "none";
        else if (toggle.guiTexture)
            look = BenchHooks.TextureNameOf(toggle.guiTexture);
        return (toggle.isOn ? "on" : "off") + " look=" + look + " locked=" + BenchText.Of(GameState.inputLocked) +
               " music=" + BenchText.Of(PlayerPrefs.GetFloat("MusicVolume", -1.0f)) + "/" +
               BenchText.Of(GameState.MusicVolume) + " sound=" + BenchText.Of(PlayerPrefs.GetFloat("SoundVolume", -1.0f)) +
               "/" + BenchText.Of(GameState.SoundVolume);
    }

    // An object "Hider" with a child "Hider Child" and a StepLockHider.
    public static void MakeHider()
    {
        GameObject hider = BenchScene.MakeInactive("Hider");
        BenchScene.MakeChild("Hider Child", hider);
        hider.AddComponentOfType(typeof(StepLockHider));
        hider.active = true;
    }

    // An object "Action" with the button component named; the level name or
    // address goes to the load-level and open-address buttons.
    public static void MakeAction(string component, string text)
    {
        GameObject action = BenchScene.Make("Action");
        Component button = action.AddComponentOfType(GameType(component));
        LoadLevelButton load = button as LoadLevelButton;
        if (load)
            load.levelName = text;
        OpenUrlButton open = button as OpenUrlButton;
        if (open)
            open.url = text;
    }

    public static void SetPaused(bool paused) { PauseMenu.SetPaused(paused); }

    public static bool Paused() { return GameState.paused; }

    public static string LoadedLevel() { return Application.loadedLevel + " " + Application.loadedLevelName; }
}
