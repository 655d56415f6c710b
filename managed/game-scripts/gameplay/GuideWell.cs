using OrvexEngine;

// A force well that steers bodies towards a target object: when its velocity
// change points within pullAngleLimit of the axis from the well to the
// target, the change is turned onto that axis (keeping its size), and a body
// that moreover flies back along the axis (within reverseAngleLimit) loses
// part of its sideways velocity. Angles are in degrees, 0 to 180; a NaN angle
// counts as past its limit.
public class GuideWell : ForceWell
{
    const string PullLabel = "Guide well: pull angle ";
    const string ChangeLabel = ", change ";
    const string AxisLabel = ", target axis ";
    const string ReverseLabel = "Guide well: reverse angle ";
    const string VelocityLabel = "Guide well: side damped, velocity ";
    const string AlongLabel = ", along the axis ";
    const string SideLabel = ", sideways ";

    // The object bodies are steered towards; the scene sets it. Without it
    // the well acts as a plain force well.
    public GameObject guideTarget;
    // Largest angle between the change and the target axis that steers.
    public float pullAngleLimit = 15.0f;
    // Largest angle between the reversed velocity and the target axis that
    // damps the sideways velocity.
    public float reverseAngleLimit = 30.0f;
    // Fraction of the sideways velocity removed per second.
    public float sideDamping = 1.0f;
    // Log lines for every application: one always, up to two more when it
    // steers.
    public bool logSteering;

    bool missingTargetReported;

    public override void ComputeVelocityChange(Vector3 position, float charge, ref Vector3 velocity, ref Vector3 change)
    {
        base.ComputeVelocityChange(position, charge, ref velocity, ref change);
        if (!guideTarget)
        {
            ReportMissingTarget();
            return;
        }
        Vector3 axis = guideTarget.transform.Position - transform.Position;
        float pullAngle = Vector3.AngleBetween(change, axis);
        if (logSteering)
            Debug.Write(PullLabel + pullAngle + ChangeLabel + change + AxisLabel + axis);
        if (!(pullAngle <= pullAngleLimit))
            return;
        float reverseAngle = Vector3.AngleBetween(-velocity, axis);
        if (logSteering)
            Debug.Write(ReverseLabel + reverseAngle);
        if (reverseAngle <= reverseAngleLimit)
        {
            Vector3 along = Vector3.ProjectOnto(velocity, axis);
            Vector3 side = velocity - along;
            Vector3 before = velocity;
            velocity = velocity - side * sideDamping * Time.fixedDeltaTime;
            if (logSteering)
                Debug.Write(VelocityLabel + before + AlongLabel + along + SideLabel + side);
        }
        change = axis.Normalized * change.Length;
    }

    // A fault of the scene, reported once per well: the well acts every
    // physics step and every aimed frame.
    void ReportMissingTarget()
    {
        if (missingTargetReported)
            return;
        missingTargetReported = true;
        Debug.WriteError("The guide well " + name + " has no guide target; it acts as a plain force well.");
    }
}
