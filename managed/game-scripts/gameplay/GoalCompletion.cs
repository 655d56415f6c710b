using OrvexEngine;

// On the goal, beside its CaptureZone and Collector: the capture of a body
// ends the level. The body hands its items to the goal's collector, at most
// three of them count as stars, the finish is recorded with the launcher's
// throws, the launcher goes and the completion object shows.
public class GoalCompletion : MonoBehaviour
{
    // BroadcastMessage option: no receiver required.
    const int DontRequireReceiver = 1;
    // The most stars a finish counts.
    const int MaxStars = 3;

    // Activated with its children at the finish.
    public GameObject showOnComplete;
    // The Collector of this object, found at start.
    public Collector collector;

    void Start()
    {
        collector = GetComponent(typeof(Collector)) as Collector;
        CaptureZone zone = GetComponent(typeof(CaptureZone)) as CaptureZone;
        if (zone)
            zone.captured += OnCaptured;
    }

    // A capture after the level has ended (the launcher is gone) does nothing:
    // the level records one finish.
    public void OnCaptured(GameObject body)
    {
        Launcher launcher = GameState.launcher;
        if (!launcher)
            return;
        if (body)
            body.BroadcastMessage(GameTexts.GiveItemsMessage, collector, DontRequireReceiver);
        LevelStats.RecordFinish(CountStars(), launcher.launchCount);
        DestroyObject(launcher.gameObject);
        GameState.launcher = null;
        if (showOnComplete)
            showOnComplete.SetActiveRecursively(true);
    }

    // The collector's stars (HidingCollectable items: the kind the hit
    // targets and the pad indicators count as well), at most three; 0
    // without a collector.
    public int CountStars()
    {
        if (!collector)
            return 0;
        return ScalarMath.Minimum(collector.GetItems<HidingCollectable>().Length, MaxStars);
    }
}
