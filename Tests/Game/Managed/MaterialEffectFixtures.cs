// Fixtures of the material effect tests: effect components on objects drawn
// with the bench data's effect material (its "Game/Effect Sprite" shader),
// and what they left on the renderers' own materials.
using OrvexEngine;

// One frame's state of an oscillator: its fields and the value its material
// holds.
public struct OscillatorState
{
    public float value;
    public int rising;
    public float speed;
    public float written;
}

public static class EffectScenes
{
    const string EffectMaterialPath = "effects/effect material";
    const string MeshRendererClass = "MeshRenderer";

    // The bench data's effect material, shared.
    public static Material Shared()
    {
        return Resources.LoadAll(EffectMaterialPath, typeof(Material))[0] as Material;
    }

    // An object drawn with the shared effect material in each of its slots.
    public static GameObject Drawn(string name, int slots)
    {
        GameObject drawn = BenchScene.Make(name);
        Renderer renderer = drawn.AddComponent(MeshRendererClass) as Renderer;
        Material[] materials = new Material[slots];
        for (int index = 0; index < slots; ++index)
            materials[index] = Shared();
        BenchHooks.SetSharedMaterials(renderer, materials);
        return drawn;
    }

    // The effect of the type on a drawn object of one slot; it starts in the
    // next frame.
    public static T Make<T>(string name) where T : MonoBehaviour
    {
        return Drawn(name, 1).AddComponentOfType(typeof(T)) as T;
    }

    public static T Find<T>(string name) where T : Component { return BenchScene.Find(name).GetComponent<T>(); }

    // The material in the slot of the object's renderer, as it draws now.
    public static Material Slot(string name, int slot)
    {
        return BenchScene.Find(name).renderer.sharedMaterials[slot];
    }
}

public static class EffectChecks
{
    // The names of the effect shader's properties the effects animate.
    public static string TextureProperty() { return GameTexts.EffectTextureProperty; }

    public static string ValueProperty() { return GameTexts.EffectValueProperty; }

    public static string TintProperty() { return GameTexts.EffectTintProperty; }

    public static Material SharedMaterial() { return EffectScenes.Shared(); }

    // "offset=(u, v) scale=(x, y)" of the texture of the slot's material.
    public static string TextureOf(string name, int slot)
    {
        Material material = EffectScenes.Slot(name, slot);
        Vector2 offset = material.GetTextureOffset(GameTexts.EffectTextureProperty);
        Vector2 scale;
        BenchHooks.GetMaterialTextureScale(material, GameTexts.EffectTextureProperty, out scale);
        return "offset=" + Pair(offset) + " scale=" + Pair(scale);
    }

    static string Pair(Vector2 value) { return "(" + BenchText.Of(value.x) + ", " + BenchText.Of(value.y) + ")"; }

    // The effect value of the object's own material.
    public static float ValueOf(string name)
    {
        return BenchHooks.GetMaterialFloat(EffectScenes.Slot(name, 0), GameTexts.EffectValueProperty);
    }

    // The shared material is never changed: "value=<value> offset=(u, v)".
    public static string SharedState()
    {
        Material shared = EffectScenes.Shared();
        Vector2 offset = shared.GetTextureOffset(GameTexts.EffectTextureProperty);
        return "value=" + BenchText.Of(BenchHooks.GetMaterialFloat(shared, GameTexts.EffectValueProperty)) +
               " offset=" + Pair(offset);
    }

    public static void MakeFlipbook(string name, int columns, int rows, float framesPerSecond)
    {
        TextureFlipbook flipbook = EffectScenes.Make<TextureFlipbook>(name);
        flipbook.columns = columns;
        flipbook.rows = rows;
        flipbook.framesPerSecond = framesPerSecond;
    }

    public static float GameTime() { return Time.time; }

