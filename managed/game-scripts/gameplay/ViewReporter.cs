using OrvexEngine;

// Reports the view as its object starts (once per run, with the first use of
// the online services).
public class ViewReporter : MonoBehaviour
{
    void Start() { OnlineServices.ReportView(); }
}
