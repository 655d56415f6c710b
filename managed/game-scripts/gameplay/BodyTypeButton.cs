using OrvexEngine;

// Shows the launcher's selected body type as a clip of its animated sprite
// (the clip's index is the type's index in bodyTypes) and selects the next
// type when pressed.
public class BodyTypeButton : MonoBehaviour
{
    // The launcher's body types in the order of frameView's clips.
    public Component[] bodyTypes;
    // The animated sprite on its own object (found when it wakes).
    public AnimatedShapeMesh frameView;

    void Awake() { frameView = GetComponent<AnimatedShapeMesh>(); }

    void Start() { ShowCurrent(); }

    // Plays the clip of the selected type; a type missing from bodyTypes
    // leaves the clip as it is.
    public void ShowCurrent()
    {
        Launcher launcher = GameState.launcher;
        if (!launcher || bodyTypes == null)
            return;
        Component selected = launcher.CurrentBodyType();
        for (int index = 0; index < bodyTypes.Length; ++index)
        {
            if (bodyTypes[index] == selected)
            {
                if (frameView)
                    frameView.Play(index);
                return;
            }
        }
    }

    public void CycleType()
    {
        Launcher launcher = GameState.launcher;
        if (!launcher)
            return;
        launcher.NextBodyType();
        ShowCurrent();
    }

    public void Press() { CycleType(); }

    // The press relay's click (GameTexts.ClickMessage): the input axes are
    // reset too, so that the launcher does not take the same press.
    public void OnPressClick()
    {
        Press();
        ButtonInput.ResetAxes();
    }
}
