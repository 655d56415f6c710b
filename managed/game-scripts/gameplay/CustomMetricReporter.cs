using OrvexEngine;

// Reports its custom metric when the press relay's click reaches its object
// (GameTexts.ClickMessage), or when ReportCustom is called by name.
public class CustomMetricReporter : MonoBehaviour
{
    public string metricName;
    // Sent once for the life of the service client.
    public bool unique;

    void OnPressClick() { ReportCustom(); }

    public void ReportCustom() { OnlineServices.ReportCustom(metricName, unique); }
}
