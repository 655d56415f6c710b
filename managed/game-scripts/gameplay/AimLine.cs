using System.Collections.Generic;
using OrvexEngine;

// Shows where a throw will go while the launcher on the parent object is
// armed: the flight of the body about to be thrown is predicted fixed step by
// fixed step through every force well tagged as a well, and drawn with this
// object's line renderer, wider and more opaque the faster the throw, its
// texture sliding along the line. The prediction does what the physics does
// to a thrown body: a well acts from the second step the body is in its
// range on (a trigger reports the stay from the step after the entry), by
// the well's own virtual ComputeVelocityChange, and the body's linear drag
// damps the velocity by (1 - drag × step) after each step. A well's
// velocityScale is not part of the prediction. Wells in the path hear the
// well contact message at every predicted step inside them.
//
// The prediction starts at this object's position (under the launcher) and
// makes no garbage once its lists have grown to the level's wells.
public class AimLine : MonoBehaviour
{
    const int MaxPoints = 32;
    const int FieldCapacity = 10;
    const float MinOpacity = 0.4f;
    const float MaxOpacity = 1.0f;
    // BroadcastMessage option: no receiver required.
    const int DontRequireReceiver = 1;

    // The launcher of the parent object, found when the line wakes.
    public Launcher launcher;
    // Where the preview comes from: the launcher from the start on; an
    // AimPreviewOverride may take its place and give it back.
    public LaunchPreview preview;
    // The wells of the current prediction.
    public List<ForceWell> fields = new List<ForceWell>(FieldCapacity);
    // The predicted path, world positions; the first pointCount are used.
    public Vector3[] points = new Vector3[MaxPoints];
    // This object's line renderer, found at start.
    public LineRenderer line;
    // The line's colours; the line-style selector sends the one of the
    // selected body type (SetLineStyle).
    public LineStyle lineStyle;
    public AimSimulation simulation = new AimSimulation();
    // Predicted points per unit of launch speed.
    public float pointsPerSpeed = 3.0f;
    // World units of start width per unit of launch speed.
    public float widthPerSpeed = 0.1f;
    // World units: the end width, and the start width at speed 0.
    public float baseWidth = 0.1f;
    // The texture slides by scrollRate × scrollScale × speed per second.
    public float scrollRate = 0.5f;
    public float scrollScale = 1.0f;
    // Points of the current prediction, 1 to 32.
    public int pointCount;
    // Launch velocity of the current prediction.
    public Vector3 launchVelocity;
    // The launcher's lower speed bound, copied at start.
    public float minSpeed;
    // 1 / (upper bound - lower bound) of the launcher's speeds, from start
    // on; infinite for equal bounds, 0 without a launcher.
    public float speedRangeInverse;

    void Awake()
    {
        Transform parent = transform.parent;
        if (parent)
            launcher = parent.gameObject.GetComponent(typeof(Launcher)) as Launcher;
    }

    // Without a launcher on the parent, or with one that the parent lists
    // but that is attached to no game object (faults of the scene; such a
    // launcher raises at every use of its transform), the aim line says so
    // once, here, and shows no aim from then on.
    void Start()
    {
        line = GetComponent(typeof(LineRenderer)) as LineRenderer;
        if (launcher && !launcher.gameObject)
        {
            Debug.WriteError("The aim line " + name +
                             " has a launcher on its parent that is attached to no game object; it shows no aim.");
            launcher = null;
            return;
        }
        preview = launcher;
        if (!launcher)
        {
            Debug.WriteError("The aim line " + name + " has no launcher on its parent; it shows no aim.");
            return;
        }
        minSpeed = launcher.minSpeed;
        speedRangeInverse = (float)(1.0 / ((double)launcher.maxSpeed - launcher.minSpeed));
    }

    // As the late update: the launcher's state of the frame (its press and
    // release come from the touch router's update) is final. Without the
    // launcher there is no aim; without a preview source nothing is shown.
    void LateUpdate()
    {
        if (!launcher || !(preview as OrvexEngine.Object))
            return;
        LaunchPreviewInfo record = preview.GetPreview();
        if (!record.armed)
        {
            if (line)
                line.enabled = false;
            return;
        }
        Predict(record);
        if (!line)
            return;
        line.enabled = true;
        Material material = line.material;
        if (material)
        {
            float shift = (float)(-(double)scrollRate * Time.deltaTime * scrollScale * launchVelocity.Length);
            material.mainTextureOffset = material.mainTextureOffset + new Vector2(shift, 0.0f);
        }
        DrawLine(line);
    }

    // Takes the style (the line-style message, GameTexts.LineStyleMessage).
    public void SetLineStyle(LineStyle style) { lineStyle = style; }

