// Fixtures of the effect preview panel tests: the panel on an object of its
// own, over the bench's effect prefabs (two under "effects/bursts", three
// under "effects/loops", two under "effects/interface", each a particle
// system with a child system); where its controls were laid out, as screen
// points for fingers; its state as text.
using System.Collections.Generic;
using System.Text;
using OrvexEngine;

// Keeps the panel's entries as its Update saw them: after the frame's queued
// GUI events, before the frame's repaint pass.
public class PanelProbe : MonoBehaviour
{
    public static string atUpdate = "";

    void Update() { atUpdate = PanelChecks.Lists(); }
}

public static class PanelChecks
{
    public static void Make()
    {
        GameObject panel = BenchScene.Make("Panel");
        panel.AddComponentOfType(typeof(EffectPreviewPanel));
        panel.AddComponentOfType(typeof(PanelProbe));
    }

    static EffectPreviewPanel Panel()
    {
        return BenchScene.Find("Panel").GetComponent(typeof(EffectPreviewPanel)) as EffectPreviewPanel;
    }

    // The centre of a control of the panel's last layout, as a screen point
    // (pixels from the bottom left): index of the folder toggles for the row
    // "toggles", of the list's buttons or toggles for "list".
    public static Vector2 ControlPoint(string row, int index)
    {
        EffectPreviewPanel panel = Panel();
        GUILayoutCache cache = (GUILayoutCache)GUILayoutUtility.ScriptLayoutCaches[panel.GetInstanceID()];
        Rect rect;
        if (row == "toggles")
            rect = ((GUILayoutContainer)cache.topLevel.entries[0]).entries[index].rect;
        else
        {
            // List entries lie in the scroll area's own coordinates.
            GUILayoutContainer area = (GUILayoutContainer)cache.topLevel.entries[2];
            rect = area.entries[index].rect;
            rect.X += area.rect.X - panel.scroll.x;
            rect.Y += area.rect.Y - panel.scroll.y;
        }
        return new Vector2(rect.X + rect.Width * 0.5f, Screen.height - (rect.Y + rect.Height * 0.5f));
    }

    // "<category> toggles=<A><B><C> <lists> bursts=<copies>": the radio
    // toggles as 0 and 1, the entries as Lists gives them, the live copies
    // of the first folder's prefabs.
    public static string State()
    {
        EffectPreviewPanel panel = Panel();
        return panel.category + " toggles=" + Bit(panel.showA) + Bit(panel.showB) + Bit(panel.showC) + " " +
               Lists() + " bursts=" + Bursts(panel);
    }

    // "B=[..] C=[..]": each entry as "<name>:<on><wasOn>:<copy active or
    // hidden>".
    public static string Lists()
    {
        EffectPreviewPanel panel = Panel();
        return "B=" + Entries(panel.entriesB) + " C=" + Entries(panel.entriesC);
    }

    public static string AtUpdate() { return PanelProbe.atUpdate; }

    // The particles of an entry's copy, its children's included.
    public static int ParticlesOf(string name)
    {
        EffectPreviewPanel panel = Panel();
        foreach (List<EffectPreviewEntry> entries in new List<EffectPreviewEntry>[] { panel.entriesB, panel.entriesC })
        {
            foreach (EffectPreviewEntry entry in entries)
            {
                if (entry.name != name)
                    continue;
                int particles = 0;
                foreach (ParticleSystem system in entry.systems)
                    particles += BenchHooks.ParticleCount(system);
                return particles;
            }
        }
        return -1;
    }

    // Whether the panel holds every copy of the second and third folders as
    // a child, with the copy's two particle systems.
    public static bool CopiesUnderThePanel()
    {
        EffectPreviewPanel panel = Panel();
        foreach (List<EffectPreviewEntry> entries in new List<EffectPreviewEntry>[] { panel.entriesB, panel.entriesC })
        {
            foreach (EffectPreviewEntry entry in entries)
            {
                if (entry.instance.transform.parent != panel.transform || entry.systems.Length != 2 ||
                    entry.instance.name != entry.name + "(Clone)")
                    return false;
            }
        }
        return true;
    }

    static string Bit(bool value) { return value ? "1" : "0"; }

    static string Entries(List<EffectPreviewEntry> entries)
    {
        StringBuilder text = new StringBuilder("[");
        for (int index = 0; index < entries.Count; ++index)
        {
            EffectPreviewEntry entry = entries[index];
            text.Append(index > 0 ? " " : "").Append(entry.name).Append(':').Append(Bit(entry.on));
            text.Append(Bit(entry.wasOn)).Append(':').Append(entry.instance.active ? "active" : "hidden");
        }
        return text.Append(']').ToString();
    }

    // The live copies of the first folder's prefabs, each "<name>@(x, y,
    // z)", separated by commas.
    static string Bursts(EffectPreviewPanel panel)
    {
        StringBuilder text = new StringBuilder();
        foreach (OrvexEngine.Object found in OrvexEngine.Object.FindObjectsOfType(typeof(GameObject)))
        {
            foreach (OrvexEngine.Object prefab in panel.prefabsA)
            {
                if (found.name == prefab.name + "(Clone)")
                    text.Append(text.Length > 0 ? "," : "").Append(found.name + "@" +
                                                                   BenchText.Of(((GameObject)found).transform.Position));
            }
        }
        return text.ToString();
    }
}
