// What the level design tests read of a level of the game's own data: the
// stars shown at the throw, the goal and the stars as targets, and the
// launcher's state (the game's data has no fixtures of its own).
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

public static class LevelDesignBench
{
    static List<HidingCollectable> stars = new List<HidingCollectable>();

    // The stars shown now become the level's stars (a hidden star is not
    // found: the scripts find active objects only); their count.
    public static int RecordStars()
    {
        stars.Clear();
        foreach (Object found in Object.FindObjectsOfType(typeof(HidingCollectable)))
            stars.Add((HidingCollectable)found);
        return stars.Count;
    }

    // How many of the recorded stars show.
    public static int ShownStars()
    {
        int shown = 0;
        foreach (HidingCollectable star in stars)
        {
            if (star && star.gameObject.active)
                shown += 1;
        }
        return shown;
    }

    // The launcher's body in flight takes every recorded star that shows, as
    // if it had flown through them; how many it took (0 without a body).
    public static int GiveStarsToBody()
    {
        Launcher launcher = GameState.launcher;
        GameObject body = launcher ? launcher.currentBody : null;
        Collector collector = body ? body.GetComponent<Collector>() : null;
        if (!collector)
            return 0;
        int taken = 0;
        foreach (HidingCollectable star in stars)
        {
            if (star && star.gameObject.active)
            {
                collector.Add(star);
                taken += 1;
            }
        }
        return taken;
    }

    // The launcher neither armed nor with a body alive: the next press arms
    // it. False without a launcher.
    public static bool LauncherIdle()
    {
        Launcher launcher = GameState.launcher;
        return launcher && !launcher.armed && !launcher.currentBody;
    }

    // The launcher's state for a failure's message: "no launcher", or
    // "armed=<bool> body=<none|position velocity>".
    public static string LauncherState()
    {
        Launcher launcher = GameState.launcher;
        if (!launcher)
            return "no launcher";
        GameObject body = launcher.currentBody;
        string flight = "none";
        if (body)
            flight = body.transform.Position + " " + (body.rigidbody ? body.rigidbody.velocity.ToString() : "");
        return "armed=" + launcher.armed + " body=" + flight;
    }

    // The level has ended (the goal took the launcher) or the launcher is
    // idle again after a throw.
    public static bool ThrowOver() { return !GameState.launcher || LauncherIdle(); }

    // The goal and the shown stars, one a line, "<name> <x> <y>": the goals
    // (every GoalCompletion) first, then the stars.
    public static string Targets()
    {
        StringBuilder text = new StringBuilder();
        foreach (Object found in Object.FindObjectsOfType(typeof(GoalCompletion)))
            AddTarget(text, ((GoalCompletion)found).gameObject);
        foreach (Object found in Object.FindObjectsOfType(typeof(HidingCollectable)))
            AddTarget(text, ((HidingCollectable)found).gameObject);
        return text.ToString();
    }

    static void AddTarget(StringBuilder text, GameObject target)
    {
        Vector3 at = target.transform.Position;
        text.Append(target.name).Append(' ').Append(at.x.ToString(System.Globalization.CultureInfo.InvariantCulture))
            .Append(' ').Append(at.y.ToString(System.Globalization.CultureInfo.InvariantCulture)).Append('\n');
    }
}
