using OrvexEngine;

// At start, copies prefab at its own position, unrotated, optionally strips
// the copy's behaviours, and hangs attachedObjects under the copy keeping
// their local offsets. Without a copy nothing is attached.
public class PrefabSpawnOnStart : MonoBehaviour
{
    public GameObject prefab;
    public GameObject[] attachedObjects;
    // Destroy every behaviour of the copy and its active children.
    public bool stripComponents;

    void Start()
    {
        GameObject copy = prefab ? CloneObjectAt(prefab, transform.Position, Quaternion.Identity) as GameObject : null;
        if (copy && stripComponents)
        {
            foreach (Component component in copy.ComponentsOfTypeInChildren(typeof(Behaviour)))
                Destroy(component);
        }
        if (!copy || attachedObjects == null)
            return;
        Transform parent = copy.transform;
        foreach (GameObject attached in attachedObjects)
        {
            if (attached)
                GameState.ReparentKeepLocal(attached.transform, parent);
        }
    }
}
