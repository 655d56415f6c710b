using System;

namespace OrvexEngine
{
// The player signed in on this device.
public interface SocialLocalUser : SocialUserProfile
{
    // Asks the active platform to sign the player in; the callback gets
    // whether it succeeded.
    void Authenticate(Action<bool> callback);
    bool authenticated { get; }
}
}