    // Draws the current prediction into the target: opacity from 0.4 at the
    // launcher's lower speed bound to 1 at its upper one, the start width
    // growing with the speed, the style's colours with that opacity, the
    // points; the target's texture takes this line's offset, so a copy of the
    // aim scrolls with it.
    public void DrawLine(LineRenderer target)
    {
        if (!target)
            return;
        float speed = launchVelocity.Length;
        float opacity = ScalarMath.Clamp((float)(((double)speed - minSpeed) * speedRangeInverse), MinOpacity,
                                         MaxOpacity);
        float width = (float)((double)speed * widthPerSpeed + baseWidth);
        if (lineStyle != null)
        {
            Color start = lineStyle.startColor;
            Color end = lineStyle.endColor;
            start.a = opacity;
            end.a = opacity;
            target.SetColors(start, end);
        }
        target.SetWidth(width, baseWidth);
        target.SetVertexCount(pointCount);
        for (int index = 0; index < pointCount; ++index)
            target.SetPosition(index, points[index]);
        if (!line)
            return;
        Material own = line.material;
        Material other = target.material;
        if (own && other)
            other.mainTextureOffset = own.mainTextureOffset;
    }

    // Predicts the flight of the record's body at its velocity (what every
    // aimed frame does before it draws). A record without a body leaves the
    // previous prediction as it is.
    public void Predict(LaunchPreviewInfo record)
    {
        if (!record.body)
            return;
        CollectFields();
        launchVelocity = record.velocity;
        pointCount = PointCountFor(launchVelocity);
        Simulate(record.body, launchVelocity, pointCount);
    }

    // The enabled wells that carry the well tag, in the registry's order.
    void CollectFields()
    {
        fields.Clear();
        foreach (ForceWell field in ForceWell.registry)
        {
            if (field && field.gameObject.CompareTag(GameTexts.WellTag))
                fields.Add(field);
        }
    }

    // pointsPerSpeed points per unit of speed, at least 1 and at most 32.
    int PointCountFor(Vector3 velocity)
    {
        return ScalarMath.Clamp(ScalarMath.FloorToInteger(velocity.Length * pointsPerSpeed), 1, MaxPoints);
    }

    // Fills points[0 .. count - 1]: this object's position, then one point
    // per fixed step of the body (given as a prefab or one of its
    // components) thrown at the velocity.
    void Simulate(OrvexEngine.Object body, Vector3 velocity, int count)
    {
        GameObject bodyObject = GameObjectOf(body);
        ForceWell ownWell = bodyObject ? bodyObject.GetComponent(typeof(ForceWell)) as ForceWell : null;
        simulation.body = ownWell;
        simulation.charge = ownWell ? ownWell.strengthAtOuter : 0.0f;
        simulation.radius = ownWell ? ownWell.OuterRadius : 0.0f;

        int fieldCount = fields.Count;
        ResizeSamples(simulation, fieldCount);
        List<AimFieldSample> samples = simulation.samples;
        for (int index = 0; index < fieldCount; ++index)
        {
            AimFieldSample sample = samples[index];
            ForceWell field = fields[index];
            sample.field = field;
            sample.radius = field.OuterRadius;
            sample.centre = field.transform.Position;
            sample.inside = false;
        }

        // The prefab lies outside the physics world: its rigid body answers
        // the drag it stores.
        Rigidbody rigidbody = bodyObject ? bodyObject.rigidbody : null;
        float drag = rigidbody ? rigidbody.drag : 0.0f;
        float step = Time.fixedDeltaTime;
        float damping = (float)(1.0 - (double)drag * step);

        Vector3 position = transform.Position;
        points[0] = position;
        for (int index = 1; index < count; ++index)
        {
            ApplyFields(simulation, position, ref velocity);
            position = position + velocity * step;
            velocity = velocity * damping;
            points[index] = position;
        }
    }

    // One sample per field: extra samples go, missing ones are made.
    static void ResizeSamples(AimSimulation simulation, int count)
    {
        List<AimFieldSample> samples = simulation.samples;
        if (samples.Count > count)
            samples.RemoveRange(count, samples.Count - count);
        while (samples.Count < count)
            samples.Add(new AimFieldSample());
    }

    // One step of the wells on the predicted body at the position: each well
    // whose range (grown by the body's radius) holds the position hears the
    // contact message; one the path was already inside at the previous step
    // changes the velocity by its ComputeVelocityChange times the step, as
    // the physics applies the change that ApplyTo adds as an acceleration.
    void ApplyFields(AimSimulation simulation, Vector3 position, ref Vector3 velocity)
    {
        float step = Time.fixedDeltaTime;
        List<AimFieldSample> samples = simulation.samples;
        for (int index = 0; index < samples.Count; ++index)
        {
            AimFieldSample sample = samples[index];
            float reach = sample.radius + simulation.radius;
            Vector3 offset = sample.centre - position;
            if (reach * reach < offset.LengthSquared || !sample.field)
            {
                sample.inside = false;
                continue;
            }
            sample.field.BroadcastMessage(GameTexts.WellContactMessage, DontRequireReceiver);
            if (!sample.inside)
            {
                sample.inside = true;
                continue;
            }
            Vector3 change = Vector3.Zero;
            sample.field.ComputeVelocityChange(position, simulation.charge, ref velocity, ref change);
            velocity = velocity + change * step;
        }
    }

    static GameObject GameObjectOf(OrvexEngine.Object body)
    {
        Component component = body as Component;
        if (component)
            return component.gameObject;
        return body as GameObject;
    }
}
