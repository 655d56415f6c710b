using OrvexEngine;

// On the aim line's object: sends the aim line the first style of the
// selected body type (GameTexts.LineStyleMessage); nothing for a type
// without one.
public class LineStyleSelector : MonoBehaviour
{
    const int DontRequireReceiver = 1;

    // One style per body type; the first of a type counts.
    public LineStyle[] styles;

    void Start()
    {
        Launcher launcher = GameState.launcher;
        if (launcher)
            OnBodyTypeChanged(launcher.CurrentBodyType());
        Launcher.bodyTypeChanged += OnBodyTypeChanged;
    }

    void OnDestroy() { Launcher.bodyTypeChanged -= OnBodyTypeChanged; }

    // Also reached by the body-type message (GameTexts.BodyTypeMessage) that
    // the aim preview overrides send with the previewed body.
    public void OnBodyTypeChanged(OrvexEngine.Object prefab)
    {
        if (styles == null)
            return;
        foreach (LineStyle style in styles)
        {
            if (style != null && style.bodyType == prefab)
            {
                gameObject.SendMessage(GameTexts.LineStyleMessage, style, DontRequireReceiver);
                return;
            }
        }
    }
}
