using OrvexEngine;

// Takes the aim line over while enabled: the line then previews a throw of
// bodyKey from the launcher towards the target object, shown while armed is
// set, and the aim line's object is told the previewed body type. Disabling
// gives the line back to the level's launcher, unless another source has
// taken it over in the meantime.
public class AimPreviewOverride : MonoBehaviour, LaunchPreview
{
    // SendMessage option: no receiver required.
    const int DontRequireReceiver = 1;

    // Reported as the previewed body and sent to the aim line's object.
    public OrvexEngine.Object bodyKey;
    // The aim line to take over.
    public AimLine aimLine;
    // The preview aims at this object's position.
    public GameObject target;
    // Reported as the preview's armed flag; the scene sets it.
    public bool armed;

    void OnEnable() { TakeOver(); }

    void OnDisable() { GiveBack(); }

    // Makes this the aim line's preview source and sends the body-type
    // message with bodyKey to the aim line's object.
    public void TakeOver()
    {
        if (!aimLine)
            return;
        aimLine.preview = this;
        aimLine.SendMessage(GameTexts.BodyTypeMessage, bodyKey, DontRequireReceiver);
    }

    // Hands the aim line back to the level's launcher when this is still its
    // source, and sends the launcher's selected body type to the aim line's
    // object. Nothing without the aim line or the launcher.
    public void GiveBack()
    {
        Launcher launcher = GameState.launcher;
        if (!aimLine || !launcher || !object.ReferenceEquals(aimLine.preview, this))
            return;
        aimLine.preview = launcher;
        Component selected = launcher.CurrentBodyType();
        if (selected)
            aimLine.SendMessage(GameTexts.BodyTypeMessage, selected, DontRequireReceiver);
    }

    // A throw of bodyKey towards the target at the launcher's speed for that
    // distance; a zero velocity without the launcher or the target.
    public LaunchPreviewInfo GetPreview()
    {
        Launcher launcher = GameState.launcher;
        Vector3 velocity = launcher && target ? launcher.VelocityToward(target.transform.Position) : Vector3.Zero;
        return new LaunchPreviewInfo(bodyKey, velocity, armed);
    }
}
