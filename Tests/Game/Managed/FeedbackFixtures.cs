// Fixtures of the launch feedback tests: the launcher of the launcher tests
// with its aim line, and beside it the touch marker, the aim pointer, the
// launch pulse, the trajectory ghost, the line-style selector, the
// launcher-absent switch and the selector nudge; their state as text.
using OrvexEngine;

public static class FeedbackScenes
{
    static LineStyle styleA;
    static LineStyle styleB;
    static LineStyle styleB2;

    // The launcher at (-5, 0, 0) with three body types; "Marker" (focus
    // priority 5, the clip "effects/clips/sway"); "Pointer" at (2, 0, 0);
    // "Pulse" growing at 2 from "Source" at (1, 2, 0) of scale (1, 1, 3);
    // "Ghost"; styles for A and twice for B on the aim line; "Absent Mark"
    // behind a launcher-absent switch; a nudge of 2 every 0.5 s to the bar's
    // "Selector" (a SelectorProbe of the pause menu tests).
    public static void Make()
    {
        LauncherScenes.Watch();
        Launcher launcher = LauncherScenes.Make(new Vector3(-5.0f, 0.0f, 0.0f), 3, 0.0f, true);

        GameObject marker = BenchScene.MakeInactive("Marker");
        marker.AddComponent("MeshRenderer");
        marker.AddComponentOfType(typeof(Animation));
        TouchMarker touchMarker = marker.AddComponentOfType(typeof(TouchMarker)) as TouchMarker;
        touchMarker.clip = Resources.LoadAll("effects/clips/sway", typeof(AnimationClip))[0] as AnimationClip;
        touchMarker.focusPriority = 5;
        marker.active = true;

        GameObject pointer = BenchScene.MakeInactive("Pointer");
        pointer.transform.Position = new Vector3(2.0f, 0.0f, 0.0f);
        pointer.AddComponentOfType(typeof(AimPointer));
        pointer.active = true;

        GameObject source = BenchScene.Make("Source");
        source.transform.Position = new Vector3(1.0f, 2.0f, 0.0f);
        source.transform.LocalScale = new Vector3(1.0f, 1.0f, 3.0f);
        GameObject pulse = BenchScene.MakeInactive("Pulse");
        (pulse.AddComponentOfType(typeof(LaunchPulse)) as LaunchPulse).source = source.transform;
        pulse.active = true;

        GameObject ghost = BenchScene.MakeInactive("Ghost");
        ghost.AddComponentOfType(typeof(LineRenderer));
        (ghost.AddComponentOfType(typeof(TrajectoryGhost)) as TrajectoryGhost).aimLine = LauncherScenes.FindAimLine();
        ghost.active = true;

        styleA = Style(launcher.bodyTypes[0]);
        styleB = Style(launcher.bodyTypes[1]);
        styleB2 = Style(launcher.bodyTypes[1]);
        LineStyleSelector selector =
            BenchScene.Find("Aim Line").AddComponentOfType(typeof(LineStyleSelector)) as LineStyleSelector;
        selector.styles = new LineStyle[] { styleA, styleB, styleB2 };

        GameObject absentMark = BenchScene.Make("Absent Mark");
        GameObject absent = BenchScene.MakeInactive("Absent");
        (absent.AddComponentOfType(typeof(LauncherAbsentSwitch)) as LauncherAbsentSwitch).objects =
            new GameObject[] { absentMark };
        absent.active = true;

        GameObject bar = BenchScene.MakeInactive("Bar");
        HudBar hudBar = bar.AddComponentOfType(typeof(HudBar)) as HudBar;
        hudBar.bodyTypeSelector = BenchScene.Make("Selector");
        hudBar.bodyTypeSelector.AddComponentOfType(typeof(SelectorProbe));
        bar.active = true;
        GameObject nudgeObject = BenchScene.MakeInactive("Nudge");
        SelectorNudge nudge = nudgeObject.AddComponentOfType(typeof(SelectorNudge)) as SelectorNudge;
        nudge.interval = 0.5f;
        nudge.value = 2.0f;
        nudgeObject.active = true;
    }

