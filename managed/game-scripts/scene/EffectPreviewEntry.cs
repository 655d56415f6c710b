using OrvexEngine;

// One effect of an effect preview panel's second or third folder: the hidden
// copy of the prefab made at start-up and the state of its toggle.
public class EffectPreviewEntry
{
    // The prefab's name, which labels the toggle.
    public string name;
    // The copy, a child of the panel; none when the copy was not a game
    // object.
    public GameObject instance;
    // The copy's particle systems, its children's included.
    public ParticleSystem[] systems;
    // The toggle as the panel last drew it.
    public bool on;
    // Whether the copy is shown (the toggle state applied to it).
    public bool wasOn;
}
