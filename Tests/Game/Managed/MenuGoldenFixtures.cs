using OrvexEngine;

// Progress for the menus' pictures, stored through the game's own records.
public static class MenuGoldenScenes
{
    // Three stars as the best of every level of the table, as a player who
    // finished them all has: every slot unlocked.
    public static void StoreThreeStarsEverywhere()
    {
        foreach (LevelEntry entry in GameState.levels)
            SignedPrefs.SetInt(entry.sceneName + GameTexts.BestStarsSuffix, 3);
    }
}