    static LineStyle Style(Component bodyType)
    {
        LineStyle style = new LineStyle();
        style.bodyType = bodyType;
        return style;
    }

    static string Round(Vector3 value) { return "(" + Round(value.x) + ", " + Round(value.y) + ", " + Round(value.z) + ")"; }

    // Two decimals, a negative zero written as zero.
    static string Round(float value)
    {
        string text = value.ToString("F2", System.Globalization.CultureInfo.InvariantCulture);
        return text == "-0.00" ? "0.00" : text;
    }

    // "shown=<renderer> playing=<bool> at=<position> focus=<whether the view
    // focus is the marker>"
    public static string Marker()
    {
        GameObject marker = BenchScene.Find("Marker");
        return "shown=" + BenchText.Of(marker.renderer.enabled) + " playing=" + BenchText.Of(marker.animation.isPlaying) +
               " at=" + Round(marker.transform.Position) + " focus=" + BenchText.Of(ViewFocus.target == marker.transform);
    }

    // The pointer's turned x axis.
    public static string Pointer()
    {
        return Round(BenchScene.Find("Pointer").transform.Rotation * new Vector3(1.0f, 0.0f, 0.0f));
    }

    public static void SetPaused(bool paused) { GameState.paused = paused; }

    // "<position> <local scale>"
    public static string Pulse()
    {
        Transform pulse = BenchScene.Find("Pulse").transform;
        return Round(pulse.Position) + " " + Round(pulse.LocalScale);
    }

    public static void SetSourceScale(float scale)
    {
        BenchScene.Find("Source").transform.LocalScale = new Vector3(scale, scale, scale);
    }

    public static void Throw() { LauncherScenes.Find().Launch(new Vector3(0.0f, 5.0f, 0.0f)); }

    // "points=<count> colors=<start>/<end>" of the ghost's line.
    public static string Ghost()
    {
        LineRenderer line = BenchScene.Find("Ghost").GetComponent<LineRenderer>();
        Color32 start;
        Color32 end;
        BenchHooks.GetLineColors(line, out start, out end);
        return "points=" + BenchHooks.GetLinePointCount(line) + " colors=" + start.r + "," + start.g + "," + start.b +
               "/" + end.r + "," + end.g + "," + end.b;
    }

    // The last point of the ghost's line and of the aim line's own line
    // ("none" without points).
    public static string GhostEnd() { return LastPoint(BenchScene.Find("Ghost").GetComponent<LineRenderer>()); }

    public static string AimEnd() { return LastPoint(BenchScene.Find("Aim Line").GetComponent<LineRenderer>()); }

    static string LastPoint(LineRenderer line)
    {
        int count = BenchHooks.GetLinePointCount(line);
        if (count == 0)
            return "none";
        Vector3 point;
        BenchHooks.GetLinePoint(line, count - 1, out point);
        return Round(point);
    }

    // Overwrites the ghost's line with no points in blue, so that a later
    // copy shows.
    public static void MarkGhost()
    {
        LineRenderer line = BenchScene.Find("Ghost").GetComponent<LineRenderer>();
        line.SetVertexCount(0);
        line.SetColors(new Color(0.0f, 0.0f, 1.0f, 1.0f), new Color(0.0f, 0.0f, 1.0f, 1.0f));
    }

    // Which style the aim line holds: A, B, B2 or none.
    public static string HeldStyle()
    {
        LineStyle held = LauncherScenes.FindAimLine().lineStyle;
        return held == styleA ? "A" : held == styleB ? "B" : held == styleB2 ? "B2" : "none";
    }

    public static void NextType() { LauncherScenes.Find().NextBodyType(); }

    public static void RemoveLauncher() { Object.Destroy(LauncherScenes.Find().gameObject); }

    public static string AbsentMark() { return BenchScene.Active("Absent Mark"); }
}
