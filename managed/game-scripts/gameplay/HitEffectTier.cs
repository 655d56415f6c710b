using System;
using OrvexEngine;

// An effect of a hit target for hits of at least minHits.
[Serializable]
public class HitEffectTier
{
    public GameObject effect;
    // Where the effect is copied (its world position, unrotated).
    public Transform spawnPoint;
    public int minHits;
}
