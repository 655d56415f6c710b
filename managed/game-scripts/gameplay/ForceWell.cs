using System.Collections.Generic;
using OrvexEngine;

// A force well: a sphere whose range (a trigger sphere collider) pushes or
// pulls the thrown bodies inside it once per fixed step, in the x-y plane. A
// thrown body carries a well of its own, whose strengthAtOuter is the body's
// charge (only its sign counts): a well of positive strength pushes positive
// and zero charges away and pulls negative ones in. Bodies hand themselves to
// the well through their WellReceiver; the aim line runs the same virtual
// operations to predict a flight, so a derived well changes both alike.
//
// The strength falls or rises linearly between the inner radius (the solid
// core) and the outer radius (the range) and goes on linearly beyond both:
// nothing clamps it. The scene must make the outer radius larger than the
// inner one; equal radii make the strength infinite or NaN.
public class ForceWell : MonoBehaviour
{
    // Rigidbody.AddForce mode: the value is an acceleration applied over the
    // next physics step.
    const int AccelerationForceMode = 5;
    // A well without a solid core counts half its x scale as its inner radius.
    const float InnerRadiusPerScale = 0.5f;

    // The first sphere collider of the object whose trigger flag is off: the
    // well's solid core. Found at start when unset.
    public SphereCollider solidCollider;
    // The object's first sphere collider: its radius times the x scale is the
    // outer edge of the range. Found at start when unset.
    public SphereCollider rangeTrigger;
    // Strength at the outer radius; for a body's own well, the body's charge.
    public float strengthAtOuter = 700.0f;
    // Strength at the inner radius.
    public float strengthAtInner = 500.0f;
    // Factor on a body's velocity each time the well acts on it.
    public float velocityScale = 1.0f;

    // Every enabled well of the loaded scenes, in the order they were enabled.
    public static List<ForceWell> registry = new List<ForceWell>();

    void OnEnable() { registry.Add(this); }

    void OnDisable()
    {
        // By reference: two destroyed wells compare equal as engine objects.
        for (int index = 0; index < registry.Count; ++index)
        {
            if (object.ReferenceEquals(registry[index], this))
            {
                registry.RemoveAt(index);
                return;
            }
        }
    }

    void Start() { FindColliders(); }

    // Fills the collider fields the scene left unset: the range is the first
    // sphere collider, the solid core the first one that is not a trigger
    // (none when every sphere is a trigger). A derived well's own Start calls
    // this first.
    protected void FindColliders()
    {
        if (rangeTrigger && solidCollider)
            return;
        Component[] spheres = gameObject.ComponentsOfType(typeof(SphereCollider));
        if (!rangeTrigger && spheres.Length > 0)
            rangeTrigger = spheres[0] as SphereCollider;
        if (solidCollider)
            return;
        foreach (Component sphere in spheres)
        {
            SphereCollider collider = sphere as SphereCollider;
            if (collider && !collider.isTrigger)
            {
                solidCollider = collider;
                return;
            }
        }
    }

    // The change of a body's velocity over one fixed step, for a body at
    // position with the charge: the acceleration times the fixed step. The
    // base well leaves velocity as it is; a derived well may change it (the
    // caller writes it back before adding change).
    public virtual void ComputeVelocityChange(Vector3 position, float charge, ref Vector3 velocity, ref Vector3 change)
    {
        change = SignedAcceleration(position, charge) * Time.fixedDeltaTime;
    }

    // The unit vector in the x-y plane from position towards the well; zero
    // at the well's centre (and straight above or below it).
    public virtual Vector3 DirectionTo(Vector3 position)
    {
        Vector3 offset = transform.Position - position;
        offset.z = 0.0f;
        return offset.Normalized;
    }

    // The acceleration on a charge at position: towards the well for a
    // positive signed strength, away from it for a negative one.
    public virtual Vector3 SignedAcceleration(Vector3 position, float charge)
    {
        return DirectionTo(position) * SignedStrength(position, charge, this);
    }

    // World units: the range sphere's radius times the x of the local scale;
    // 0 without a range.
    public float OuterRadius
    {
        get { return rangeTrigger ? rangeTrigger.radius * transform.LocalScale.x : 0.0f; }
    }

    // World units: the solid core's radius as stored (unscaled), else half
    // the x of the local scale.
    public float InnerRadius
    {
        get { return solidCollider ? solidCollider.radius : transform.LocalScale.x * InnerRadiusPerScale; }
    }

    // The strength at a distance from the centre, linear through the inner
    // and outer strengths, extrapolated outside the two radii.
    public float StrengthAt(float distance)
    {
        float inner = InnerRadius;
        return strengthAtInner + (distance - inner) / (OuterRadius - inner) * (strengthAtOuter - strengthAtInner);
    }

    // The well's strength at position as felt by the charge: its size, made
    // negative (a push) when the charge's sign (zero counting as positive)
    // and the raw strength agree. 0 without a well.
    public static float SignedStrength(Vector3 position, float charge, ForceWell well)
    {
        if (!well)
            return 0.0f;
        float strength = well.StrengthAt((well.transform.Position - position).Length);
        float size = ScalarMath.Absolute(strength);
        return ScalarMath.SignOf(charge) * strength > 0.0f ? -size : size;
    }

    // Acts on a body for one fixed step, the body given as its own well (its
    // charge) on its rigid body: the velocity scaled and written back first,
    // then the change added as an acceleration, which the next physics step
    // applies. Nothing without a body or a rigid body.
    public void ApplyTo(ForceWell body)
    {
        if (!body)
            return;
        Rigidbody rigidbody = body.rigidbody;
        if (!rigidbody)
            return;
        Vector3 velocity = rigidbody.velocity;
        Vector3 change = Vector3.Zero;
        ComputeVelocityChange(body.transform.Position, body.strengthAtOuter, ref velocity, ref change);
        rigidbody.velocity = velocity * velocityScale;
        rigidbody.AddForce(change, AccelerationForceMode);
    }

    // For a body's own well: a positive charge.
    public bool HasPositiveStrength() { return strengthAtOuter > 0.0f; }
}
