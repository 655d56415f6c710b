using OrvexEngine;

// Gives its renderer's own material a random main colour at start, between
// colorA and colorB: each channel drawn on its own, or (sharedFactor) every
// channel at one shared point of its range, so a range of greys stays grey.
public class RandomTint : MonoBehaviour
{
    public Color colorA = new Color(0.6f, 0.6f, 0.6f, 1.0f);
    public Color colorB = new Color(0.4f, 0.4f, 0.4f, 1.0f);
    public bool sharedFactor = true;
    // The colour chosen.
    public Color result = new Color(0.0f, 0.0f, 0.0f, 0.0f);

    void Start()
    {
        if (!sharedFactor)
        {
            float red = Random.Range(colorA.r, colorB.r);
            float green = Random.Range(colorA.g, colorB.g);
            float blue = Random.Range(colorA.b, colorB.b);
            float alpha = Random.Range(colorA.a, colorB.a);
            result = new Color(red, green, blue, alpha);
        }
        else
        {
            double factor = Random.value;
            result = new Color(Between(colorA.r, colorB.r, factor), Between(colorA.g, colorB.g, factor),
                               Between(colorA.b, colorB.b, factor), Between(colorA.a, colorB.a, factor));
        }
        Material material = MaterialEffects.OwnMaterial(renderer);
        if (material)
            material.color = result;
    }

    // The point at factor (0 to 1) from the lower of the two bounds up.
    static float Between(float a, float b, double factor)
    {
        return (float)(ScalarMath.Minimum(a, b) + ScalarMath.Absolute(a - b) * factor);
    }
}
