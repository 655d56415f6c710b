// What every fixture of the game bench shares: the journal the tests read,
// scene building in code and the texts the tests compare. Fixture components
// write what they receive to the journal as "<object name>.<what>".
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

public static class Journal
{
    static StringBuilder text = new StringBuilder();

    public static void Add(string entry) { text.Append(entry).Append(' '); }

    // The entries since the last call, separated by spaces.
    public static string Take()
    {
        string taken = text.ToString().TrimEnd();
        text.Length = 0;
        return taken;
    }
}

// Native help the bench gives its fixtures where the engine assembly has no
// setter of its own (GameBench installs these internal calls).
public static class BenchHooks
{
    // Breaks the component's link to its game object, which still lists it:
    // a component of a damaged scene, attached to no game object.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void BreakGameObjectLink(Component component);

    // Makes the collider a trigger or a solid again.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetTrigger(Collider collider, bool trigger);

    // Adds a sphere collider, also to an object that has one: AddComponent
    // takes one collider of a class per object, while scenes loaded from data
    // may hold several.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern SphereCollider AddSphereCollider(GameObject gameObject);

    // Whether the source's sound is playing (the bench's audio runs on the
    // audio kit's null device).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsPlaying(AudioSource source);

    // The one-shots of the clip the source holds (started, not yet
    // released), with the volume scale of the last of them (0 without any).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int CountOneShots(AudioSource source, AudioClip clip, out float volumeScale);

    // The number of live particles of the system alone (its children not
    // counted).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int ParticleCount(ParticleSystem system);

    // The text a GUI text shows (its binding has a setter only).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string TextOf(GUIText label);
    // The name of the texture a GUI texture shows, empty for none (its
    // binding has a setter only).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern string TextureNameOf(GUITexture element);

    // Whether a legacy particle emitter emits.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsEmitting(ParticleEmitter emitter);
    // The live particles of a legacy particle emitter.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int EmitterParticleCount(ParticleEmitter emitter);

    // The camera's projection, which the engine assembly only reads.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetFieldOfView(Camera camera, float degrees);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetOrthographicSize(Camera camera, float size);

    // Collider and body state the engine assembly only writes.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void GetBoxCenter(BoxCollider box, out Vector3 center);
    // The instance ID of the collider's mesh; 0 for none.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int GetMeshColliderMeshID(MeshCollider collider);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool IsMeshColliderConvex(MeshCollider collider);
    // The body's centre of mass in its own space, as the physics holds it.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void GetCenterOfMass(Rigidbody body, out Vector3 center);
    // Whether gravity pulls the body (the engine assembly does not show it).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern bool UsesGravity(Rigidbody body);
    // The renderer's material slots, which the engine assembly only reads:
    // one slot per entry, none for a null entry.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetSharedMaterials(Renderer renderer, Material[] materials);

    // A material's values as its draws read them, which the engine assembly
    // only writes (0, clear or (0, 0) when the material has none).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float GetMaterialFloat(Material material, string name);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void GetMaterialColor(Material material, string name, out Color color);
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void GetMaterialTextureScale(Material material, string name, out Vector2 scale);

    // The animation's default clip, which the engine assembly only reads;
    // set on an animation that already woke, it starts nothing.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void SetDefaultClip(Animation animation, AnimationClip clip);

    // The speed of the animation's state of that name, which the engine
    // assembly only writes (0 without such a state).
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern float GetStateSpeed(Animation animation, string name);

    // What the line renderer's script calls left it: its start and end
    // widths, its two colours (stored as bytes), its points.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void GetLineWidths(LineRenderer line, out Vector2 widths);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void GetLineColors(LineRenderer line, out Color32 start, out Color32 end);

    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int GetLinePointCount(LineRenderer line);

    // The point of the index; zero outside the line.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern void GetLinePoint(LineRenderer line, int index, out Vector3 point);
}

// Scenes built in code. Objects made here are remembered, so that one row of
// a test's table can clear what it made (Clear, then one frame).
public static class BenchScene
{
    static List<GameObject> made = new List<GameObject>();

    public static GameObject Make(string name)
    {
        GameObject gameObject = new GameObject(name);
        made.Add(gameObject);
        return gameObject;
    }

    // An inactive object: components added to it wake when it is activated, so
    // their fields can be set first, as a scene's data would set them.
    public static GameObject MakeInactive(string name)
    {
        GameObject gameObject = Make(name);
        gameObject.active = false;
        return gameObject;
    }

    public static GameObject MakeChild(string name, GameObject parent)
    {
        GameObject child = Make(name);
        child.transform.parent = parent.transform;
        return child;
    }

    // A camera at the point looking along +z. The first camera made with main
    // carries the main-camera tag.
    public static Camera MakeCamera(string name, Vector3 position, float depth, bool main)
    {
        GameObject gameObject = MakeInactive(name);
        gameObject.transform.Position = position;
        Camera camera = gameObject.AddComponentOfType(typeof(Camera)) as Camera;
        if (main)
            gameObject.tag = "MainCamera";
        gameObject.active = true;
        return camera;
    }

    // A unit box collider at the point on the layer.
    public static GameObject MakeBox(string name, Vector3 position, int layer)
    {
        GameObject box = Make(name);
        box.layer = layer;
        box.transform.Position = position;
        box.AddComponentOfType(typeof(BoxCollider));
        return box;
    }

    // Destroys (at the end of the frame) every object made here that still
    // exists.
    public static void Clear()
    {
        foreach (GameObject gameObject in made)
        {
            if (gameObject)
                OrvexEngine.Object.Destroy(gameObject);
        }
        made.Clear();
    }

    // The live object of the name made here, active or not; none when there
    // is none.
    public static GameObject Find(string name)
    {
        foreach (GameObject gameObject in made)
        {
            if (gameObject && gameObject.name == name)
                return gameObject;
        }
        return null;
    }

    public static void Destroy(string name)
    {
        GameObject gameObject = Find(name);
        if (gameObject)
            OrvexEngine.Object.Destroy(gameObject);
    }

    // "active" or "inactive" for a live object made here, else "missing".
    public static string Active(string name)
    {
        GameObject gameObject = Find(name);
        if (!gameObject)
            return "missing";
        return gameObject.active ? "active" : "inactive";
    }
}

// Texts the tests compare: floats in the invariant culture's round-trip form.
public static class BenchText
{
    public static string Of(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

    public static string Of(Vector3 value) { return "(" + Of(value.x) + ", " + Of(value.y) + ", " + Of(value.z) + ")"; }

    public static string Of(bool value) { return value ? "true" : "false"; }
}

// Entries for the tests of the bench's log guard.
public static class BenchLog
{
    public static void Error(string text) { Debug.WriteError(text); }

    public static void Line(string text) { Debug.Write(text); }

    public static void Raise(string text) { throw new System.InvalidOperationException(text); }
}
