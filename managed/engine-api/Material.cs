using System.Runtime.CompilerServices;

namespace OrvexEngine
{
// A shader with its property values.
public class Material : Object
{
    // Stored as set by the user: the shader's own queue no longer applies.
    public extern int renderQueue
    {
        [MethodImpl(MethodImplOptions.InternalCall)] set;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void SetFloat(string propertyName, float value);

    public void SetColor(string propertyName, Color color) { INTERNAL_CALL_SetColor(this, propertyName, ref color); }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetColor(Material self, string propertyName, ref Color color);

    public void SetTextureScale(string propertyName, Vector2 scale)
    {
        INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetTextureScale(Material self, string propertyName, ref Vector2 scale);

    public void SetTextureOffset(string propertyName, Vector2 offset)
    {
        INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset);
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private static extern void INTERNAL_CALL_SetTextureOffset(Material self, string propertyName, ref Vector2 offset);

    public Vector2 GetTextureOffset(string propertyName)
    {
        Vector2 offset;
        Internal_GetTextureOffset(propertyName, out offset);
        return offset;
    }

    [MethodImpl(MethodImplOptions.InternalCall)]
    private extern void Internal_GetTextureOffset(string propertyName, out Vector2 offset);

    // Every float and colour of start's properties blended towards end's;
    // t is clamped to 0..1.
    [MethodImpl(MethodImplOptions.InternalCall)]
    public extern void Lerp(Material start, Material end, float t);

    // The main colour, as the engine's own shaders name it.
    public Color color
    {
        set { SetColor("_Color", value); }
    }

    // The main texture's offset, as the engine's own shaders name it.
    public Vector2 mainTextureOffset
    {
        get { return GetTextureOffset("_MainTex"); }
        set { SetTextureOffset("_MainTex", value); }
    }
}
}
