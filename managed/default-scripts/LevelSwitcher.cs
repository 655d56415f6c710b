using OrvexEngine;

// Level 0's script that moves the game on: in frame 30 of the run (frames
// counted from 0) it loads level 1 in place of level 0.
public class LevelSwitcher : MonoBehaviour
{
    const int kSwitchFrame = 30;

    int frame;

    void Update()
    {
        if (frame++ == kSwitchFrame)
            Application.LoadLevelNow(1);
    }
}
