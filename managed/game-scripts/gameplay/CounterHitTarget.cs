using OrvexEngine;

// Lowers its object's HitCounter when a body with one of hitTags collides
// with it: by baseHits plus one for every star (HidingCollectable) the body
// brings that no target has used yet. The body's collectors hand their items
// to this object's collector before the count (the give-items message) and
// take them back after it (the take-items message); the stars counted are
// consumed, so they stay hidden when the body later lets them go. A hit
// leaves the effect of its size unless it emptied the counter (effectAtZero
// spawns it then too).
public class CounterHitTarget : MonoBehaviour
{
    // Engine messages sent to a body's object and its children need no
    // receiver there.
    const int NoReceiverRequired = 1;

    public string[] hitTags;
    // This object's counter and collector, found at wake-up.
    public HitCounter counter;
    public Collector collector;
    // Effect choices by hit size, in array order.
    public HitEffectTier[] effectTiers;
    public bool effectAtZero;
    // Every qualifying collision subtracts this before the stars are added.
    public int baseHits;

    void Awake()
    {
        counter = GetComponent<HitCounter>();
        collector = GetComponent<Collector>();
    }

    // The game's data gives every hit target a collector: one missing is
    // added here, after Awake, and so is not the one this target uses.
    void Start()
    {
        if (GetComponent<Collector>() == null)
            gameObject.AddComponentOfType<Collector>();
    }

    void OnCollisionEnter(Collision collision)
    {
        if (collision == null)
            return;
        GameObject other = collision.gameObject;
        if (!other || !HasHitTag(other))
            return;
        // The handling needs both; a target without them ignores the hit.
        if (!counter || !collector)
            return;
        int hits = baseHits;
        other.BroadcastMessage(GameTexts.GiveItemsMessage, collector, NoReceiverRequired);
        foreach (HidingCollectable star in collector.GetItems<HidingCollectable>())
        {
            if (star && !star.consumed)
            {
                star.Consume();
                hits += 1;
            }
        }
        counter.Value = counter.Value - hits;
        // A listener of the count may have destroyed the body, this object
        // or its counter.
        if (other && collector)
            other.BroadcastMessage(GameTexts.TakeItemsMessage, collector, NoReceiverRequired);
        if ((counter && counter.Value > 0) || effectAtZero)
        {
            HitEffectTier tier = TierFor(hits);
            if (tier != null && tier.effect && tier.spawnPoint)
                CloneObjectAt(tier.effect, tier.spawnPoint.Position, Quaternion.Identity);
        }
    }

    // The last tier, in array order, whose minHits is not above hits; none
    // when no tier qualifies.
    public HitEffectTier TierFor(float hits)
    {
        HitEffectTier found = null;
        if (effectTiers == null)
            return null;
        foreach (HitEffectTier tier in effectTiers)
        {
            if (tier != null && tier.minHits <= hits)
                found = tier;
        }
        return found;
    }

    bool HasHitTag(GameObject other) { return TagFilter.CarriesAnyTag(other, hitTags); }
}
