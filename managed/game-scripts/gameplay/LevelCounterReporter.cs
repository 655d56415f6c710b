using OrvexEngine;

// Reports its level counter for the loaded level when the press relay's click
// reaches its object (GameTexts.ClickMessage), or when ReportLevelCounter is
// called by name.
public class LevelCounterReporter : MonoBehaviour
{
    public string metricName;
    // Sent once per level and play.
    public bool unique;

    void OnPressClick() { ReportLevelCounter(); }

    public void ReportLevelCounter() { OnlineServices.ReportLevelCounter(metricName, unique); }
}
