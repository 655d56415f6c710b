using OrvexEngine;

// Signs the local player in to the social service when clicked (the press
// relay's click message).
public class SignInButton : MonoBehaviour
{
    void OnPressClick() { SocialManager.Authenticate(); }
}
