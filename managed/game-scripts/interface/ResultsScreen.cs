using System;
using System.Collections;
using OrvexEngine;

// The end-of-level screen. It waits hidden in every level; when the level is
// finished (LevelStats.completed) it shows itself and presents the result:
// the stars one by one, the bonus and the score counted up, a status line,
// the total over all levels and then the buttons. Holding the fire button
// makes the remaining waits zero and lets each counter finish at once.
public class ResultsScreen : MonoBehaviour
{
    // What a counter shows before it counts.
    public const string ZeroText = "0";

    public GameObject buttonsRoot;
    public BitmapText titleLabel;
    public BitmapText previousBestLabel;
    public BitmapText bonusCaption;
    public BitmapText bonusLabel;
    public BitmapText scoreCaption;
    public BitmapText scoreLabel;
    public BitmapText totalCaption;
    public BitmapText totalLabel;
    public BitmapText statusLabel;
    public AudioClip statusSound;
    public GameObject[] revealObjects;
    public GameObject[] starObjects;
    public AudioClip starSound;
    public AudioClip countSound;
    // Seconds before the first reveal.
    public float initialDelay = 1.0f;
    // Points per second of a counter.
    public float countRate = 50000.0f;
    // Seconds between steps; 0 once skipping.
    public float stepDelay = 0.5f;
    public bool skipRequested;
    public int displayedScore;

    // An object deactivated in its own Awake gets no enable message from
    // that activation: the presentation starts only through Appear.
    void Awake()
    {
        gameObject.SetActiveRecursively(false);
        LevelStats.completed += Appear;
    }

    void OnDestroy() { LevelStats.completed -= Appear; }

    // Shows the screen's own object; its children stay hidden until their
    // steps.
    public void Appear()
    {
        if (this)
            gameObject.active = true;
    }

    void OnEnable()
    {
        HudBar.Show(false);
        SetText(bonusLabel, ZeroText, true);
        SetText(scoreLabel, ZeroText, true);
        SetText(previousBestLabel, LevelStats.previousBestScore.ToString(), true);
        StartCoroutine(ShowResults());
    }

    void Update()
    {
        if (!skipRequested)
            skipRequested = ButtonInput.ButtonHeld(GameTexts.FireButton);
        if (skipRequested)
            stepDelay = 0.0f;
    }

    // Writes the label's text through its property (which marks the layout
    // for the commit) and draws it: a full rebuild or a commit.
    static void SetText(BitmapText label, string text, bool rebuild)
    {
        if (!label)
            return;
        label.Text = text;
        Draw(label, rebuild);
    }

    static void Draw(BitmapText label, bool rebuild)
    {
        if (!label)
            return;
        if (rebuild)
            label.Rebuild(true);
        else
            label.Commit();
    }

    static void Activate(Component part)
    {
        if (part)
            part.gameObject.SetActiveRecursively(true);
    }

    static void Activate(GameObject part)
    {
        if (part)
            part.SetActiveRecursively(true);
    }

    void PlayAtCamera(AudioClip clip)
    {
        Camera main = Camera.main;
        if (clip && main)
            AudioSource.PlayAtPoint(clip, main.transform.Position, GameState.SoundVolume);
    }

    public IEnumerator ShowResults()
    {
        yield return new WaitForSeconds(initialDelay);
        if (revealObjects != null)
            foreach (GameObject reveal in revealObjects)
                Activate(reveal);
        yield return new WaitForSeconds(stepDelay);
        Activate(titleLabel);
        Activate(previousBestLabel);
        SetText(previousBestLabel, LevelStats.previousBestScore.ToString(), true);
        Activate(scoreCaption);
        Activate(scoreLabel);
        Draw(scoreLabel, true);
        yield return StartCoroutine(AwardStars());
        yield return new WaitForSeconds(stepDelay);
        Activate(bonusCaption);
        Activate(bonusLabel);
        yield return StartCoroutine(CountUp(0, LevelStats.timeBonus, bonusLabel));
        yield return new WaitForSeconds(stepDelay);
        yield return StartCoroutine(CountUp(displayedScore, LevelStats.score, scoreLabel));
        displayedScore = LevelStats.score;
        yield return new WaitForSeconds(stepDelay);
        ShowStatus();
        Activate(totalCaption);
        Activate(totalLabel);
        SetText(totalLabel, ScoreBook.TotalScore().ToString(), false);
        ShowButtons();
    }

    public IEnumerator AwardStars()
    {
        for (int i = 0; i < LevelStats.stars; i++)
        {
            if (starObjects == null || i >= starObjects.Length || !starObjects[i])
                continue;
            PlayAtCamera(starSound);
            starObjects[i].SetActiveRecursively(true);
            displayedScore += ScoreBook.PointsPerStar;
            SetText(scoreLabel, displayedScore.ToString(), true);
            yield return new WaitForSeconds(stepDelay);
        }
    }

    // Counts the label from from up to to at countRate points per second,
    // with the count sound on the screen's source while it runs. Each step
    // is at least one point: at time scale 0 the smoothed frame time is 0,
    // and while skipping the loop does not wait, so a zero step would never
    // end.
    public IEnumerator CountUp(int from, int to, BitmapText label)
    {
        if (to < 1)
        {
            SetText(label, ZeroText, true);
            yield break;
        }
        AudioSource source = audio;
        if (source)
        {
            source.clip = countSound;
            source.volume = GameState.SoundVolume;
            source.Play();
        }
        int current = from;
        while (current < to)
        {
            int step = Math.Max(1, ScalarMath.CeilingToInteger(countRate * Time.smoothDeltaTime));
            current = (int)Math.Min((long)current + step, (long)to);
            SetText(label, current.ToString(), true);
            if (!skipRequested)
                yield return null;
        }
        if (source)
            source.Stop();
    }

    public void ShowStatus()
    {
        int total = ScoreBook.TotalScore();
        bool newBest = LevelStats.previousBestScore < LevelStats.score;
        bool shown = false;
        if (SocialManager.WouldRank((long)total))
        {
            string format = TextTable.Lookup(newBest ? GameTexts.NewBestRankKey : GameTexts.RankKey);
            if (statusLabel)
                statusLabel.Text = string.Format(format, ScoreBook.RankOf(total));
            shown = true;
        }
        else if (newBest)
        {
            if (statusLabel)
                statusLabel.Text = TextTable.Lookup(GameTexts.NewBestKey);
            shown = true;
        }
        if (!shown)
            return;
        Activate(statusLabel);
        PlayAtCamera(statusSound);
        Draw(statusLabel, false);
    }

    public void ShowButtons() { Activate(buttonsRoot); }
}
