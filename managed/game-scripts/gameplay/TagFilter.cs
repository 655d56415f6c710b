using OrvexEngine;

// A list of tags and whether an object carries one of them.
public class TagFilter : MonoBehaviour
{
    public string[] tags;

    public bool HasAnyTag(GameObject other) { return CarriesAnyTag(other, tags); }

    // Whether the object exists and carries one of the tags, tested in array
    // order; false for none or an empty list.
    public static bool CarriesAnyTag(GameObject other, string[] tagList)
    {
        if (!other || tagList == null)
            return false;
        foreach (string tag in tagList)
        {
            if (other.CompareTag(tag))
                return true;
        }
        return false;
    }

    // The game never joins a multiplayer session, so a filter should never
    // hear of a connection: one that does sits in data built for another use.
    void OnConnectedToServer()
    {
        Debug.WriteError("The game has no network play: " + GetType().Name + " ignores the connection to a server.");
    }
}
