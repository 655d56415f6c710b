using System.Collections.Generic;
using OrvexEngine;

// A development screen for looking at the particle effects of the game's
// data. It loads every prefab of three resource folders and shows a GUI: a
// row of three radio toggles picks the folder, a scrolling list below shows
// the folder's effects. An effect of the first folder is copied at the origin
// on each press of its button and the copy removed ten seconds later; the
// effects of the other two folders are copied once at start-up and kept
// hidden under the panel, and switching one on shows it and restarts its
// particle systems while the one shown before is hidden. Changing the folder
// hides every copy.
//
// OnGUI runs once per GUI event, each event after a layout pass of its own;
// every decision it takes is the same whatever the number of events in a
// frame.
public class EffectPreviewPanel : MonoBehaviour
{
    // The resource folders; the first two paths label their toggles. The
    // game's data keeps its effects under these paths.
    public const string BurstsFolder = "effects/bursts";
    public const string LoopsFolder = "effects/loops";
    public const string InterfaceFolder = "effects/interface";
    // The label of the third folder's toggle.
    const string InterfaceLabel = "Interface";
    // Seconds a first-folder copy lives.
    const float BurstLifetime = 10.0f;
    // Pixels: the gap under the toggles and the list's size.
    const float ListGap = 20.0f;
    const float ListWidth = 250.0f;
    const float ListHeight = 550.0f;

    // Every game object of the three folders, loaded at start.
    public Object[] prefabsA;
    public Object[] prefabsB;
    public Object[] prefabsC;
    // One entry per prefab of the second and of the third folder.
    public List<EffectPreviewEntry> entriesB;
    public List<EffectPreviewEntry> entriesC;
    // The folder shown in the list.
    public EffectPreviewCategory category;
    // The three radio toggles.
    public bool showA;
    public bool showB;
    public bool showC;
    // The list's scroll position.
    public Vector2 scroll;
    // The folder of the previous Update.
    public EffectPreviewCategory lastCategory;

    void Start()
    {
        showA = false;
        showB = false;
        category = EffectPreviewCategory.None;
        lastCategory = EffectPreviewCategory.None;
        prefabsA = Resources.LoadAll(BurstsFolder, typeof(GameObject));
        prefabsB = Resources.LoadAll(LoopsFolder, typeof(GameObject));
        prefabsC = Resources.LoadAll(InterfaceFolder, typeof(GameObject));
        entriesB = new List<EffectPreviewEntry>();
        entriesC = new List<EffectPreviewEntry>();
        AddHiddenCopies(prefabsB, entriesB);
        AddHiddenCopies(prefabsC, entriesC);
    }

    void Update()
    {
        if (category != lastCategory)
        {
            HideAll();
            lastCategory = category;
        }
    }

    void OnGUI()
    {
        GUIAutoLayout.BeginRow();
        if (GUIAutoLayout.LayoutToggle(showA, BurstsFolder))
            Choose(EffectPreviewCategory.Bursts);
        if (GUIAutoLayout.LayoutToggle(showB, LoopsFolder))
            Choose(EffectPreviewCategory.Loops);
        if (GUIAutoLayout.LayoutToggle(showC, InterfaceLabel))
            Choose(EffectPreviewCategory.Interface);
        GUIAutoLayout.EndRow();

        // A toggle that changes the folder uses its event, so the new list
        // is measured by the next event's layout pass before it is placed.
        GUIAutoLayout.AddGap(ListGap);
        scroll = GUIAutoLayout.BeginScrollArea(scroll, GUIAutoLayout.FixedWidth(ListWidth),
                                               GUIAutoLayout.FixedHeight(ListHeight));
        if (category == EffectPreviewCategory.Bursts)
            BurstButtons();
        else if (category == EffectPreviewCategory.Loops)
            EntryToggles(entriesB);
        else if (category == EffectPreviewCategory.Interface)
            EntryToggles(entriesC);
        GUIAutoLayout.EndScrollArea();
    }

    // Every entry off and its copy hidden with its children.
    public void HideAll()
    {
        Hide(entriesB);
        Hide(entriesC);
    }

    // Radio behaviour: only the chosen folder's toggle stays on.
    void Choose(EffectPreviewCategory chosen)
    {
        showA = false;
        showB = false;
        showC = false;
        if (chosen == EffectPreviewCategory.Bursts)
            showA = true;
        else if (chosen == EffectPreviewCategory.Loops)
            showB = true;
        else
            showC = true;
        category = chosen;
    }

    // A copy of each prefab at the origin, unturned, with its particle
    // systems, hidden with its children under the panel.
    void AddHiddenCopies(Object[] prefabs, List<EffectPreviewEntry> entries)
    {
        foreach (Object prefab in prefabs)
        {
            if (!prefab)
                continue;
            EffectPreviewEntry entry = new EffectPreviewEntry();
            entry.name = prefab.name;
            entry.instance = Object.CloneObjectAt(prefab, Vector3.Zero, Quaternion.Identity) as GameObject;
            entry.systems = SystemsOf(entry.instance);
            if (entry.instance)
            {
                entry.instance.SetActiveRecursively(false);
                entry.instance.transform.parent = transform;
            }
            entry.on = false;
            entries.Add(entry);
        }
    }

    // The copy's particle systems (read while it is active, so its
    // children's count); none without a copy.
    static ParticleSystem[] SystemsOf(GameObject copy)
    {
        if (!copy)
            return new ParticleSystem[0];
        Component[] found = copy.transform.ComponentsOfTypeInChildren(typeof(ParticleSystem));
        ParticleSystem[] systems = new ParticleSystem[found.Length];
        for (int index = 0; index < found.Length; ++index)
            systems[index] = found[index] as ParticleSystem;
        return systems;
    }

    // One button per first-folder prefab; a press copies it at the origin
    // for BurstLifetime seconds.
    void BurstButtons()
    {
        foreach (Object prefab in prefabsA)
        {
            if (!prefab)
                continue;
            if (GUIAutoLayout.LayoutButton(prefab.name))
                Object.Destroy(Object.CloneObjectAt(prefab, Vector3.Zero, Quaternion.Identity), BurstLifetime);
        }
    }

    // One toggle per entry. An entry switched on is shown with its systems
    // cleared and replayed, children included, and becomes the only entry
    // on: an entry shown before it is hidden when its own toggle next runs
    // (later in this pass, or in the next pass for one drawn earlier).
    void EntryToggles(List<EffectPreviewEntry> entries)
    {
        for (int index = 0; index < entries.Count; ++index)
        {
            EffectPreviewEntry entry = entries[index];
            entry.on = GUIAutoLayout.LayoutToggle(entry.on, entry.name);
            if (entry.on == entry.wasOn)
                continue;
            if (entry.instance)
                entry.instance.SetActiveRecursively(entry.on);
            if (entry.on)
            {
                foreach (ParticleSystem system in entry.systems)
                {
                    if (!system)
                        continue;
                    system.Clear(true);
                    system.Play(true);
                }
                foreach (EffectPreviewEntry other in entries)
                    other.on = false;
                entry.on = true;
            }
            entry.wasOn = entry.on;
        }
    }

    static void Hide(List<EffectPreviewEntry> entries)
    {
        if (entries == null)
            return;
        foreach (EffectPreviewEntry entry in entries)
        {
            entry.on = false;
            entry.wasOn = false;
            if (entry.instance)
                entry.instance.SetActiveRecursively(false);
        }
    }
}
