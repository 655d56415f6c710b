// Fixtures of the music tests: short clips made in code, scene music players,
// jingle sources, overrides, pitch zones and faders, and the music's state as
// the game holds it. The tests read what the sources play natively.
using System.Collections.Generic;
using OrvexEngine;

public static class MusicScenes
{
    // The game's name of its persistent music object.
    const string MusicObjectName = "Music";
    const int Frequency = 44100;

    // Made once per process and kept: scene loads leave them alone.
    static AudioClip first;
    static AudioClip second;
    static AudioClip jingle;

    // "First" and "Second" last 5 s, "Jingle" half a second; each holds one
    // level in every sample, so that the mix shows who plays.
    public static void MakeClips()
    {
        first = Clip("First", Frequency * 5, 0.25f);
        second = Clip("Second", Frequency * 5, 0.5f);
        jingle = Clip("Jingle", Frequency / 2, 0.125f);
    }

    static AudioClip Clip(string name, int samples, float level)
    {
        AudioClip clip = AudioClip.CreateClip(name, samples, 1, Frequency, false, false);
        float[] data = new float[samples];
        for (int index = 0; index < samples; ++index)
            data[index] = level;
        clip.SetData(data, 0);
        return clip;
    }

    // The clip of the name; none for any other name.
    public static AudioClip ClipNamed(string name)
    {
        if (name == "First")
            return first;
        if (name == "Second")
            return second;
        if (name == "Jingle")
            return jingle;
        return null;
    }

    // A scene music player, its fields set before it wakes as a scene's data
    // sets them; it starts in the next frame.
    public static void Player(string objectName, string clipName, bool replaceExisting)
    {
        GameObject gameObject = BenchScene.MakeInactive(objectName);
        MusicPlayer player = gameObject.AddComponentOfType(typeof(MusicPlayer)) as MusicPlayer;
        player.musicClip = ClipNamed(clipName);
        player.replaceExisting = replaceExisting;
        gameObject.active = true;
    }

    // Runs the named scene player's set-up again through its second entry
    // message.
    public static void SendLevelWasLoaded(string objectName)
    {
        object level = 1;
        BenchScene.Find(objectName).SendMessage("OnLevelWasLoaded", level);
    }

    // An audio source with the clip on an object of its own. The clip is set
    // after the source has woken, so the source does not play on waking.
    public static AudioSource Source(string objectName, string clipName)
    {
        GameObject gameObject = BenchScene.Make(objectName);
        AudioSource source = gameObject.AddComponentOfType(typeof(AudioSource)) as AudioSource;
        source.clip = ClipNamed(clipName);
        return source;
    }

    public static int SourceID(string objectName)
    {
        GameObject gameObject = BenchScene.Find(objectName);
        return gameObject && gameObject.audio ? gameObject.audio.GetInstanceID() : 0;
    }

    // The music source's instance ID; 0 without music.
    public static int MusicID() { return MusicPlayer.source ? MusicPlayer.source.GetInstanceID() : 0; }

    // "objects=<music objects> sources=<of them with a source> host=<enabled|disabled|none>
    // target=<pitch>"; the scene players' states follow as "<name>=<enabled|disabled>" in name order.
    public static string State()
    {
        int objects = 0;
        int sources = 0;
        List<string> players = new List<string>();
        foreach (OrvexEngine.Object found in OrvexEngine.Object.FindObjectsOfType(typeof(MusicPlayer)))
        {
            MusicPlayer player = found as MusicPlayer;
            if (player.gameObject.name == MusicObjectName)
            {
                ++objects;
                if (player.audio)
                    ++sources;
            }
            else
            {
                players.Add(" " + player.gameObject.name + "=" + Enabled(player));
            }
        }
        players.Sort(System.StringComparer.Ordinal);
        return "objects=" + objects + " sources=" + sources + " host=" + Enabled(MusicPlayer.host) +
               " target=" + BenchText.Of(MusicPlayer.targetPitch) + string.Concat(players.ToArray());
    }

    static string Enabled(Behaviour behaviour)
    {
        if (!behaviour)
            return "none";
        return behaviour.enabled ? "enabled" : "disabled";
    }

