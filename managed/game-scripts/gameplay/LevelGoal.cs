// The goal value of a level: none, or the par time the score's time bonus is
// measured against.
public struct LevelGoal
{
    // kind of an entry without a goal value.
    public const int None = 0;
    // kind of an entry whose value is a par time in seconds.
    public const int ParTime = 1;

    public int kind;
    public float value;

    public LevelGoal(int kind, float value)
    {
        this.kind = kind;
        this.value = value;
    }
}
