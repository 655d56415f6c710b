using OrvexEngine;

// Moves its object under newParent at start, keeping its local position.
public class ReparentOnStart : MonoBehaviour
{
    // Its own transform, found at wake-up.
    public Transform self;
    public Transform newParent;

    void Awake() { self = transform; }

    void Start() { GameState.ReparentKeepLocal(self, newParent); }
}
