using OrvexEngine;

// Reports the play event to the online services on a click (at most once per
// run); the online-service bridge supplies the report.
public partial class ActionButton : MonoBehaviour
{
    void OnPressClick() { ReportPlay(); }

    partial void ReportPlay();

    partial void ReportPlay() { OnlineServices.ReportPlay(); }
}
