// Scripts for the tests of the rendering bindings: each check drives the
// engine from C# and answers with text the test compares.
using System;
using System.Reflection;
using System.Text;
using OrvexEngine;

public static class RenderingChecks
{
    static string Outcome(BindingChecks.Call call) { return BindingChecks.Outcome(call); }

    static string ID(OrvexEngine.Object o) { return o == null ? "null" : o.GetInstanceID().ToString(); }

    static string IDs(Material[] materials)
    {
        StringBuilder text = new StringBuilder();
        foreach (Material m in materials)
            text.Append(ID(m)).Append(' ');
        return text.ToString().TrimEnd();
    }

    // "materials twice|sharedMaterials".
    public static string Materials(Renderer renderer)
    {
        string first = IDs(renderer.materials);
        string second = IDs(renderer.materials);
        return first + "|" + second + "|" + IDs(renderer.sharedMaterials);
    }

    // "sharedMaterial|sharedMaterials".
    public static string Shared(Renderer renderer) { return ID(renderer.sharedMaterial) + "|" + IDs(renderer.sharedMaterials); }

    // "material|sharedMaterial|name".
    public static string OwnMaterial(Renderer renderer)
    {
        Material own = renderer.material;
        return ID(own) + "|" + ID(renderer.sharedMaterial) + "|" + own.name;
    }

    public static string Assign(Renderer renderer, Material material)
    {
        return Outcome(() => { renderer.material = material; return null; });
    }

    public static string SetEnabled(Renderer renderer, bool enabled)
    {
        renderer.enabled = enabled;
        return renderer.enabled + "|" + renderer.isVisible;
    }

    public static void SetFloat(Material material, string name, float value) { material.SetFloat(name, value); }

    public static void SetColor(Material material, string name, float r, float g, float b, float a)
    {
        material.SetColor(name, new Color(r, g, b, a));
    }

    public static void SetMainColor(Material material, float r, float g, float b, float a)
    {
        material.color = new Color(r, g, b, a);
    }

    public static void SetTextureScale(Material material, string name, float x, float y)
    {
        material.SetTextureScale(name, new Vector2(x, y));
    }

    public static string MainTextureOffset(Material material, float x, float y)
    {
        material.mainTextureOffset = new Vector2(x, y);
        Vector2 read = material.mainTextureOffset;
        Vector2 byName = material.GetTextureOffset("_MainTex");
        return read.x.ToString("R") + "," + read.y.ToString("R") + "|" + byName.x.ToString("R") + "," + byName.y.ToString("R");
    }

    public static void Lerp(Material material, Material start, Material end, float t) { material.Lerp(start, end, t); }

    // The null checks of Lerp, one line per null argument set.
    public static string LerpNulls(Material live, Material dead)
    {
        Material none = null;
        return Outcome(() => { dead.Lerp(none, live, 0.5f); return null; }) + "|" +
               Outcome(() => { dead.Lerp(live, none, 0.5f); return null; }) + "|" +
               Outcome(() => { dead.Lerp(live, live, 0.5f); return null; });
    }

    public static void SetRenderQueue(Material material, int queue) { material.renderQueue = queue; }

    public static string Ambient(float r, float g, float b, float a)
    {
        RenderSettings.ambientLight = new Color(r, g, b, a);
        Color c = RenderSettings.ambientLight;
        return c.r.ToString("R") + "," + c.g.ToString("R") + "," + c.b.ToString("R") + "," + c.a.ToString("R");
    }

    public static string RenderTextureSize(RenderTexture texture) { return texture.Width + "x" + texture.Height; }

    public static string CurrentResolution()
    {
        Resolution r = Screen.currentResolution;
        FieldInfo rate = typeof(Resolution).GetField("m_RefreshRate", BindingFlags.NonPublic | BindingFlags.Instance);
        return r.Width + "x" + r.Height + "@" + rate.GetValue(r);
    }

    public static Texture2D NewTexture(int width, int height) { return new Texture2D(width, height); }

    // Internal_Create on a wrapper made without its constructor.
    public static string CreateTexture(int width, int height, int format)
    {
        Texture2D texture = (Texture2D)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(Texture2D));
        MethodInfo create = typeof(Texture2D).GetMethod("Internal_Create", BindingFlags.NonPublic | BindingFlags.Instance);
        return Outcome(() =>
        {
            try
            {
                create.Invoke(texture, new object[] { width, height, format, true, false });
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
            return ID(texture);
        });
    }

    // Every instance binding through a dead renderer and a dead material,
    // each line "binding=outcome".
    public static string DeadCalls(Renderer renderer, Material material, Material live)
    {
        StringBuilder lines = new StringBuilder();
        Action<string, BindingChecks.Call> run = (name, call) => lines.Append(name).Append('=').Append(Outcome(call)).Append('\n');
        run("Renderer::get_enabled", () => renderer.enabled.ToString());
        run("Renderer::set_enabled", () => { renderer.enabled = true; return null; });
        run("Renderer::get_isVisible", () => renderer.isVisible.ToString());
        run("Renderer::get_material", () => ID(renderer.material));
        run("Renderer::set_material", () => { renderer.material = live; return null; });
        run("Renderer::get_sharedMaterial", () => ID(renderer.sharedMaterial));
        run("Renderer::get_materials", () => IDs(renderer.materials));
        run("Renderer::get_sharedMaterials", () => IDs(renderer.sharedMaterials));
        run("Material::set_renderQueue", () => { material.renderQueue = 1; return null; });
        run("Material::SetFloat", () => { material.SetFloat("_Shininess", 1.0f); return null; });
        run("Material::INTERNAL_CALL_SetColor", () => { material.SetColor("_Color", new Color(1, 1, 1, 1)); return null; });
        run("Material::INTERNAL_CALL_SetTextureScale", () => { material.SetTextureScale("_MainTex", new Vector2(1, 1)); return null; });
        run("Material::INTERNAL_CALL_SetTextureOffset", () => { material.SetTextureOffset("_MainTex", new Vector2(1, 1)); return null; });
        run("Material::Internal_GetTextureOffset", () => material.GetTextureOffset("_MainTex").x.ToString());
        run("Material::Lerp", () => { material.Lerp(live, live, 0.5f); return null; });
        return lines.ToString();
    }
}

// Loops for the material binding benchmark: the binding, and an empty
// internal call with its arguments.
public static class MaterialCallLoops
{
    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
    static extern void EmptySetColor(Material self, string name, ref Color color);

    public static void SetColorCalls(Material material, int count)
    {
        Color color = new Color(0.5f, 0.25f, 0.125f, 1.0f);
        for (int i = 0; i < count; ++i)
            material.SetColor("_Color", color);
    }

    public static void EmptyCalls(Material material, int count)
    {
        Color color = new Color(0.5f, 0.25f, 0.125f, 1.0f);
        for (int i = 0; i < count; ++i)
            EmptySetColor(material, "_Color", ref color);
    }
}
