using OrvexEngine;

// Opens its address with the system on a click. The shell opens only a
// well-formed http, https or mailto address and logs anything else, so the
// scene's address needs no check here.
public class OpenUrlButton : MonoBehaviour
{
    public string url;

    void OnPressClick() { Application.OpenURL(url); }
}