    // A ramp, an envelope and a scroller (x speed 0.25) with their defaults
    // otherwise.
    public static void MakeValueDrivers()
    {
        EffectScenes.Make<MaterialValueRamp>("Ramp");
        EffectScenes.Make<MaterialValueEnvelope>("Envelope");
        EffectScenes.Make<TextureScroller>("Scroller").xSpeed = 0.25f;
    }

    // "<ramp value>/<its material's> <envelope value>/<its material's>".
    public static string DriverValues()
    {
        return BenchText.Of(EffectScenes.Find<MaterialValueRamp>("Ramp").value) + "/" + BenchText.Of(ValueOf("Ramp")) +
               " " + BenchText.Of(EffectScenes.Find<MaterialValueEnvelope>("Envelope").value) + "/" +
               BenchText.Of(ValueOf("Envelope"));
    }

    // An oscillator between bounds with speeds from minSpeed to maxSpeed.
    public static void MakeOscillator(float lower, float upper, float minSpeed, float maxSpeed)
    {
        MaterialValueOscillator oscillator = EffectScenes.Make<MaterialValueOscillator>("Oscillator");
        oscillator.lowerBound = lower;
        oscillator.upperBound = upper;
        oscillator.minSpeed = minSpeed;
        oscillator.maxSpeed = maxSpeed;
    }

    public static OscillatorState Oscillator()
    {
        MaterialValueOscillator oscillator = EffectScenes.Find<MaterialValueOscillator>("Oscillator");
        OscillatorState state;
        state.value = oscillator.value;
        state.rising = oscillator.rising ? 1 : 0;
        state.speed = oscillator.speed;
        state.written = ValueOf("Oscillator");
        return state;
    }

    // "Stuck" scrolls slot 1 of one slot; "Second" slot 1 of two.
    public static void MakeScrollersOfSlotOne()
    {
        EffectScenes.Make<TextureScroller>("Stuck").materialIndex = 1;
        EffectScenes.Drawn("Second", 2).AddComponentOfType<TextureScroller>().materialIndex = 1;
    }

    public static float ScrolledY(string name) { return EffectScenes.Find<TextureScroller>(name).yOffset; }

    // count tints of each mode: "Shared<i>" with the defaults, "Apart<i>"
    // with independent channels between (0.2, 0.4, 0.6, 1) and (0.8, 0.5,
    // 0.1, 0.5).
    public static void MakeTints(int count)
    {
        for (int index = 0; index < count; ++index)
        {
            EffectScenes.Make<RandomTint>("Shared" + index);
            RandomTint apart = EffectScenes.Make<RandomTint>("Apart" + index);
            apart.sharedFactor = false;
            apart.colorA = new Color(0.2f, 0.4f, 0.6f, 1.0f);
            apart.colorB = new Color(0.8f, 0.5f, 0.1f, 0.5f);
        }
    }

    public static Color TintResult(string name) { return EffectScenes.Find<RandomTint>(name).result; }

    // The main colour of the object's own material.
    public static Color MainColorOf(string name)
    {
        Color color;
        BenchHooks.GetMaterialColor(EffectScenes.Slot(name, 0), "_Color", out color);
        return color;
    }

    // A fader on an object of its own tinting "Faded"'s material.
    public static void MakeFader(float fadeInTime, float holdTime, float fadeOutTime)
    {
        GameObject faded = EffectScenes.Drawn("Faded", 1);
        TintFader fader = BenchScene.Make("Fader").AddComponentOfType<TintFader>();
        fader.target = faded.renderer;
        fader.fadeInTime = fadeInTime;
        fader.holdTime = holdTime;
        fader.fadeOutTime = fadeOutTime;
    }

    // "Faded"'s tint.
    public static Color Tint()
    {
        Color color;
        BenchHooks.GetMaterialColor(EffectScenes.Slot("Faded", 0), GameTexts.EffectTintProperty, out color);
        return color;
    }

    public static string FaderFields()
    {
        TintFader fader = EffectScenes.Find<TintFader>("Fader");
        return "fadeIn=" + BenchText.Of(fader.fadeInTime) + " alpha=" + BenchText.Of(fader.alpha);
    }
}
