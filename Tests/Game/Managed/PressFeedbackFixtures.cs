// Fixtures of the press-feedback tests: an object "Feedback" with a press
// highlight (its child "Highlight") and a press look over a sprite with
// "normal" and "pressed" clips; a press look alone; and an object "Player"
// whose real-time animation player has the states "normal" (the "sway"
// clip) and "pressed" (the "bob" clip). The router's messages are broadcast
// to them as the router does.
using OrvexEngine;

public static class PressFeedbackScenes
{
    static AnimationClip Clip(string name)
    {
        return Resources.LoadAll("effects/clips/" + name, typeof(AnimationClip))[0] as AnimationClip;
    }

    public static void MakeFeedback()
    {
        ShapeSet set = BenchSprites.MakeSet("Feedback Set", BenchSprites.Quad("look", 0.0f, 0.0f, 1.0f, 1.0f, BenchSprites.PanelTexels));
        AnimatedShapeMesh sprite = BenchSprites.MakeLookSprite("Feedback", set, PressLook.NormalLook, PressLook.PressedLook);
        GameObject highlight = BenchScene.MakeChild("Highlight", sprite.gameObject);
        sprite.gameObject.AddComponentOfType<PressHighlight>().highlight = highlight;
        sprite.gameObject.AddComponentOfType<PressLook>();
        BenchSprites.Wake(sprite);
        highlight.active = false;
    }

    // A press look on an object without sprite or animation.
    public static void MakeBareLook() { BenchScene.Make("Bare").AddComponentOfType<PressLook>(); }

    // A press look on an object "Animated" whose animation has the states
    // "normal" and "pressed" and no sprite.
    public static void MakeAnimatedLook()
    {
        GameObject animated = BenchScene.MakeInactive("Animated");
        Animation animation = animated.AddComponentOfType<Animation>();
        animation.AddClip(Clip("sway"), PressLook.NormalLook);
        animation.AddClip(Clip("bob"), PressLook.PressedLook);
        animated.AddComponentOfType<PressLook>();
        animated.active = true;
    }

    // "normal=<enabled>/<weight> pressed=..." of the object's animation,
    // weights to 2 decimals.
    public static string AnimationLook(string objectName)
    {
        Animation animation = BenchScene.Find(objectName).GetComponent<Animation>();
        string text = "";
        foreach (string name in new string[] { PressLook.NormalLook, PressLook.PressedLook })
        {
            AnimationState state = animation[name];
            text += (text.Length > 0 ? " " : "") + name + "=" + (state.enabled ? "on" : "off") + "/" + state.weight.ToString("0.##");
        }
        return text;
    }

    public static void MakePlayer()
    {
        GameObject player = BenchScene.MakeInactive("Player");
        Animation animation = player.AddComponentOfType<Animation>();
        animation.AddClip(Clip("sway"), PressLook.NormalLook);
        animation.AddClip(Clip("bob"), PressLook.PressedLook);
        player.AddComponentOfType<UnscaledAnimationPlayer>();
        player.active = true;
    }

    public static void Broadcast(string objectName, string message) { BenchScene.Find(objectName).BroadcastMessage(message, null, 1); }

    public static void ShowPressedFor(float seconds) { BenchScene.Find("Feedback").GetComponent<PressLook>().ShowPressedFor(seconds); }

    public static bool RevertPending(string objectName, string component)
    {
        return (BenchScene.Find(objectName).GetComponentByName(component) as MonoBehaviour).IsInvoking(GameTexts.RevertMessage);
    }

    // "<highlight active|inactive> <sprite clip>".
    public static string FeedbackState()
    {
        GameObject feedback = BenchScene.Find("Feedback");
        SpriteClip clip = feedback.GetComponent<AnimatedShapeMesh>().CurrentClip;
        return BenchScene.Active("Highlight") + " " + (clip != null ? clip.name : "none");
    }

    public static float SmoothDelta() { return Time.smoothDeltaTime; }

    public static void SetTimeScale(float scale) { Time.timeScale = scale; }

    // "<current state> normal=<enabled>/<weight>/<time> pressed=... z=<rotation z>":
    // weights and times to 3 decimals.
    public static string PlayerState()
    {
        GameObject player = BenchScene.Find("Player");
        UnscaledAnimationPlayer unscaled = player.GetComponent<UnscaledAnimationPlayer>();
        Animation animation = player.GetComponent<Animation>();
        string text = "none";
        foreach (string name in new string[] { PressLook.NormalLook, PressLook.PressedLook })
            if (unscaled.currentState != null && animation[name] == unscaled.currentState)
                text = name;
        foreach (string name in new string[] { PressLook.NormalLook, PressLook.PressedLook })
        {
            AnimationState state = animation[name];
            text += " " + name + "=" + (state.enabled ? "on" : "off") + "/" + state.weight.ToString("0.###") + "/" +
                    state.time.ToString("0.###");
        }
        return text + " z=" + player.transform.Rotation.z.ToString("0.###");
    }

    // Starts the real-time invoke of the switch-back for the seconds, as Play
    // does.
    public static void RealtimeRevert(float seconds)
    {
        UnscaledAnimationPlayer unscaled = BenchScene.Find("Player").GetComponent<UnscaledAnimationPlayer>();
        unscaled.StartCoroutine(unscaled.RealtimeInvoke(GameTexts.RevertMessage, seconds));
    }

    public static void PlayState(string name) { BenchScene.Find("Player").GetComponent<UnscaledAnimationPlayer>().PlayState(name); }

    public static void CancelRevert(string objectName)
    {
        BenchScene.Find(objectName).GetComponent<UnscaledAnimationPlayer>().CancelInvoke(GameTexts.RevertMessage);
    }
}
