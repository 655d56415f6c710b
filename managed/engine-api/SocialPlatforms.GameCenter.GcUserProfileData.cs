namespace OrvexEngine.SocialPlatforms.GameCenter
{
// One player as the native side fills it (by field name).
public struct GcUserProfileData
{
    public string displayName;
    public string userKey;
    // 1 for a friend; anything else is not.
    public int friendFlag;
    public Texture2D image;

    public UserProfile ToUserProfile()
    {
        return new UserProfile(displayName, userKey, friendFlag == 1, UserState.Offline, image);
    }

    // An index outside the array is logged and dropped.
    public void StoreInArray(UserProfile[] array, int index)
    {
        if (array == null || index < 0 || index >= array.Length)
        {
            Debug.Write("A player arrived for a place outside the player list; it is dropped.");
            return;
        }
        array[index] = ToUserProfile();
    }
}
}
