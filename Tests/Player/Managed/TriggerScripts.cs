// A trigger volume that logs who enters it, through the collider argument
// of its message.
using OrvexEngine;

public class TriggerLogger : MonoBehaviour
{
    void OnTriggerEnter(Collider other) { Debug.Write("Entered by " + other.name); }
}
