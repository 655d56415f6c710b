using OrvexEngine;

// One force well as a prediction of the aim line sees it: its range and
// centre read once when the prediction starts, and whether the predicted path
// was inside it at the previous step.
public class AimFieldSample
{
    public ForceWell field;
    // World units: the well's OuterRadius.
    public float radius;
    // The well's world position when the prediction started.
    public Vector3 centre;
    // The path was inside the range (grown by the body's radius) at the
    // previous step; a well acts only from the second step inside on.
    public bool inside;
}
