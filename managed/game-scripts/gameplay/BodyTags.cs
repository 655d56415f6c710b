using OrvexEngine;

// The tag test of the components that react to thrown bodies (launch pads'
// arrival triggers, body catchers).
public static class BodyTags
{
    // Whether the object carries one of the tags, tested in order; false
    // for no object or no tags.
    public static bool HasAny(GameObject candidate, string[] tags)
    {
        if (!candidate || tags == null)
            return false;
        foreach (string tag in tags)
        {
            if (candidate.CompareTag(tag))
                return true;
        }
        return false;
    }
}
