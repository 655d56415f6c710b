using OrvexEngine;

// On start shows or hides its object and children by the flag of the loaded
// level's table entry (the empty entry outside the table).
public class LevelInfoSwitch : MonoBehaviour
{
    void Start() { gameObject.SetActiveRecursively(GameState.FindLevel(Application.loadedLevelName).flag); }
}
