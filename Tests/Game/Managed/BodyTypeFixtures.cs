// Fixtures of the body type tests: the launcher of the launcher tests with
// three body types, an indicator per type and the body-type button on the
// animated sprite of the clip tests (clips "idle", "walk" and "run").
using OrvexEngine;

public static class BodyTypeScenes
{
    static readonly string[] Letters = { "A", "B", "C" };

    // The button's list holds the first buttonTypes of the launcher's types.
    public static void Make(int buttonTypes)
    {
        Launcher launcher = LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 3, 0.0f, false);
        for (int index = 0; index < Letters.Length; ++index)
        {
            string letter = Letters[index];
            GameObject mark = BenchScene.Make("Mark " + letter);
            Behaviour probe = BenchScene.Make("Probe " + letter).AddComponentOfType(typeof(BodyTypeProbe)) as Behaviour;
            GameObject indicatorObject = BenchScene.MakeInactive("Indicator " + letter);
            BodyTypeIndicator indicator = indicatorObject.AddComponentOfType(typeof(BodyTypeIndicator)) as BodyTypeIndicator;
            indicator.bodyType = launcher.bodyTypes[index];
            indicator.objects = new GameObject[] { mark };
            indicator.behaviours = new Behaviour[] { probe };
            indicatorObject.active = true;
        }
        ClipChecks.MakeSprite();
        ClipChecks.SetClip(2, "run", 1, (int)SpriteClipWrap.Loop, 15.0f, 0);
        GameObject sprite = BenchScene.Find("Clip Sprite");
        BodyTypeButton button = sprite.AddComponentOfType(typeof(BodyTypeButton)) as BodyTypeButton;
        button.bodyTypes = new Component[buttonTypes];
        for (int index = 0; index < buttonTypes; ++index)
            button.bodyTypes[index] = launcher.bodyTypes[index];
    }

    // The button as a touch button: a unit box about its origin on the
    // launcher scene's touch layer with a press relay, so fingers reach it
    // through the router.
    public static void AddRelay()
    {
        GameObject sprite = BenchScene.Find("Clip Sprite");
        sprite.layer = LauncherScenes.TouchLayer;
        BoxCollider box = sprite.AddComponentOfType(typeof(BoxCollider)) as BoxCollider;
        box.size = new Vector3(1.0f, 1.0f, 1.0f);
        box.center = Vector3.Zero;
        sprite.AddComponentOfType(typeof(PressRelay));
    }

    // The press relay's click on the button.
    public static void Click() { BenchScene.Find("Clip Sprite").SendMessage(GameTexts.ClickMessage, null, 0); }

    // "<letter>:<mark a|i>/<probe enabled> ... clip=<name> armed=<bool>"
    public static string State()
    {
        string text = "";
        foreach (string letter in Letters)
        {
            Behaviour probe = BenchScene.Find("Probe " + letter).GetComponent<BodyTypeProbe>();
            text += letter + ":" + (BenchScene.Find("Mark " + letter).active ? "a" : "i") + "/" + BenchText.Of(probe.enabled) + " ";
        }
        string clip = ClipChecks.State();
        return text + "clip=" + clip.Substring(0, clip.IndexOf(' ')) + " armed=" + BenchText.Of(LauncherScenes.Find().armed);
    }
}
