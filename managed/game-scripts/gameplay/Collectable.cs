// An item a Collector can hold (a star, a payload piece). The collector tells
// it when it takes it, when it lets it go and where it should go next.
public interface Collectable
{
    // The collector took the item.
    void OnCollected(Collector collector);
    // The collector let the item go.
    void OnReleased(Collector collector);
    // The item should go to the collector when it is next released.
    void OnRedirected(Collector collector);
}
