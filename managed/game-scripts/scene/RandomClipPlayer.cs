using OrvexEngine;

// Plays one of its clips, chosen at random, on its object's animation at
// start, at a random speed of minSpeed to maxSpeed. The clips must be states
// of the animation (by name), and there must be at least one: without clips
// the start raises an index error and nothing plays.
public class RandomClipPlayer : MonoBehaviour
{
    public AnimationClip[] clips;
    public AnimationClip chosenClip;
    public float minSpeed = 0.7f;
    public float maxSpeed = 1.5f;

    void Start()
    {
        float index = ScalarMath.RoundOf(Random.Range(0, clips.Length));
        chosenClip = clips[(int)index];
        Animation player = animation;
        if (!player || !chosenClip)
            return;
        string clipName = chosenClip.name;
        player.Play(clipName);
        AnimationStates.SetRandomSpeed(player[clipName], minSpeed, maxSpeed);
    }
}
