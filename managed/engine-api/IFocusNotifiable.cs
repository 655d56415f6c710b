namespace OrvexEngine
{
// A control's state object that wants to know when its control gains or
// loses keyboard focus.
public interface IFocusNotifiable
{
    void OnFocusGained();
    void OnFocusLost();
}
}
