using OrvexEngine;

// What the animation-start components share.
public static class AnimationStates
{
    // The state (none when its animation has no state of the name) gets a
    // random speed, minSpeed to maxSpeed.
    public static void SetRandomSpeed(AnimationState state, float minSpeed, float maxSpeed)
    {
        if (state != null)
            state.speed = Random.Range(minSpeed, maxSpeed);
    }
}
