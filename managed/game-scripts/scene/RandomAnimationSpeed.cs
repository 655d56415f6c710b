using OrvexEngine;

// Gives the state of its animation's default clip a random speed, minSpeed
// to maxSpeed, at start; it starts nothing.
public class RandomAnimationSpeed : MonoBehaviour
{
    public float minSpeed = 0.7f;
    public float maxSpeed = 1.5f;

    void Start()
    {
        Animation player = animation;
        if (!player)
            return;
        AnimationClip clip = player.clip;
        if (clip)
            AnimationStates.SetRandomSpeed(player[clip.name], minSpeed, maxSpeed);
    }
}
