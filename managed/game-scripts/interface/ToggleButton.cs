using OrvexEngine;

// A button that shows one of two looks and flips on a click: the on or off
// clip of its sprite when it has one, else the on or off texture of its
// object's GUI texture.
public class ToggleButton : MonoBehaviour
{
    // Clip names of the sprite's two looks.
    public const string OnClip = "on";
    public const string OffClip = "off";

    // Shown while on, when there is no sprite.
    public Texture onTexture;
    // Shown while off, when there is no sprite.
    public Texture offTexture;
    // When set, its on or off clip is the look.
    public AnimatedShapeMesh sprite;
    public bool isOn = true;

    public void ApplyLook()
    {
        if (sprite)
        {
            sprite.Play(isOn ? OnClip : OffClip);
            return;
        }
        GUITexture look = guiTexture;
        if (look)
            look.texture = isOn ? onTexture : offTexture;
    }

    public virtual void Toggle()
    {
        isOn = !isOn;
        ApplyLook();
    }

    void OnPressClick() { Toggle(); }
}
