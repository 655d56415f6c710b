using OrvexEngine;

// Reports the player's choice: the click on its object (GameTexts.
// ClickMessage) or a call of Choose by name reports the first choice once
// the first level has a stored result, else the second (once per client);
// an object that goes without a choice reports the third.
public class ChoiceReporter : MonoBehaviour
{
    public bool chosen;

    void OnPressClick() { Choose(); }

    void OnDestroy() { ReportIfNotChosen(); }

    public void Choose()
    {
        chosen = true;
        if (LevelStats.IsLevelCompleted(1))
            OnlineServices.ReportCustom(OnlineServices.FirstChoiceMetric, false);
        else
            OnlineServices.ReportCustom(OnlineServices.SecondChoiceMetric, true);
    }

    public void ReportIfNotChosen()
    {
        if (!chosen)
            OnlineServices.ReportCustom(OnlineServices.NoChoiceMetric, false);
    }
}
