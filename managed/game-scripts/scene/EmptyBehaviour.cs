using OrvexEngine;

// A behaviour that does nothing: scenes use it to mark an object.
public class EmptyBehaviour : MonoBehaviour
{
    void Start() { }
}