    public static float TargetPitch() { return MusicPlayer.targetPitch; }

    public static bool HostEnabled() { return MusicPlayer.host && MusicPlayer.host.enabled; }

    public static void SetPitchTarget(float pitch) { MusicPlayer.SetPitchTarget(pitch); }

    // SwapClip's result by name ("none" for none).
    public static string SwapClip(string clipName)
    {
        AudioClip previous = MusicPlayer.SwapClip(ClipNamed(clipName));
        return previous ? previous.name : "none";
    }

    public static void ApplyMusicVolume() { MusicPlayer.ApplyMusicVolume(); }

    // PlayDucked with the audio source of the named object (none when there
    // is none).
    public static void PlayDucked(string objectName, float duckVolume, float fadeTime)
    {
        GameObject gameObject = BenchScene.Find(objectName);
        MusicPlayer.PlayDucked(gameObject ? gameObject.audio : null, duckVolume, fadeTime);
    }

    public static float MusicVolume() { return GameState.MusicVolume; }

    public static void SetMusicVolume(float volume) { GameState.MusicVolume = volume; }

    public static void SaveMusicVolume(float volume) { GameState.SaveMusicVolume(volume); }

    public static float LoadMusicVolume() { return GameState.LoadMusicVolume(); }

    public static void SetSoundVolume(float volume) { GameState.SoundVolume = volume; }

    public static float DeltaTime() { return Time.deltaTime; }

    public static float SmoothDeltaTime() { return Time.smoothDeltaTime; }

    // An override on an object of its own whose source has the clip; it
    // starts in the next frame.
    public static void Override(string objectName, string clipName)
    {
        Source(objectName, clipName).gameObject.AddComponentOfType(typeof(MusicOverride));
    }

    // An override without a source of its own.
    public static void OverrideWithoutSource(string objectName)
    {
        BenchScene.Make(objectName).AddComponentOfType(typeof(MusicOverride));
    }

    // A pitch zone (a trigger box at the point) and a ball flying along +x
    // through it; no gravity in the bench.
    public static void PitchZone(Vector3 position, float pitchA, float pitchB)
    {
        GameObject zone = BenchScene.MakeBox("Zone", position, 0);
        BenchHooks.SetTrigger(zone.GetComponent(typeof(BoxCollider)) as Collider, true);
        MusicPitchZone pitchZone = zone.AddComponentOfType(typeof(MusicPitchZone)) as MusicPitchZone;
        pitchZone.pitchA = pitchA;
        pitchZone.pitchB = pitchB;
        GameObject ball = BenchScene.Make("Ball");
        ball.transform.Position = position - new Vector3(2.0f, 0.0f, 0.0f);
        ball.AddComponentOfType(typeof(SphereCollider));
        Rigidbody body = ball.AddComponentOfType(typeof(Rigidbody)) as Rigidbody;
        body.velocity = new Vector3(6.0f, 0.0f, 0.0f);
    }

    // A fader on a source of the clip (volume and pitch 1), its fields set
    // before it starts, as a scene's data sets them.
    public static void Fader(string objectName, bool useMusicVolume, bool mute, float volume, float pitch,
                             float fadeRate)
    {
        GameObject gameObject = Source(objectName, "Second").gameObject;
        gameObject.active = false;
        AudioSourceFader fader = gameObject.AddComponentOfType(typeof(AudioSourceFader)) as AudioSourceFader;
        fader.useMusicVolume = useMusicVolume;
        fader.mute = mute;
        fader.volume = volume;
        fader.targetPitch = pitch;
        fader.fadeRate = fadeRate;
        fader.fadeVolume = true;
        fader.fadePitch = true;
        gameObject.active = true;
    }

    // "<target volume> <fade volume> <fade pitch> <enabled>" of the named
    // object's fader.
    public static string FaderState(string objectName)
    {
        AudioSourceFader fader = BenchScene.Find(objectName).GetComponent(typeof(AudioSourceFader)) as AudioSourceFader;
        return BenchText.Of(fader.volume) + " " + BenchText.Of(fader.fadeVolume) + " " +
               BenchText.Of(fader.fadePitch) + " " + BenchText.Of(fader.enabled);
    }
}
