using System;
using System.Collections.Generic;
using OrvexEngine;

// The state every level and menu shares: the pause flag, the global step
// lock, the player's music and sound volumes (kept in the player preferences),
// the table of the game's 26 levels with their par times, and the launcher of
// the running level. The fields live for the whole process: loading another
// scene does not reset them.
public static partial class GameState
{
    // Player-preference keys of the two volumes (plain float preferences,
    // without digests).
    const string MusicVolumeKey = "MusicVolume";
    const string SoundVolumeKey = "SoundVolume";
    const float DefaultVolume = 1.0f;

    // Par times of the level table, seconds.
    const float ShortPar = 180.0f;
    const float MiddlePar = 240.0f;
    const float LongPar = 360.0f;
    const float LongestPar = 720.0f;

    // The game is paused: the launcher ignores presses and the aim pointer
    // stops turning.
    public static bool paused;
    // The global step lock: while it is set, a body hitting a force well does
    // not change the well's step.
    public static bool inputLocked;
    // The launcher of the running level: set when it starts; the goal clears
    // it at the level's end.
    public static Launcher launcher;
    // Volume of the music source, 0 to 1.
    public static float musicVolume;
    // Volume of the sound effects, 0 to 1.
    public static float soundVolume;
    // The rating of a finish by its star count: element n belongs to n stars.
    public static StarRating[] starRatings;
    // The level table, in level order.
    public static List<LevelEntry> levels;

    // Runs once per process, before the first use of any member; the stored
    // volumes are read last.
    static GameState()
    {
        paused = false;
        inputLocked = false;
        musicVolume = DefaultVolume;
        soundVolume = DefaultVolume;
        starRatings = new StarRating[] { StarRating.NoStars, StarRating.OneStar, StarRating.TwoStars,
                                         StarRating.ThreeStars };
        levels = MakeLevelTable();
        musicVolume = StoredVolume(MusicVolumeKey);
        soundVolume = StoredVolume(SoundVolumeKey);
    }

    // The volume stored under key, held to 0 to 1: an edited store may hold
    // any float, and NaN or a volume past full must not reach the audio
    // sources (nor be stored again from there). None stored, another type or
    // NaN gives the default.
    static float StoredVolume(string key)
    {
        float volume = PlayerPrefs.GetFloat(key, DefaultVolume);
        if (float.IsNaN(volume))
            return DefaultVolume;
        return ScalarMath.ClampUnit(volume);
    }

    static List<LevelEntry> MakeLevelTable()
    {
        return new List<LevelEntry> {
            new LevelEntry(GameTexts.Level01, false),
            Timed(GameTexts.Level02, ShortPar),
            Timed(GameTexts.Level03, ShortPar),
            Timed(GameTexts.Level04, ShortPar),
            Timed(GameTexts.Level05, ShortPar),
            Timed(GameTexts.Level06, ShortPar),
            Timed(GameTexts.Level07, MiddlePar),
            Timed(GameTexts.Level08, LongPar),
            Timed(GameTexts.Level09, LongPar),
            Timed(GameTexts.Level10, LongPar),
            Timed(GameTexts.Level11, LongPar),
            Timed(GameTexts.Level12, LongPar),
            Timed(GameTexts.Level13, LongPar),
            Timed(GameTexts.Level14, LongPar),
            Timed(GameTexts.Level15, LongestPar),
            Timed(GameTexts.Level16, LongPar),
            Timed(GameTexts.Level17, LongPar),
            Timed(GameTexts.Level18, LongPar),
            Timed(GameTexts.Level19, LongPar),
            Timed(GameTexts.Level20, LongestPar),
            Timed(GameTexts.Level21, LongPar),
            Timed(GameTexts.Level22, LongPar),
            Timed(GameTexts.Level23, LongPar),
            Timed(GameTexts.Level24, LongPar),
            Timed(GameTexts.Level25, LongestPar),
            Timed(GameTexts.Level26, LongPar),
        };
    }

    static LevelEntry Timed(string sceneName, float parSeconds)
    {
        return new LevelEntry(sceneName, false, new LevelGoal(LevelGoal.ParTime, parSeconds));
    }

    // Sets the music volume and applies it to the playing music at once; it is
    // not stored (SaveMusicVolume stores it).
    public static float MusicVolume
    {
        get { return musicVolume; }
        set
        {
            musicVolume = value;
            MusicPlayer.ApplyMusicVolume();
        }
    }

    // The stored music volume, 0 to 1 (1 when none is stored); musicVolume
    // stays.
    public static float LoadMusicVolume() { return StoredVolume(MusicVolumeKey); }

    // Stores the music volume, then sets it (MusicVolume).
    public static void SaveMusicVolume(float volume)
    {
        PlayerPrefs.StoreFloat(MusicVolumeKey, volume);
        MusicVolume = volume;
    }

    // Sets the sound volume and stores it.
    public static float SoundVolume
    {
        get { return soundVolume; }
        set
        {
            soundVolume = value;
            PlayerPrefs.StoreFloat(SoundVolumeKey, value);
        }
    }

    // The entry of the scene (ordinal comparison), else the empty entry (no
    // name, flag false, goal kind 0, value 0), whose goal value 0 callers
    // read as no par time.
    public static LevelEntry FindLevel(string sceneName)
    {
        foreach (LevelEntry entry in levels)
        {
            if (string.Equals(entry.sceneName, sceneName, StringComparison.Ordinal))
                return entry;
        }
        return new LevelEntry();
    }

    // The table index of the loaded scene; 0 also for a scene that is not in
    // the table, so the first entry stands for it.
    public static int CurrentLevelIndex()
    {
        string loaded = Application.loadedLevelName;
        for (int index = 0; index < levels.Count; ++index)
        {
            if (string.Equals(levels[index].sceneName, loaded, StringComparison.Ordinal))
                return index;
        }
        return 0;
    }

    // Puts child under parent keeping its local position, so that it keeps its
    // offset to its parent rather than its world position. A parent that does
    // not exist makes child a root object; without child nothing happens.
    public static void ReparentKeepLocal(Transform child, Transform parent)
    {
        if (!child)
            return;
        Vector3 local = child.LocalPosition;
        child.parent = parent ? parent : null;
        child.LocalPosition = local;
    }

    // Whether the parent of gameObject has a child named as other (the object
    // itself counts). False when either is missing or gameObject is a root.
    public static bool HasNamedSibling(GameObject gameObject, OrvexEngine.Object other)
    {
        if (!gameObject || !other)
            return false;
        Transform parent = gameObject.transform.parent;
        if (!parent)
            return false;
        return parent.FindChild(other.name);
    }
}
