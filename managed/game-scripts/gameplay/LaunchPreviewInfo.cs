using OrvexEngine;

// One answer of a preview source (LaunchPreview). A value type: asking every
// frame makes no garbage.
public struct LaunchPreviewInfo
{
    // The body prefab that would be thrown; none when there is none.
    public OrvexEngine.Object body;
    // Its launch velocity, world units per second.
    public Vector3 velocity;
    // A throw is being aimed: the aim line shows only while this is set.
    public bool armed;

    public LaunchPreviewInfo(OrvexEngine.Object body, Vector3 velocity, bool armed)
    {
        this.body = body;
        this.velocity = velocity;
        this.armed = armed;
    }
}
