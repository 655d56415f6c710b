// One level of the level table: its scene, the flag the level-info switch
// reads and its goal. The default value (no scene name, flag false, goal kind
// 0 and value 0) stands for a scene that is not in the table.
public struct LevelEntry
{
    public string sceneName;
    public bool flag;
    public LevelGoal goal;

    // An entry without a goal value.
    public LevelEntry(string sceneName, bool flag) : this(sceneName, flag, new LevelGoal(LevelGoal.None, 0.0f)) {}

    public LevelEntry(string sceneName, bool flag, LevelGoal goal)
    {
        this.sceneName = sceneName;
        this.flag = flag;
        this.goal = goal;
    }
}
