namespace OrvexEngine
{
// Labels and textures: the passive controls that take no control ID.
public sealed partial class GUI
{
    public static void ShowLabel(Rect position, string text)
    {
        DrawLabel(position, GUIDisplayContent.ScratchContent(text), Skin.LabelStyle);
    }

    public static void ShowLabel(Rect position, Texture image)
    {
        DrawLabel(position, GUIDisplayContent.ScratchContent(image), Skin.LabelStyle);
    }

    public static void ShowLabel(Rect position, GUIDisplayContent content) { DrawLabel(position, content, Skin.LabelStyle); }

    public static void ShowLabel(Rect position, string text, GUIStyle style)
    {
        DrawLabel(position, GUIDisplayContent.ScratchContent(text), style);
    }

    public static void ShowLabel(Rect position, Texture image, GUIStyle style)
    {
        DrawLabel(position, GUIDisplayContent.ScratchContent(image), style);
    }

    // Draws in repaints; in every event a hovered label inside the visible
    // clip area hands over its tooltip.
    public static void DrawLabel(Rect position, GUIDisplayContent content, GUIStyle style)
    {
        GUIUtility.RequireInsideGUIPass();
        Event current = Event.Current;
        if (current.FilteredType == 7)
            style.Draw(position, content, false, false, false, false);
        string tooltip = content.Tooltip;
        if (string.IsNullOrEmpty(tooltip))
            return;
        Vector2 pointer = current.PointerPosition;
        if (!position.ContainsPoint(pointer.x, pointer.y))
            return;
        if (!GUIClip.visibleRect.ContainsPoint(pointer.x, pointer.y))
            return;
        s_CurrentTooltip = tooltip;
        PassTooltip = tooltip;
        Vector2 corner = GUIUtility.GuiPointToScreen(new Vector2(position.X, position.Y));
        s_TooltipRect = new Rect(corner.x, corner.y, position.Width, position.Height);
    }

    public static void DrawTextureScaled(Rect position, Texture image) { DrawTextureScaled(position, image, 0, true, 0F); }

    public static void DrawTextureScaled(Rect position, Texture image, int scaleMode)
    {
        DrawTextureScaled(position, image, scaleMode, true, 0F);
    }

    public static void DrawTextureScaled(Rect position, Texture image, int scaleMode, bool alphaBlend)
    {
        DrawTextureScaled(position, image, scaleMode, alphaBlend, 0F);
    }

    // Mode 0 stretches, 1 scales and crops, 2 scales to fit; an image aspect
    // of 0 is the texture's own. Draws only in repaints.
    public static void DrawTextureScaled(Rect position, Texture image, int scaleMode, bool alphaBlend,
                                         float imageAspect)
    {
        if (Event.Current.FilteredType != 7)
            return;
        if (imageAspect == 0F)
            imageAspect = (float)image.Width / (float)image.Height;
        TextureDrawArgs args = NewTextureDrawArgs(image, alphaBlend);
        float destAspect = position.Width / position.Height;
        switch (scaleMode)
        {
        case 0:
            args.screenRect = position;
            args.sourceRect = new Rect(0F, 0F, 1F, 1F);
            break;
        case 1:
        case 2:
            // s is the share of the texture (mode 1) or of the position
            // (mode 2) kept across the narrower side. Aspects that give it no
            // value (0/0, infinity/infinity, a NaN or negative aspect against
            // a zero one) keep all of both: the texture is stretched.
            bool narrower = imageAspect < destAspect;
            float s = narrower ? imageAspect / destAspect : destAspect / imageAspect;
            args.screenRect = position;
            args.sourceRect = new Rect(0F, 0F, 1F, 1F);
            if (float.IsNaN(s) || float.IsInfinity(s))
                break;
            if (scaleMode == 1)
                args.sourceRect = narrower ? new Rect(0F, (1F - s) * 0.5F, 1F, s)
                                           : new Rect(0.5F - s * 0.5F, 0F, s, 1F);
            else if (narrower)
                args.screenRect = new Rect(position.X + position.Width * (1F - s) * 0.5F, position.Y,
                                           s * position.Width, position.Height);
            else
                args.screenRect = new Rect(position.X, position.Y + position.Height * (1F - s) * 0.5F,
                                           position.Width, s * position.Height);
            break;
        default:
            return;
        }
        Graphics.DrawTexture(ref args);
    }

    public static void DrawTextureRegion(Rect position, Texture image, Rect texCoords)
    {
        DrawTextureRegion(position, image, texCoords, true);
    }

    // Draws the given part of the texture (normalized coordinates) into the
    // position, in repaints only.
    public static void DrawTextureRegion(Rect position, Texture image, Rect texCoords, bool alphaBlend)
    {
        if (Event.Current.FilteredType != 7)
            return;
        TextureDrawArgs args = NewTextureDrawArgs(image, alphaBlend);
        args.screenRect = position;
        args.sourceRect = texCoords;
        Graphics.DrawTexture(ref args);
    }

    // A zero-filled record with the texture, the tint and the blend or blit
    // material.
    private static TextureDrawArgs NewTextureDrawArgs(Texture image, bool alphaBlend)
    {
        TextureDrawArgs args = new TextureDrawArgs();
        args.texture = image;
        args.color = DrawColor;
        args.mat = alphaBlend ? blendMaterial : blitMaterial;
        return args;
    }
}
}
