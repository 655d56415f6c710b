using OrvexEngine;

// What the material effect components share: they change the renderer's own
// material (a private copy, made on first use), and without a renderer or
// material they change nothing.
public static class MaterialEffects
{
    // The renderer's own material; none without a renderer.
    public static Material OwnMaterial(Renderer drawer)
    {
        if (!drawer)
            return null;
        return drawer.material;
    }

    // Writes the effect value (GameTexts.EffectValueProperty).
    public static void WriteValue(Renderer drawer, float value)
    {
        Material material = OwnMaterial(drawer);
        if (material)
            material.SetFloat(GameTexts.EffectValueProperty, value);
    }
}
