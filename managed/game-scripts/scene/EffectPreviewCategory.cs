// The folder of effects an effect preview panel lists (EffectPreviewPanel).
public enum EffectPreviewCategory
{
    // Nothing chosen: the list is empty.
    None = 0,
    // The first folder: one-shot effects, spawned on demand.
    Bursts = 1,
    // The second folder: lasting effects, one shown at a time.
    Loops = 2,
    // The third folder: interface effects, one shown at a time.
    Interface = 3,
}
