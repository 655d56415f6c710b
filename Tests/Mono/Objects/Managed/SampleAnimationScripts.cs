// Scripts for the test of GameObject.SampleAnimation: a behaviour whose
// fields curves animate, and the calls the test makes from C#.
using OrvexEngine;

public class AnimatedFields : MonoBehaviour
{
    public float level;
    public bool lit;
    public int count;
}

public static class SampleAnimationChecks
{
    public static void Sample(GameObject gameObject, AnimationClip clip, float time)
    {
        gameObject.SampleAnimation(clip, time);
    }

    public static string Fields(AnimatedFields fields)
    {
        return fields.level.ToString("R") + "," + (fields.lit ? "true" : "false") + "," + fields.count;
    }
}
