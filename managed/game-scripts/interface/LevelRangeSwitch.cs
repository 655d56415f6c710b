using OrvexEngine;

// On start sets its object's own flag to whether the stars of the last finish
// lie in minStars to maxStars, both included.
public class LevelRangeSwitch : MonoBehaviour
{
    public int minStars;
    public int maxStars = 10;

    void Start() { gameObject.active = LevelStats.stars >= minStars && maxStars >= LevelStats.stars; }
}
