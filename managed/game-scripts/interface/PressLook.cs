using OrvexEngine;

// Shows a pressed look while a finger rests on the button: the sprite's
// pressed clip, else a cross-fade of the object's animation to the pressed
// state; the switch-back to the normal look follows about three frames after
// the last press or hold message (game time: the smoothed frame time).
public class PressLook : MonoBehaviour
{
    // The look names: sprite clips or animation states.
    public const string NormalLook = "normal";
    public const string PressedLook = "pressed";
    // Revert runs after this many smoothed frame times without a message.
    const float RevertFrames = 3.0f;
    // Seconds of the animation's cross-fade.
    const float FadeSeconds = 0.1f;
    // Animation.CrossFade mode: every other state stops.
    const int StopAll = 4;

    // The object's sprite, found when it wakes.
    public AnimatedShapeMesh sprite;
    public string normalName = NormalLook;
    public string pressedName = PressedLook;

    void Awake() { sprite = GetComponent<AnimatedShapeMesh>(); }

    void OnFingerPress() { Poke(); }
    void OnFingerHold() { Poke(); }
    // The in-level bar's selector message.
    void OnSelectorValue(float seconds) { ShowPressedFor(seconds); }

    public void Poke()
    {
        ShowLook(pressedName);
        ScheduleRevert(RevertFrames * Time.smoothDeltaTime);
    }

    public void ShowPressedFor(float seconds)
    {
        Poke();
        ScheduleRevert(seconds);
    }

    public void Revert() { ShowLook(normalName); }

    void ShowLook(string look)
    {
        if (sprite)
        {
            sprite.Play(look);
            return;
        }
        Animation states = animation;
        if (states)
            states.CrossFade(look, FadeSeconds, StopAll);
    }

    void ScheduleRevert(float seconds)
    {
        CancelInvoke();
        Invoke(GameTexts.RevertMessage, seconds);
    }
}
